// The home screen on the running game: which tiles each group shows, the own-pack strip's size
// and stored order, purchases and plays moving tiles, the all-packs-owned notice, see-more, the
// coin counter, the tutorial from the first visit to the first pack, and the promotions.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/anim/Animator.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "home/HomeLayoutSetting.h"
#include "home/MyPacksView.h"
#include "home/PromoViewItem.h"
#include "home/SnaptoObject.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "support/HomeFixture.h"

using namespace hometest;

namespace {

std::vector<PackSpec> Plain(int from, int to) {
  std::vector<PackSpec> packs;
  for (int id = from; id <= to; ++id) packs.push_back({id});
  return packs;
}

}  // namespace

TEST(HomeTiles, EachPackIsTiledWhereItsFlagsAndOwnershipSay) {
  // 1 is new and popular and not owned; 2 popular and owned; 3 plain; 4 new but owned; 5 contains
  // 3 and is not owned, so it is hidden everywhere.
  HomeGame h(Catalogue({{1, New | Popular}, {2, Popular}, {3}, {4, New}, {5, 0, PackCurrency::Coin, 0, 1, {3}}}),
             {2, 4});
  HomeView& home = h.home();
  EXPECT_EQ(HomeGame::Ids(home.newPacks), (std::vector<int64_t>{1}));
  EXPECT_EQ(HomeGame::Ids(home.popularPacks), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(HomeGame::Ids(home.allPacks), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{2, 4}));
  // An owned tile offers to play, one not owned shows its way to be taken.
  EXPECT_EQ(home.popularPacks[1]->AnimationShown(), "Idle");
  EXPECT_EQ(home.popularPacks[0]->AnimationShown(), "Bounce");
}

TEST(HomeTiles, SixOwnedPacksGiveFiveTilesAndASeventhComesFirstDroppingTheLast) {
  HomeGame h(Catalogue(Plain(1, 8)), {1, 2, 3, 4, 5, 6});
  HomeView& home = h.home();
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(home.Pager() == nullptr);

  h.Buy(7);
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{7, 1, 2, 3, 4}));
  EXPECT_EQ(home.myPacks.size(), 5u);
  EXPECT_EQ(HomeGame::Ids(home.allPacks), (std::vector<int64_t>{8}));
  std::vector<int64_t> order = {99};
  home.FillPackOrder(order);
  EXPECT_EQ(order, (std::vector<int64_t>{7, 1, 2, 3, 4}));

  // The next start shows the same strip: the pack bought last is not pushed out by the packs
  // that come before it in the catalogue.
  h.Restart();
  EXPECT_EQ(HomeGame::Ids(h.home().StripTiles()), (std::vector<int64_t>{7, 1, 2, 3, 4}));
}

TEST(HomeTiles, BelowTheCapEachPurchaseAddsATileFirstUntilFiveThenTheLastMadeGoes) {
  HomeGame h(Catalogue(Plain(1, 7)), {1, 2});
  HomeView& home = h.home();
  ASSERT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{1, 2}));
  struct Step {
    int64_t bought;
    std::vector<int64_t> strip;
  };
  const std::vector<Step> steps = {
      {3, {3, 1, 2}},
      {4, {4, 3, 1, 2}},
      {5, {5, 4, 3, 1, 2}},  // the cap reached: nothing goes
      {6, {6, 5, 4, 3, 1}},  // one past it: the tile made last of the first start goes
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.bought);
    h.Buy(step.bought);
    EXPECT_EQ(HomeGame::Ids(home.StripTiles()), step.strip);
    EXPECT_EQ(HomeGame::Ids(home.myPacks), step.strip);
  }
  h.Restart();
  EXPECT_EQ(HomeGame::Ids(h.home().StripTiles()), (std::vector<int64_t>{6, 5, 4, 3, 1}));
}

TEST(HomeTiles, TheStoredOrderPutsItsPacksAfterTheOthersAndAPlayedPackMovesFirst) {
  // 9 is no pack at all and is skipped.
  HomeGame h(Catalogue(Plain(1, 4)), {1, 2, 3}, {3, 9, 1});
  HomeView& home = h.home();
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{2, 3, 1}));

  home.ReorderMyPackFor(1);
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(HomeGame::Ids(home.myPacks), (std::vector<int64_t>{1, 2, 3}));  // the list keeps the making order
  std::vector<int64_t> order;
  home.FillPackOrder(order);
  EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3}));
}

TEST(HomeTiles, APlayedPackThatHadDroppedOutComesBackFirst) {
  HomeGame h(Catalogue(Plain(1, 6)), {1, 2, 3, 4, 5, 6});
  HomeView& home = h.home();
  ASSERT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  home.ReorderMyPackFor(6);
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{6, 1, 2, 3, 4}));
}

TEST(HomeTiles, BuyingTheLastPackNotOwnedShowsTheNoticeInsteadOfTheBrowseArea) {
  HomeGame h(Catalogue({{1}, {2, New}}), {1});
  HomeView& home = h.home();
  const std::string content = std::string(HomeGame::kHome) + "ViewPortScroll/Content/";
  EXPECT_TRUE(h.Active(content + "BrowseMore"));
  EXPECT_FALSE(h.Active(content + "HaveAllPacks"));
  const float before = h.Find(content.substr(0, content.size() - 1))->rect.sizeDelta.y;

  h.Buy(2);
  EXPECT_TRUE(home.allPacks.empty());
  EXPECT_TRUE(h.Active(content + "HaveAllPacks"));
  EXPECT_FALSE(h.Active(content + "BrowseMore"));
  EXPECT_FALSE(h.Active(content + "NewContent"));  // its last new pack is owned now
  // The column lost the grid's rows and the new row, and gained the notice.
  EXPECT_LT(h.Find(content.substr(0, content.size() - 1))->rect.sizeDelta.y, before);
}

struct SeeMoreCase {
  int owned;
  bool shown;
};

class HomeSeeMore : public ::testing::TestWithParam<SeeMoreCase> {};

TEST_P(HomeSeeMore, ShowsAndScrollsFromFourOwnPackTiles) {
  std::vector<int64_t> owned;
  for (int i = 1; i <= GetParam().owned; ++i) owned.push_back(i);
  HomeGame h(Catalogue(Plain(1, 6)), owned);
  const std::string panel = std::string(HomeGame::kHome) + "LowerPanel/MyPackParentObj/";
  EXPECT_EQ(h.Find(panel + "SeeMore")->ActiveSelf(), GetParam().shown);
  EXPECT_EQ(h.Find(panel + "MyPackScroll")->GetBehaviour<ADVFramework::ScrollView>()->horizontal, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(OwnPacks, HomeSeeMore, ::testing::Values(SeeMoreCase{3, false}, SeeMoreCase{4, true}));

TEST(HomeSeeMore, OpensTheOwnedListOnlyFromHome) {
  HomeGame h(Catalogue(Plain(1, 5)), {1, 2, 3, 4});
  h.states().ChangeState(GameState::StickerBook);
  h.home().SeeMorePressed();
  EXPECT_EQ(h.states().currentState, GameState::StickerBook);
  h.states().ChangeState(GameState::Home);
  h.home().SeeMorePressed();
  EXPECT_EQ(h.states().currentState, GameState::MyPack);
}

TEST(HomeCoins, TheCounterStaysBetweenZeroAndTheMostItCanShowAndListensOnlyWhileShown) {
  HomeGame h(Catalogue(Plain(1, 2)));
  HomeView& home = h.home();
  const std::string coins = std::string(HomeGame::kHome) + "TitleBar/CoinBadge/Amount";
  EXPECT_EQ(h.TextAt(coins), "600");
  GameEvents::OnAddCoins(-1000);
  EXPECT_EQ(home.coinAmount, 0);
  EXPECT_EQ(h.TextAt(coins), "0");
  GameEvents::OnAddCoins(2'000'000);
  EXPECT_EQ(h.TextAt(coins), "999999");
  GameEvents::OnParticleFinished();  // the real balance again
  EXPECT_EQ(h.TextAt(coins), "600");

  h.states().ChangeState(GameState::StickerBook);
  h.g.host->Frames(30);  // the book is up: home has gone
  ASSERT_FALSE(home.IsShown());
  GameEvents::OnAddCoins(50);
  EXPECT_EQ(h.TextAt(coins), "600");
  h.main().userData.coin = 750;
  h.states().ChangeState(GameState::Home);
  EXPECT_EQ(h.TextAt(coins), "750");
}

TEST(HomeTutorial, TheFirstPackTakesTheHomeFromItsFirstVisitToTheOwnPackPanel) {
  // Two packs ship with the app; both bounce for a new player until one is taken.
  HomeGame h(Catalogue({{1, New | Free | Initial}, {2, New | Initial}, {3, Popular, PackCurrency::Coin, 100}}));
  HomeView& home = h.home();
  UserData& user = h.main().userData;
  const std::string lower = std::string(HomeGame::kHome) + "LowerPanel/";
  ASSERT_TRUE(user.IsInTutorialState(TutorialState::InitialState));
  EXPECT_FALSE(h.Active(lower + "MyPackParentObj"));
  EXPECT_FALSE(h.Active(lower + "MyPackParentTutorial"));
  EXPECT_FALSE(h.Active(std::string(HomeGame::kHome) + "TitleBar/StickerButton"));
  ASSERT_EQ(HomeGame::Ids(home.newPacks), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(home.newPacks[0]->AnimationShown(), "Tutorial");
  EXPECT_EQ(home.newPacks[1]->AnimationShown(), "Tutorial");

  // The tile's tap opens the pack's popup; its take button takes it, as a free pack.
  ASSERT_TRUE(h.Tap(std::string(HomeGame::kHome) + "ViewPortScroll/Content/NewContent/Scroll/NewParents/Pack1"));
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
  ASSERT_TRUE(h.Tap(std::string(HomeGame::kPopup) + "PopUpGetNow/BtnCoin"));
  EXPECT_TRUE(user.IsInTutorialState(TutorialState::PurchaseOnePack));
  EXPECT_FALSE(user.IsInTutorialState(TutorialState::InitialState));
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadProgress);

  // The simulated download ends: the popup closes and the strip's stand-in shows the pack,
  // then the real strip takes over; the other shipped pack stops bouncing.
  h.g.host->Wait(1.1);
  EXPECT_EQ(h.states().PopUpCount(), 0);
  EXPECT_TRUE(h.Active(lower + "MyPackParentTutorial"));
  EXPECT_EQ(home.DummyPackItem()->PackId(), 1);
  ASSERT_EQ(HomeGame::Ids(home.newPacks), (std::vector<int64_t>{2}));
  EXPECT_FALSE(home.newPacks[0]->InTutorial());
  h.g.host->Wait(1.0);
  EXPECT_TRUE(h.Active(lower + "MyPackParentObj"));
  EXPECT_FALSE(h.Active(lower + "MyPackParentTutorial"));
  EXPECT_EQ(HomeGame::Ids(home.StripTiles()), (std::vector<int64_t>{1}));
  EXPECT_EQ(h.main().userData.tutorialState, TutorialState::PurchaseOnePack);

  // The player is not left on Home without a next step: the pointing hand is on the new
  // pack's tile in the strip (the first journey's test taps it to play).
  ASSERT_TRUE(home.StripTiles()[0]->InTutorial());
  EXPECT_TRUE(h.Active(lower + "MyPackParentObj/MyPackScroll/MyPackParents/Pack1/Hand"));

  // The strip's tile points at the pack until it is played, even when the play did not start
  // from the tile (the daily mission's tile opens the same popup).
  h.main().packSystem.GetPack(1)->questions.data.resize(5);
  h.main().packSystem.SetPack(1);
  h.states().PushStatePopUp(GameState::PopUpPlay);
  ASSERT_TRUE(h.Tap(std::string(HomeGame::kPopup) + "PopUpPlay/Play"));
  ASSERT_EQ(h.states().currentState, GameState::Gameplay);
  h.g.host->Frames(30);  // the question screen is up: home has gone
  h.states().ChangeState(GameState::Home);
  h.g.host->Frames(30);
  EXPECT_FALSE(home.StripTiles()[0]->InTutorial());
  EXPECT_FALSE(h.Active(lower + "MyPackParentObj/MyPackScroll/MyPackParents/Pack1/Hand"));
}

TEST(HomeTutorial, EachStepShowsItsOwnPartsOfTheScreen) {
  struct Case {
    TutorialState state;
    bool ownPanel, stickerButton;
  } cases[] = {{TutorialState::PurchaseOnePack, true, false},
               {TutorialState::PurchaseOnePack | TutorialState::BouncingSticker, true, true},
               {TutorialState::PurchaseOnePack | TutorialState::UnlockedOneSticker, true, true},
               // A record from before the tutorial existed: its player is past it.
               {TutorialState::None, true, true}};
  HomeGame h(Catalogue(Plain(1, 2)), {1});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    h.main().userData.tutorialState = c.state;
    h.home().RenderTutorial();
    EXPECT_EQ(h.Find(std::string(HomeGame::kHome) + "LowerPanel/MyPackParentObj")->ActiveSelf(), c.ownPanel);
    EXPECT_EQ(h.Find(std::string(HomeGame::kHome) + "TitleBar/StickerButton")->ActiveSelf(), c.stickerButton);
  }
  h.main().userData.tutorialState = TutorialState::PurchaseOnePack | TutorialState::BouncingSticker;
  h.home().RenderTutorial();
  h.g.host->Frame();
  auto* anim = h.Find(std::string(HomeGame::kHome) + "TitleBar/StickerButton")->GetBehaviour<ADVFramework::Animator>();
  EXPECT_EQ(anim->CurrentStateName(), "Tutorial");
}

TEST(HomePromotions, TheCarouselShowsWhatStillHasSomethingToOfferAndPaysARewardOnce) {
  CrossPromo app{1, "Word Garden", "promo_1", "https://promo.example.invalid/garden", 50};
  CrossPromo claimed{2, "Old Game", "promo_2", "https://promo.example.invalid/old", 80};
  CrossPromo sale{3, "Sale", "", "", 0, 2, 100};  // pack 2 for 100 coins instead of 250
  HomeGame h(Catalogue({{1}, {2, 0, PackCurrency::Coin, 250}}, {app, claimed, sale}), {1});
  h.main().userData.RedeemCrossPromo(claimed);
  h.main().SaveUserData();
  h.Reboot();  // the claim is in the record the next run reads
  HomeView& home = h.home();
  ASSERT_EQ(home.promoItems.size(), 2u);
  EXPECT_EQ(home.promoItems[0]->Promo().promoId, 1);
  EXPECT_EQ(home.promoItems[1]->Promo().promoId, 3);
  EXPECT_TRUE(home.bulletItems[0]->IsActive());
  home.OnFinishSnap(1);
  EXPECT_FALSE(home.bulletItems[0]->IsActive());
  EXPECT_TRUE(home.bulletItems[1]->IsActive());
  EXPECT_EQ(home.allPacks[0]->Header().packId, 2);
  EXPECT_EQ(h.TextAt(std::string(HomeGame::kHome) + "ViewPortScroll/Content/BrowseMoreObj/Pack2/Body/Price/Label"),
            "\U0001FA99 100");

  // The other app's page opens, its coins are paid and the page leaves the carousel.
  home.OnPressPromoItem(*home.promoItems[0]);
  EXPECT_EQ(h.main().userData.coin, 650);
  EXPECT_EQ(h.g.host->Native()->OpenedUrls().back(), app.url);
  ASSERT_EQ(home.promoItems.size(), 1u);
  EXPECT_EQ(home.bulletItems.size(), 1u);
  EXPECT_TRUE(home.bulletItems[0]->IsActive());
  h.main().promosSystem.CrossPromoAction(h.main(), app, nullptr, {});
  EXPECT_EQ(h.main().userData.coin, 650);  // once

  // The pack promotion opens its pack at the promotion's price; taking it ends the promotion.
  home.OnPressPromoItem(*home.promoItems[0]);
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
  EXPECT_EQ(h.popup().CurrentPackPrice(), 100);
  ASSERT_TRUE(h.Tap(std::string(HomeGame::kPopup) + "PopUpGetNow/BtnCoin"));
  EXPECT_EQ(h.main().userData.coin, 550);
  EXPECT_TRUE(home.promoItems.empty());
}

// The other-games screen's badge counts the games still to try, in words, so that it does not
// read as a coin amount; with all of them tried it says so.
TEST(HomePromotions, TheOtherGamesBadgeCountsTheGamesStillToTry) {
  CrossPromo app{1, "Word Garden", "promo_1", "https://promo.example.invalid/garden", 50};
  CrossPromo town{2, "Tile Town", "promo_2", "https://promo.example.invalid/town", 80};
  HomeGame h(Catalogue({{1}}, {app, town}), {1});
  const std::string badge = "UI/PopUpCanvas/PopUpCrossPromoView/Header/Badge/Label";
  h.states().ChangeState(GameState::CrossPromo);
  EXPECT_EQ(h.TextAt(badge), "2 to try");
  h.main().promosSystem.CrossPromoAction(h.main(), app, nullptr, {});
  h.states().ChangeState(GameState::Home);
  h.states().ChangeState(GameState::CrossPromo);
  EXPECT_EQ(h.TextAt(badge), "1 to try");
  h.main().promosSystem.CrossPromoAction(h.main(), town, nullptr, {});
  h.states().ChangeState(GameState::Home);
  h.states().ChangeState(GameState::CrossPromo);
  EXPECT_EQ(h.TextAt(badge), "\u2713 Tried");
}

// A catalogue of 1,000 packs not owned: the browse grid has tiles for the rows in view and a
// margin only, and as the column scrolls, the tiles given back and taken out again each show
// the pack of the cell they stand in; a purchase takes its pack out and the cells close up.
TEST(HomeBrowseGrid, TilesOnlyTheRowsInViewAndEachRecycledTileShowsItsCellsPack) {
  HomeGame h(Catalogue(Plain(1, 1000)));
  HomeView& home = h.home();
  ASSERT_EQ(home.BrowsePacks().size(), 1000u);
  ADVFramework::Node* viewport = h.Find(std::string(HomeGame::kHome) + "ViewPortScroll");
  auto* scroll = viewport->GetBehaviour<ADVFramework::ScrollView>();
  ADVFramework::Node* gridNode = h.Find(std::string(HomeGame::kHome) + "ViewPortScroll/Content/BrowseMoreObj");
  auto* grid = gridNode->GetBehaviour<ADVFramework::GridLayoutGroup>();
  ASSERT_TRUE(scroll && grid);
  const int cols = grid->constraintCount;

  auto check = [&](const char* where) -> int {
    SCOPED_TRACE(where);
    h.g.host->Frame();
    h.g.host->Frame();
    const auto [first, last] = home.BrowseRange();
    EXPECT_EQ(static_cast<size_t>(last - first), home.allPacks.size());
    if (static_cast<size_t>(last - first) != home.allPacks.size()) return -1;
    EXPECT_EQ(gridNode->ChildCount(), home.allPacks.size()) << "only the range's tiles are in the scene";
    const ADVFramework::Rect view = viewport->WorldRect();
    const ADVFramework::Transform2D xf = gridNode->WorldTransform();
    int inView = 0;
    for (size_t k = 0; k < home.allPacks.size(); ++k) {
      PackViewItem* tile = home.allPacks[k];
      const PackHeaderData& want = home.BrowsePacks()[static_cast<size_t>(first) + k];
      EXPECT_EQ(tile->PackId(), want.packId) << "tile " << k;
      EXPECT_EQ(h.TextAt(tile->GetNode().Path() + "/Body/Name"), want.packName) << "tile " << k;
      const ADVFramework::Vec2 cell = xf.Apply(grid->CellPosition(first + static_cast<int>(k)));
      EXPECT_EQ(tile->GetNode().WorldRect().Min(), cell) << "tile " << k << " is not in its pack's cell";
      inView += tile->GetNode().WorldRect().Overlaps(view) ? 1 : 0;
    }
    // Every cell the viewport shows has its tile, and no more rows than the margin are made.
    const float step = (grid->cellSize.y + grid->spacing.y) * xf.scale.y;
    const int shownRows = static_cast<int>(std::ceil(view.h / step)) + 1;
    for (int item = std::max(0, first - cols); item < std::min(1000, last + cols); ++item) {
      const ADVFramework::Vec2 at = xf.Apply(grid->CellPosition(item));
      const ADVFramework::Rect cell{at.x, at.y, grid->cellSize.x * xf.scale.x, grid->cellSize.y * xf.scale.y};
      if (cell.Overlaps(view)) {
        EXPECT_TRUE(item >= first && item < last) << "cell " << item << " shows no tile";
      }
    }
    EXPECT_LE(last - first, (shownRows + 2 * HomeView::BROWSE_MARGIN_ROWS) * cols);
    return inView;
  };

  check("at the top");
  scroll->ScrollBy({0, -20000});
  EXPECT_GT(check("in the middle"), 0);
  EXPECT_GT(home.BrowseRange().first, 0);
  scroll->ScrollBy({0, -1e7f});
  EXPECT_GT(check("at the bottom"), 0);
  EXPECT_EQ(home.BrowseRange().second, 1000);
  scroll->ScrollBy({0, 30000});
  EXPECT_GT(check("back up"), 0);

  const int64_t bought = home.allPacks[1]->PackId();
  h.Buy(bought);
  EXPECT_EQ(home.BrowsePacks().size(), 999u);
  check("after a purchase");
  for (PackViewItem* tile : home.allPacks) EXPECT_NE(tile->PackId(), bought);
}

// The owned-pack list of a player with 40 packs: every page and dot, but tiles for the page shown
// and its neighbours only, each in its page's grid showing the pack of its place in the list.
TEST(HomeMyPacks, TilesOnlyThePageShownAndItsNeighbours) {
  std::vector<int64_t> owned;
  for (int64_t id = 1; id <= 40; ++id) owned.push_back(id);
  HomeGame h(Catalogue(Plain(1, 45)), owned);
  h.states().ChangeState(GameState::MyPack);
  h.g.host->Frames(30);
  auto& view = h.view<MyPacksView>();
  ASSERT_EQ(view.ShownPacks().size(), 40u);
  ASSERT_EQ(view.Pager()->PageCount(), 7);
  const std::string items = "UI/MainCanvas/MyPacksView/Pages/Items/";
  auto check = [&](int page) {
    SCOPED_TRACE("page " + std::to_string(page));
    size_t want = 0;
    for (int p = 0; p < 7; ++p) {
      ADVFramework::Node* grid = h.Find(items + "Page" + std::to_string(p + 1) + "/Grid");
      ASSERT_NE(grid, nullptr);
      size_t tiles = 0;
      for (const auto& child : grid->Children())
        if (!child->PendingDestroy()) ++tiles;
      const size_t onPage = p < 6 ? 6 : 4;
      EXPECT_EQ(tiles, std::abs(p - page) <= 1 ? onPage : 0u) << "page " << p;
      if (std::abs(p - page) > 1) continue;
      want += onPage;
      size_t k = 0;
      for (const auto& child : grid->Children()) {
        if (child->PendingDestroy()) continue;
        const int64_t id = view.ShownPacks()[static_cast<size_t>(p) * 6 + k++];
        EXPECT_EQ(h.TextAt(child->Path() + "/Body/Name"), "Pack " + std::to_string(id));
      }
    }
    EXPECT_EQ(view.Tiles().size(), want);
  };
  check(0);
  view.Pager()->GoToPage(4, false);
  h.g.host->Frames(2);
  check(4);
  view.Pager()->GoToPage(6, false);
  h.g.host->Frames(2);
  check(6);
}
