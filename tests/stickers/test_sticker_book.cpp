// The sticker book on the running game: a page per book with a section per pack, the "NEW"
// marks until seen, the first visit's tutorial step, opening on a pack's book, a won sticker's
// description, a missing one's pack popup; and the pack popup's sticker strip.
#include <gtest/gtest.h>

#include "framework/widgets/Text.h"
#include "stickers/PopUpStickerDescView.h"
#include "stickers/StickerBookView.h"
#include "stickers/StickerItem.h"
#include "stickers/StickerPackView.h"
#include "support/HomeFixture.h"

using namespace hometest;

namespace {

// Puts a sticker in the won state without running the game's award flow: the live record is
// changed through the reference, then the same record is saved, so the running game and the save
// agree. `packId` only goes into the save key and is not checked here, so pass the sticker's own
// pack; sticker 11 of pack 1 is stored as "sticker_11_pack_1".
void Win(HomeGame& h, int stickerId, int64_t packId, const std::string& date = "05-06-2024") {
  Sticker& s = h.main().stickerSystem.GetStickerRef(stickerId);
  s.isUnlocked = true;
  s.isNew = true;
  s.timeUnlocked = date;
  ADV::Save().SetData(StickerSystem::GetSerializedStickerName(stickerId, packId), s);
}

// Searches the book's items in order by sticker id and gives null when none matches. The callers
// dereference the result directly, so ask only for stickers of packs the book shows.
StickerItem* Item(StickerBookView& book, int stickerId) {
  for (StickerItem* item : book.Items())
    if (item->Header().stickerId == stickerId) return item;
  return nullptr;
}

// The state change alone is not enough for the checks that follow: 30 frames run so the book is up
// before a test reads its nodes or counts.
void OpenBook(HomeGame& h) {
  h.states().ChangeState(GameState::StickerBook);
  h.g.host->Frames(30);
}

}  // namespace

TEST(StickerBook, APagePerBookWithASectionPerPackAndTheCountsOfWhatIsWon) {
  // Pack 3 contains 2 and is not owned, so it is hidden, as its stickers are.
  HomeGame h(Catalogue({{1, 0, PackCurrency::Coin, 0, 1},
                        {2, 0, PackCurrency::Coin, 0, 2},
                        {3, 0, PackCurrency::Coin, 0, 2, {2}},
                        {4, 0, PackCurrency::Coin, 0, 1}}));
  Win(h, 11, 1);
  OpenBook(h);
  StickerBookView& book = h.view<StickerBookView>();
  EXPECT_EQ(book.Books(), (std::vector<int>{1, 2}));
  // Two stickers for each visible pack: packs 1, 2 and 4 give 3 x 2 = 6, while the hidden pack 3
  // adds nothing.
  EXPECT_EQ(book.TotalCount(), 6);
  EXPECT_EQ(book.UnlockedCount(), 1);
  const std::string page = "UI/MainCanvas/StickerBookView/Body/Pages/Items/Book1/Content/";
  EXPECT_EQ(h.TextAt(page + "Pack1/Count/Label"), "1/2");
  EXPECT_EQ(h.TextAt(page + "Pack4/Count/Label"), "0/2");
  EXPECT_EQ(h.Find(page + "Pack3"), nullptr);
  // The badge counts across all books, not the open page: book 1 alone would read 1/4.
  EXPECT_EQ(h.TextAt("UI/MainCanvas/StickerBookView/Header/Badge/Label"), "\u2B50 1/6");
  EXPECT_EQ(h.TextAt(page + "Pack1/Grid/Sticker11/Name"), "Sticker 11");
  EXPECT_EQ(h.TextAt(page + "Pack1/Grid/Sticker12/Name"), "???");
  EXPECT_FALSE(h.home().IsShown());  // the book took over the screen
}

TEST(StickerBook, NewMarksStayUntilTheirPageHasBeenSeen) {
  HomeGame h(Catalogue({{1, 0, PackCurrency::Coin, 0, 1}, {2, 0, PackCurrency::Coin, 0, 2}}));
  Win(h, 11, 1);
  Win(h, 21, 2);
  const std::string book1 = "UI/MainCanvas/StickerBookView/Body/Pages/Items/Book1/Content/Pack1/Grid/Sticker11/New";
  const std::string book2 = "UI/MainCanvas/StickerBookView/Body/Pages/Items/Book2/Content/Pack2/Grid/Sticker21/New";
  EXPECT_TRUE(h.main().stickerSystem.AnyNewSticker());
  OpenBook(h);
  EXPECT_TRUE(h.Active(book1));
  // The mark is still drawn while the page is open, so the cleared flag is checked only after
  // going back to the home screen.
  h.states().ChangeState(GameState::Home);
  // Book 1 was looked at; book 2 was not.
  EXPECT_FALSE(h.main().stickerSystem.GetSticker(11).isNew);
  EXPECT_TRUE(h.main().stickerSystem.GetSticker(21).isNew);
  // The stored copy is read apart from the live one, since a mark cleared only in memory would
  // return at the next start.
  EXPECT_FALSE(ADV::Save().GetData<Sticker>("sticker_11_pack_1")->isNew);
  // Sticker 21 is still new, and one new sticker anywhere is enough to keep the home button's
  // icon.
  EXPECT_TRUE(h.Find(std::string(HomeGame::kHome) + "TitleBar/StickerButton/NewIcon")->ActiveSelf());

  h.view<StickerBookView>().ShowSeasonBook(2);  // while hidden: opens there next time
  OpenBook(h);
  EXPECT_EQ(h.view<StickerBookView>().CurrentBook(), 2);
  EXPECT_TRUE(h.Active(book2));
  EXPECT_FALSE(h.Active(book1));
  h.states().ChangeState(GameState::Home);
  EXPECT_FALSE(h.main().stickerSystem.AnyNewSticker());
  EXPECT_FALSE(h.Find(std::string(HomeGame::kHome) + "TitleBar/StickerButton/NewIcon")->ActiveSelf());
}

TEST(StickerBook, TheFirstVisitAfterTheFirstStickerEndsTheTutorialWithAHint) {
  HomeGame h(Catalogue({{1}}), {1});
  UserData& user = h.main().userData;
  // Both flags are set together, so the visit has to remove BouncingSticker and add
  // UnlockedOneSticker.
  user.tutorialState = TutorialState::PurchaseOnePack | TutorialState::BouncingSticker;
  Win(h, 11, 1);
  OpenBook(h);
  EXPECT_FALSE(user.IsInTutorialState(TutorialState::BouncingSticker));
  EXPECT_TRUE(user.IsInTutorialState(TutorialState::UnlockedOneSticker));
  EXPECT_TRUE(ADV::Save().GetData<UserData>("userData")->IsInTutorialState(TutorialState::UnlockedOneSticker));
  EXPECT_TRUE(h.view<StickerBookView>().HintShown());
  ASSERT_TRUE(h.Tap("UI/MainCanvas/StickerBookView/Hint"));  // a tap anywhere puts it away
  EXPECT_FALSE(h.view<StickerBookView>().HintShown());

  // The tutorial flags stay as the first visit left them, so this second visit must not bring the
  // hint back.
  h.states().ChangeState(GameState::Home);
  OpenBook(h);
  EXPECT_FALSE(h.view<StickerBookView>().HintShown());  // once
}

TEST(StickerBook, AWonStickerShowsItsStoryAMissingOneItsPackWithTheStickerMarked) {
  HomeGame h(Catalogue({{1}, {2, 0, PackCurrency::Coin, 120}}), {1});
  Win(h, 11, 1, "05-06-2024");
  OpenBook(h);
  StickerBookView& book = h.view<StickerBookView>();
  book.OnStickerPressed(*Item(book, 11));
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpStickerDesc);
  EXPECT_EQ(h.TextAt("UI/PopUpCanvas/PopUpStickerDescView/Panel/Title"), "Sticker 11");
  EXPECT_EQ(h.TextAt("UI/PopUpCanvas/PopUpStickerDescView/Panel/Message"), "Won on 05-06-2024");
  EXPECT_EQ(h.TextAt("UI/PopUpCanvas/PopUpStickerDescView/Panel/Pack"), "From the Pack 1 pack");
  h.states().PopStatePopUp();

  // Pack 2 is not owned and costs 120 coins, so its missing sticker leads to the offer to get the
  // pack.
  book.OnStickerPressed(*Item(book, 22));
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
  EXPECT_EQ(h.popup().PackData().packId, 2);
  // The strip follows the pack's order, 21 then 22. Neither is won, yet only the pressed one, at
  // index 1, is marked as missing.
  const auto& strip =
      h.Find("UI/PopUpCanvas/PopUpPackView/Panel/Stickers/Strip")->GetBehaviour<StickerPackView>()->Items();
  ASSERT_GE(strip.size(), 2u);
  EXPECT_FALSE(strip[0]->Missing());
  EXPECT_TRUE(strip[1]->Missing());  // the second of the pack's stickers
}

TEST(StickerBook, ThePackPopupsStripShowsWhatIsWonAndAnAwardAsItHappens) {
  HomeGame h(Catalogue({{1}, {2}}), {1});
  Win(h, 11, 1);
  // The pack is chosen before the popup is pushed, because the popup takes its content from the
  // pack system's current pack.
  h.main().packSystem.SetPack(1);
  h.states().PushStatePopUp(GameState::PopUpDownloadFailed);
  const std::string strip = "UI/PopUpCanvas/PopUpPackView/Panel/Stickers/Strip/";
  EXPECT_FALSE(h.Active(strip + "Sticker11/Lock"));
  EXPECT_TRUE(h.Active(strip + "Sticker12/Lock"));
  // Only the live record changes here, with no save as in Win. The popup stays open, and the call
  // below is what makes its strip show the new state.
  Sticker& s = h.main().stickerSystem.GetStickerRef(12);
  s.isUnlocked = true;
  h.popup().OnUnlockSticker(1);
  EXPECT_FALSE(h.Active(strip + "Sticker12/Lock"));
  h.states().PopStatePopUp();

  // Another pack's popup shows only its own stickers.
  h.main().packSystem.SetPack(2);
  h.states().PushStatePopUp(GameState::PopUpGetNow);
  EXPECT_TRUE(h.Active(strip + "Sticker21"));
  // The node must be gone, not just inactive: the strip holds no items left over from pack 1's
  // popup.
  EXPECT_EQ(h.Find(strip + "Sticker11"), nullptr);
}
