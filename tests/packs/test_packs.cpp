// Pack records and the pack system: the merge with saved state, hidden packs, obtaining a pack,
// sticker awards, the counts and the question operations.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <filesystem>
#include <fstream>

#include "content/BootupData.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "framework/json/Record.h"
#include "platform/PreferenceStore.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/GameHarness.h"
#include "support/Signing.h"

using testsupport::GameHarness;

namespace {

PackHeaderData Header(int64_t id, int flags = 0, std::vector<int64_t> children = {}) {
  PackHeaderData h;
  h.packId = id;
  h.flags = flags;
  h.packName = "Pack " + std::to_string(id);
  h.children = std::move(children);
  h.stickerIds = {static_cast<int>(id * 10 + 1), static_cast<int>(id * 10 + 2)};
  h.stickerPosition = {1, 3};
  return h;
}

// A catalogue shipped with the app (no bundles: the packs stay unfilled).
std::function<void(pellumo::app::HostOptions&)> Shipping(const std::vector<PackHeaderData>& headers) {
  return [headers](pellumo::app::HostOptions& o) {
    BootupData doc;
    doc.version = "3";
    doc.packHeaders = headers;
    for (const auto& h : headers)
      for (int id : h.stickerIds) {
        StickerHeaderData s;
        s.packId = h.packId;
        s.stickerId = id;
        doc.stickerHeaders.push_back(s);
      }
    std::filesystem::create_directories(o.streamingDir);
    std::ofstream(o.streamingDir + "/bootupData.txt") << testsupport::SignedCatalogueText(doc);
  };
}

Question Q(std::string answer) {
  Question q;
  q.answer = std::move(answer);
  return q;
}

}  // namespace

TEST(PackSystemMerge, NewPacksStartFreshInitialPacksArePreparedAndContainersHide) {
  const int initial = static_cast<int>(PackFlags::InitialPack);
  GameHarness g(Shipping({Header(1, initial), Header(3), Header(7, 0, {3}), Header(9, 0, {1})}));
  ASSERT_TRUE(g.BootToGame());
  PackSystem& ps = g.main().packSystem;
  ASSERT_EQ(ps.packs.size(), 4u);
  EXPECT_EQ(ps.packs[0].currentLevel, 1);  // initial: prepared on the first run, not owned
  EXPECT_FALSE(ps.packs[0].isPurchased);
  EXPECT_TRUE(g.host->Store().HasKey("pack_1"));
  EXPECT_EQ(ps.packs[1].currentLevel, 0);  // a new pack: level 0 until obtained
  EXPECT_FALSE(g.host->Store().HasKey("pack_3"));
  // Unowned packs that contain others are hidden.
  EXPECT_EQ(ps.ignoredPacks, (std::vector<int64_t>{7, 9}));
  EXPECT_EQ(ps.GetPurchasedPackCount(), 0);

  // Owning pack 9 hides what it contains, even an owned child; a dropped pack's record stays
  // in the store but is not loaded.
  Pack owned;
  owned.packId = 9;
  owned.isPurchased = true;
  ADV::Save().SetData("pack_9", owned);
  Pack child = owned;
  child.packId = 1;
  ADV::Save().SetData("pack_1", child);
  Pack dropped = owned;
  dropped.packId = 77;
  ADV::Save().SetData("pack_77", dropped);
  ps.InitWithData({Header(1, initial), Header(3), Header(7, 0, {3}), Header(9, 0, {1})}, false);
  EXPECT_EQ(ps.ignoredPacks, (std::vector<int64_t>{7, 1}));
  EXPECT_EQ(ps.GetPack(77), nullptr);
  EXPECT_EQ(ps.packs.size(), 4u);
  EXPECT_EQ(ps.GetPurchasedPackCount(), 2);
  EXPECT_EQ(ps.GetPackNameForId(9), "Pack 9");
  EXPECT_EQ(ps.GetPackNameForId(5), "");
}

TEST(PackSystemOps, BuyingAwardsAndCounts) {
  GameHarness g(Shipping({Header(1), Header(3)}));
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  PackSystem& ps = main.packSystem;
  EXPECT_EQ(ps.UnlockSticker(), std::nullopt);  // no current pack: nothing awarded
  std::vector<int64_t> bought;
  GameEvents::add_onBuyPackEvent(GameEvents::onBuyPackEventHandler::FromCallable(
      &bought, [&](const PackHeaderData& h) { bought.push_back(h.packId); }));
  ps.SetPack(3);
  ps.BuyPack(false);
  Pack& pack = *ps.currentPack();
  EXPECT_TRUE(pack.isPurchased);
  EXPECT_EQ(pack.currentLevel, 1);
  EXPECT_EQ(bought, (std::vector<int64_t>{3}));
  EXPECT_TRUE(ADVFramework::Json::FromJson<Pack>(*g.host->Store().GetString("pack_3"))->isPurchased);
  EXPECT_EQ(main.gameSupport->trackingHandler->trackingData.packOrder, 1);

  std::vector<int> unlocked;
  GameEvents::add_onUnlockStickerEvent(
      GameEvents::onUnlockStickerEventHandler::FromCallable(&unlocked, [&](int k) { unlocked.push_back(k); }));
  ASSERT_TRUE(ps.UnlockSticker());
  ASSERT_TRUE(ps.UnlockSticker());
  EXPECT_EQ(ps.UnlockSticker(), std::nullopt);  // more than the pack holds: nothing, still saved
  EXPECT_EQ(unlocked, (std::vector<int>{0, 1}));
  EXPECT_EQ(pack.unlockedStickerCount, 2);
  EXPECT_TRUE(main.stickerSystem.GetSticker(31).isUnlocked);
  EXPECT_TRUE(main.stickerSystem.AnyNewSticker());
  EXPECT_EQ(main.stickerSystem.GetSticker(31).timeUnlocked.size(), 10u);  // dd-MM-yyyy
  // The pack's stickers are saved with it.
  main.Save();
  EXPECT_TRUE(ADVFramework::Json::FromJson<Sticker>(*g.host->Store().GetString("sticker_32_pack_3"))->isUnlocked);

  // Counts: an owned pack at question 1 counts 0; a finished one its full count.
  EXPECT_EQ(ps.GetTotalSuccessAnswer(), 0);
  pack.questions.data = {Q("A"), Q("B"), Q("C")};
  pack.currentLevel = 3;
  pack.isFinished = true;
  EXPECT_EQ(ps.GetTotalSuccessAnswer(), 3);
  EXPECT_EQ(ps.GetFinishedPackCount(), 1);
  EXPECT_TRUE(ps.AnyUnfinishedPack());
  // Opening: finished → completed; not owned → get now; owned but not filled → download failed.
  ps.OpenPack();
  EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpCompleted);
  main.gameStateManager.PopStatePopUp();
  ps.SetPack(1);
  ps.OpenPack();
  EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpGetNow);
  main.gameStateManager.PopStatePopUp();
  pack.isFinished = false;
  ps.SetPack(3);
  ps.OpenPack();
  EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpDownloadFailed);
}

TEST(PackRecord, QuestionOperations) {
  GameHarness g(Shipping({Header(5)}));
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  Pack pack;
  pack.packId = 5;
  for (int i = 1; i <= 12; ++i) pack.questions.data.push_back(Q("Q" + std::to_string(i)));
  auto order = [&] {
    std::string s;
    for (const auto& q : pack.questions.data) s += q.answer.substr(1) + " ";
    return s;
  };
  // Skipping moves the current question behind the next eight ...
  pack.currentLevel = 2;
  pack.RearrangeAfterSkip();
  EXPECT_EQ(order(), "1 3 4 5 6 7 8 9 10 2 11 12 ");
  // ... or to the end on one of the last eight.
  pack.currentLevel = 10;
  pack.RearrangeAfterSkip();
  EXPECT_EQ(order(), "1 3 4 5 6 7 8 9 10 11 12 2 ");
  EXPECT_EQ(pack.GetQuestion(13), nullptr);
  EXPECT_EQ(pack.GetQuestion(1)->answer, "Q1");

  // Sticker index: last question → last index; otherwise the position just passed; level 1 → 0.
  const std::vector<int> positions{3, 6, 9};
  struct Case {
    int level, expected;
  } cases[] = {{12, 2}, {4, 0}, {7, 1}, {10, 2}, {1, 0}};
  for (auto c : cases) {
    pack.currentLevel = c.level;
    EXPECT_EQ(pack.GetUnlockStickerIndex(3, positions), c.expected) << c.level;
  }

  // Finishing: a sticker at position 1 is never due; the last question finishes the pack and
  // stays current; each answer pays the reward.
  PackHeaderData* header = const_cast<PackHeaderData*>(main.packSystem.GetPackHeader(5));
  header->stickerPosition = {1, 12};
  const int coins = main.userData.coin;
  pack.currentLevel = 1;
  EXPECT_FALSE(pack.FinishQuestion(main, nullptr));
  EXPECT_EQ(pack.currentLevel, 2);
  EXPECT_TRUE(pack.questions.data[0].isAnswered);
  pack.currentLevel = 12;
  EXPECT_TRUE(pack.FinishQuestion(main, nullptr));
  EXPECT_TRUE(pack.isFinished);
  EXPECT_EQ(pack.currentLevel, 12);
  EXPECT_EQ(pack.completedDate, main.timeManager.GetRealDateText());
  EXPECT_EQ(main.userData.coin, coins + 40);
  EXPECT_EQ(main.gameSupport->trackingHandler->trackingData.totalCoinFromCorrectAnswer, 40);

  // A single question is never a valid pack.
  Pack one;
  one.packId = 5;
  one.questions.data = {Q("A")};
  EXPECT_FALSE(one.IsPackValid(main.assetManager));
  EXPECT_FALSE(one.IsPackFilled(main.assetManager));
}

// Answering one question saves the player, that pack and its stickers, and the tracking record:
// no other pack's record is written again, however many the player owns.
TEST(PackSave, AnsweringOneQuestionWritesOnlyThatPacksRecord) {
  const int initial = static_cast<int>(PackFlags::InitialPack);
  GameHarness g(Shipping({Header(1, initial), Header(3), Header(5)}));
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  for (int64_t id : {1, 3, 5}) {
    Pack& pack = *main.packSystem.GetPack(id);
    pack.isPurchased = true;
    pack.currentLevel = 1;
    for (int i = 0; i < 40; ++i) pack.questions.data.push_back(Q("ANSWER" + std::to_string(i)));
  }
  main.SaveAllPack();
  main.packSystem.SetPack(5);
  auto& store = dynamic_cast<platform::desktop::SqlitePreferenceStore&>(g.host->Store());
  std::map<std::string, std::string> before;
  for (const std::string& key : store.Keys()) before[key] = store.GetString(key).value_or("");
  const int64_t rows = store.RowsWritten();

  main.packSystem.currentPack()->FinishQuestion(main, nullptr);

  // userData, pack_5 and trackingData; its two stickers are unchanged and not written again.
  EXPECT_EQ(store.RowsWritten() - rows, 3);
  std::set<std::string> changed;
  for (const std::string& key : store.Keys())
    if (before[key] != store.GetString(key).value_or("")) changed.insert(key);
  EXPECT_EQ(changed, (std::set<std::string>{"userData", "pack_5", "trackingData"}));
  EXPECT_EQ(store.GetString("pack_3"), before["pack_3"]);
}
