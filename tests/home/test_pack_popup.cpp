// The pack popup on the running game: each currency's way to take a pack with its counters,
// prices after promotions, free and shipped packs, the simulated download, the panels' texts,
// and what play and see-collection lead to.
#include <gtest/gtest.h>

#include <functional>

#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "config/CopyManager.h"
#include "content/DownloadManager.h"
#include "core/GameParameter.h"
#include "framework/widgets/Button.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/devkit/TestSocialNetwork.h"
#include "stickers/StickerBookView.h"
#include "support/HomeFixture.h"

using namespace hometest;
using platform::devkit::TestSocialDialog;

namespace {

// Ads answer at once, so a video is loaded a frame after it is asked for.
void QuickAds(pellumo::app::HostOptions& o) { o.adDelaySeconds = 0; }

std::string Panel(const std::string& rest) { return std::string(HomeGame::kPopup) + rest; }

void Open(HomeGame& h, int64_t id) {
  h.main().packSystem.SetPack(id);
  h.main().packSystem.OpenPack();
}

bool Interactable(HomeGame& h, const std::string& path) {
  auto* b = h.Find(path)->GetBehaviour<ADVFramework::Button>();
  return b && b->IsInteractable();
}

}  // namespace

TEST(PackPopupVideo, APackOfThreeVideosIsTakenAfterTheThirdRewardWithoutAnotherPress) {
  HomeGame h(Catalogue({{1}, {5, 0, PackCurrency::Video, 3}}), {1}, {}, QuickAds);
  h.g.host->Wait(3.2);  // the ads start and a video loads
  Open(h, 5);
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
  EXPECT_TRUE(h.Active(Panel("PopUpGetNow/BtnWatch")));
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnWatch/Price")), "FREE");
  auto& network = h.g.host->AdNetwork();
  for (int watched = 1; watched <= 3; ++watched) {
    SCOPED_TRACE(watched);
    ASSERT_TRUE(Interactable(h, Panel("PopUpGetNow/BtnWatch")));
    h.popup().OnBuyPressed();
    EXPECT_FALSE(GameParameter::isInteractable);  // input waits for the video
    ASSERT_TRUE(network.FinishVideo());
    h.g.host->Frame();
    ASSERT_TRUE(h.g.host->AdOverlay().Close(nullptr));
    h.g.host->Frame();
    EXPECT_TRUE(GameParameter::isInteractable);
    EXPECT_EQ(h.main().packSystem.GetPack(5)->watchedVideoCount, watched);
    if (watched < 3) {
      EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
      EXPECT_FALSE(h.main().packSystem.GetPack(5)->isPurchased);
      h.g.host->Frame();  // the next video loads
    }
  }
  EXPECT_TRUE(h.main().packSystem.GetPack(5)->isPurchased);
  // Its download was asked for, and this catalogue's address is refused: the failed panel.
  EXPECT_EQ(h.popup().Mode(), GameState::PopUpDownloadFailed);
  EXPECT_EQ(h.popup().ShownFailure(), DownloadFailure::BadFile);
  // The counter was saved with the pack.
  auto saved = ADV::Save().GetData<Pack>("pack_5");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->watchedVideoCount, 3);
}

TEST(PackPopupVideo, WithoutAVideoOrInternetTheButtonIsOffAndAFailedVideoSaysSo) {
  HomeGame h(Catalogue({{1}, {5, 0, PackCurrency::Video, 2}}), {1}, {}, [](pellumo::app::HostOptions& o) {
    o.adDelaySeconds = 0;
    o.adFailures = platform::devkit::kAdFailPlay;
  });
  Open(h, 5);
  EXPECT_FALSE(Interactable(h, Panel("PopUpGetNow/BtnWatch")));  // no video loaded yet
  h.popup().OnBuyPressed();
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);  // nothing happens
  h.g.host->Wait(3.2);
  GameEvents::OnBoosterVideoUpdated();  // the popup hears of the loaded video
  EXPECT_TRUE(Interactable(h, Panel("PopUpGetNow/BtnWatch")));
  h.popup().OnBuyPressed();
  h.g.host->Frames(3);
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGeneric);
  EXPECT_EQ(h.TextAt("UI/PopUpCanvas/PopUpGenericView/Panel/Message"), ADV::Copy().GetCopy("STR_PU_VIDEOFAILED"));
  EXPECT_TRUE(GameParameter::isInteractable);
  EXPECT_EQ(h.main().packSystem.GetPack(5)->watchedVideoCount, 0);
  h.states().PopStatePopUp();

  h.g.host->SetInternet(false);
  h.g.host->Frame();
  EXPECT_FALSE(Interactable(h, Panel("PopUpGetNow/BtnWatch")));
  h.popup().OnBuyPressed();
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpNoInternet);
}

TEST(PackPopupInvite, APromotionLowersTheNumberOfFriendsToInvite) {
  CrossPromo sale{9, "Invite sale", "", "", 0, 12, 2};  // pack 12: 2 friends instead of 3
  HomeGame h(Catalogue({{1}, {12, 0, PackCurrency::Invite, 3}}, {sale}), {1});
  auto& social = h.g.host->Social();
  Open(h, 12);
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnInvite/Price")), "INVITE 2 TO PLAY");
  EXPECT_EQ(h.popup().CurrentPackPrice(), 2);

  // Not logged in: the press asks for the login and stops there.
  h.popup().OnBuyPressed();
  h.g.host->Frame();
  ASSERT_EQ(social.Showing(), TestSocialDialog::Login);
  ASSERT_TRUE(social.Accept());
  h.g.host->Frames(2);
  ASSERT_TRUE(h.main().gameSupport->fbHandler->IsLoggedIn());
  h.states().PopStatePopUp();  // the first connection's reward popup
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);

  h.popup().OnBuyPressed();
  ASSERT_EQ(social.Showing(), TestSocialDialog::FriendPicker);
  social.ToggleFriend(0);
  ASSERT_TRUE(social.Accept());
  h.g.host->Frames(2);
  EXPECT_EQ(h.main().packSystem.GetPack(12)->invitedUsersCount, 1);
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnInvite/Price")), "INVITE 1 TO PLAY");

  // A friend invited before is not offered again; cancelling gives input back, counting nobody.
  h.popup().OnBuyPressed();
  ASSERT_EQ(social.Offered().size(), 5u);
  ASSERT_TRUE(social.Cancel());
  h.g.host->Frames(2);
  EXPECT_TRUE(GameParameter::isInteractable);
  EXPECT_EQ(h.main().packSystem.GetPack(12)->invitedUsersCount, 1);

  h.popup().OnBuyPressed();
  social.ToggleFriend(0);
  ASSERT_TRUE(social.Accept());
  h.g.host->Frames(2);
  EXPECT_EQ(h.main().packSystem.GetPack(12)->invitedUsersCount, 2);
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnInvite/Price")), "FREE");
  // The callback compares with the catalogue's price (3); the next press takes it at 2.
  EXPECT_FALSE(h.main().packSystem.GetPack(12)->isPurchased);
  h.popup().OnBuyPressed();
  EXPECT_TRUE(h.main().packSystem.GetPack(12)->isPurchased);
  EXPECT_EQ(h.main().userData.invitedUsersId.size(), 2u);
}

TEST(PackPopupShare, ASharePaysOnlyWhenItIsPosted) {
  HomeGame h(Catalogue({{1}, {34, 0, PackCurrency::Share, 1}}), {1});
  auto& social = h.g.host->Social();
  h.main().gameSupport->fbHandler->Login();
  ASSERT_TRUE(social.Accept());
  h.g.host->Frames(2);
  h.states().PopStatePopUp();  // the reward popup
  Open(h, 34);
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnShare/Price")), "SHARE TO PLAY");

  h.popup().OnBuyPressed();
  ASSERT_EQ(social.Showing(), TestSocialDialog::Share);
  EXPECT_EQ(social.SharePreview().url, h.main().gameConfig->generalConfig.packShareLink);
  EXPECT_FALSE(GameParameter::isInteractable);
  ASSERT_TRUE(social.Cancel());
  h.g.host->Frames(2);
  EXPECT_TRUE(GameParameter::isInteractable);
  EXPECT_EQ(h.main().packSystem.GetPack(34)->shareCount, 0);

  h.popup().OnBuyPressed();
  ASSERT_TRUE(social.Accept());
  h.g.host->Frames(2);
  EXPECT_EQ(h.main().packSystem.GetPack(34)->shareCount, 1);
  EXPECT_TRUE(h.main().packSystem.GetPack(34)->isPurchased);
}

struct FreeCase {
  const char* name;
  int flags;
  int coins;
  GameState after;  // the top popup after the press
  int coinsAfter;
};

class PackPopupFree : public ::testing::TestWithParam<FreeCase> {};

TEST_P(PackPopupFree, AFreePackIsTakenAtOnceAShippedOneShowsFreeButFollowsItsCurrency) {
  const FreeCase& c = GetParam();
  HomeGame h(Catalogue({{1}, {7, c.flags, PackCurrency::Coin, 150}}), {1});
  h.main().userData.coin = c.coins;
  Open(h, 7);
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnCoin/Price")), "FREE");
  EXPECT_FALSE(h.Active(Panel("PopUpGetNow/BtnCoin/CoinIcon")));
  ASSERT_TRUE(h.Tap(Panel("PopUpGetNow/BtnCoin")));
  EXPECT_EQ(h.states().GetCurrentPopUpState(), c.after);
  EXPECT_EQ(h.main().userData.coin, c.coinsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PackPopupFree,
    // A free pack is downloaded: this catalogue's address is refused, so its panel says the
    // download failed. A shipped pack needs no download.
    ::testing::Values(FreeCase{"Free", Free, 100, GameState::PopUpDownloadFailed, 100},
                      FreeCase{"ShippedWithCoins", Initial, 600, GameState::PopUpDownloadProgress, 450},
                      FreeCase{"ShippedWithoutCoins", Initial, 100, GameState::PopUpNotEnoughCoin, 100}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(PackPopupCoins, ThePriceIsPaidAndTheBundleAskedForOrTheCoinsAreShort) {
  HomeGame h(Catalogue({{1}, {32, 0, PackCurrency::Coin, 150}}), {1});
  Open(h, 32);
  EXPECT_EQ(h.TextAt(Panel("PopUpGetNow/BtnCoin/Price")), "150");
  EXPECT_TRUE(h.Active(Panel("PopUpGetNow/BtnCoin/CoinIcon")));
  h.main().userData.coin = 149;
  h.popup().OnBuyPressed();
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpNotEnoughCoin);
  EXPECT_EQ(h.main().userData.coin, 149);
  h.states().PopStatePopUp();

  h.main().userData.coin = 600;
  h.popup().OnBuyPressed();
  EXPECT_EQ(h.main().userData.coin, 450);
  EXPECT_TRUE(h.main().packSystem.GetPack(32)->isPurchased);
  EXPECT_EQ(h.main().gameSupport->trackingHandler->trackingData.totalCoinSpent, 150);
  // The bundle was asked for: this catalogue's address is refused, so the download panel turns
  // into the failed one, which says why and can be closed.
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadFailed);
  EXPECT_EQ(h.popup().ShownFailure(), DownloadFailure::BadFile);
  EXPECT_TRUE(h.Active(Panel("Close")));
  EXPECT_FALSE(h.popup().IsDownloading());
}

// Taking a pack asks first whether the player may and why not: a refusal pushes the popup that
// says so (how many coins are missing; no internet for a pack that must be downloaded) and
// leaves the coins and the pack as they were. The taking itself answers the same refusal.
TEST(PackPopupRefusals, ARefusedPackCostsNothingAndSaysWhy) {
  struct Case {
    const char* name;
    int coins;
    bool online;
    PackRefusal why;
    GameState popup;
  } cases[] = {
      {"ShortOfCoins", 140, true, PackRefusal::NotEnoughCoins, GameState::PopUpNotEnoughCoin},
      {"OfflineWithNothingOnDisk", 600, false, PackRefusal::NoInternet, GameState::PopUpNoInternet},
      {"OfflineAndShort", 100, false, PackRefusal::NotEnoughCoins, GameState::PopUpNotEnoughCoin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HomeGame h(Catalogue({{1}, {32, 0, PackCurrency::Coin, 150}}), {1});
    PackSystem& packs = h.main().packSystem;
    h.main().userData.coin = c.coins;
    h.g.host->SetInternet(c.online);
    h.g.host->Frame();
    const PackOffer asked = packs.CanTakePack(32, 150);
    EXPECT_EQ(asked.refusal, c.why);
    EXPECT_EQ(asked.missing, c.why == PackRefusal::NotEnoughCoins ? 150 - c.coins : 0);
    Open(h, 32);
    ASSERT_TRUE(h.Tap(Panel("PopUpGetNow/BtnCoin")));
    EXPECT_EQ(h.states().GetCurrentPopUpState(), c.popup);
    if (c.popup == GameState::PopUpNotEnoughCoin) {
      // It says how many are missing.
      EXPECT_NE(h.TextAt("UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Message")
                    .find(" " + std::to_string(150 - c.coins) + " "),
                std::string::npos);
    }
    EXPECT_EQ(h.main().userData.coin, c.coins);
    EXPECT_FALSE(packs.GetPack(32)->isPurchased);
    EXPECT_FALSE(ADV::Save().GetData<Pack>("pack_32").value_or(Pack{}).isPurchased);
    EXPECT_EQ(packs.TakePack(32, 150).refusal, c.why);  // the taking refuses alike
    EXPECT_EQ(h.main().userData.coin, c.coins);
    EXPECT_FALSE(packs.GetPack(32)->isPurchased);
  }
  // Taken once, a second taking is refused: the pack is not sold twice.
  HomeGame h(Catalogue({{1}, {32, 0, PackCurrency::Coin, 150}}), {1});
  PackSystem& packs = h.main().packSystem;
  const PackOffer taken = packs.TakePack(32, 150);
  EXPECT_TRUE(taken.Allowed());
  EXPECT_EQ(taken.price, 150);
  EXPECT_EQ(h.main().userData.coin, 450);
  EXPECT_TRUE(ADV::Save().GetData<Pack>("pack_32").value_or(Pack{}).isPurchased);
  EXPECT_EQ(packs.TakePack(32, 150).refusal, PackRefusal::Owned);
  EXPECT_EQ(h.main().userData.coin, 450);
}

// The take button answers first what a press would do or why it cannot, for each way a pack
// is taken, and the press then does exactly that: it takes the pack, earns one more of its
// counter (a video, a share, friends invited), or shows why not (not enough coins, no internet,
// the login it needs first, nothing at all with no video loaded) and spends nothing.
TEST(PackPopupActions, ThePressDoesWhatTheAnswerSaysOrTellsWhyNot) {
  enum class Then { Taken, Popup, Video, Dialog, Nothing };
  struct Case {
    const char* name;
    PackSpec pack;                          // id 40
    std::function<void(HomeGame&)> before;  // with its get-it-now panel up
    PackRefusal why;
    PackStep step;
    int coins;  // what taking costs
    Then then;
    GameState popup = GameState::None;
    TestSocialDialog dialog = TestSocialDialog::None;
  };
  auto loggedIn = [](HomeGame& h) {
    h.main().gameSupport->fbHandler->Login();
    ASSERT_TRUE(h.g.host->Social().Accept());
    h.g.host->Frames(2);
    h.states().PopStatePopUp();  // the first connection's reward popup
  };
  auto offline = [](HomeGame& h) {
    h.g.host->SetInternet(false);
    h.g.host->Frame();
  };
  auto videoLoaded = [](HomeGame& h) { h.g.host->Wait(3.2); };
  const Case cases[] = {
      {"CoinsEnough", {40, 0, PackCurrency::Coin, 150}, {}, PackRefusal::None, PackStep::Take, 150, Then::Taken},
      {"CoinsShort",
       {40, 0, PackCurrency::Coin, 650},
       {},
       PackRefusal::NotEnoughCoins,
       PackStep::Take,
       650,
       Then::Popup,
       GameState::PopUpNotEnoughCoin},
      {"FreeWhateverItsCurrency",
       {40, Free, PackCurrency::Video, 3},
       {},
       PackRefusal::None,
       PackStep::Take,
       0,
       Then::Taken},
      {"FreeOfflineMustDownload",
       {40, Free, PackCurrency::Coin, 150},
       offline,
       PackRefusal::NoInternet,
       PackStep::Take,
       0,
       Then::Popup,
       GameState::PopUpNoInternet},
      {"VideoOffline",
       {40, 0, PackCurrency::Video, 2},
       offline,
       PackRefusal::NoInternet,
       PackStep::Take,
       0,
       Then::Popup,
       GameState::PopUpNoInternet},
      {"VideoNoneLoaded",
       {40, 0, PackCurrency::Video, 2},
       {},
       PackRefusal::NoVideo,
       PackStep::WatchVideo,
       0,
       Then::Nothing},
      {"VideoToWatch",
       {40, 0, PackCurrency::Video, 2},
       videoLoaded,
       PackRefusal::None,
       PackStep::WatchVideo,
       0,
       Then::Video},
      {"VideosWatched",
       {40, 0, PackCurrency::Video, 2},
       [&](HomeGame& h) {
         videoLoaded(h);
         h.main().packSystem.GetPack(40)->watchedVideoCount = 2;
       },
       PackRefusal::None,
       PackStep::Take,
       0,
       Then::Taken},
      {"ShareNotLoggedIn",
       {40, 0, PackCurrency::Share, 1},
       {},
       PackRefusal::NotLoggedIn,
       PackStep::Share,
       0,
       Then::Dialog,
       GameState::None,
       TestSocialDialog::Login},
      {"ShareToPost",
       {40, 0, PackCurrency::Share, 1},
       loggedIn,
       PackRefusal::None,
       PackStep::Share,
       0,
       Then::Dialog,
       GameState::None,
       TestSocialDialog::Share},
      {"InviteOffline",
       {40, 0, PackCurrency::Invite, 2},
       offline,
       PackRefusal::NoInternet,
       PackStep::Take,
       0,
       Then::Popup,
       GameState::PopUpNoInternet},
      {"InviteToSend",
       {40, 0, PackCurrency::Invite, 2},
       loggedIn,
       PackRefusal::None,
       PackStep::Invite,
       0,
       Then::Dialog,
       GameState::None,
       TestSocialDialog::FriendPicker},
      {"FriendsInvited",
       {40, 0, PackCurrency::Invite, 2},
       [&](HomeGame& h) {
         loggedIn(h);
         h.main().packSystem.GetPack(40)->invitedUsersCount = 2;
       },
       PackRefusal::None,
       PackStep::Take,
       0,
       Then::Taken},
      {"OwnedMeanwhile",
       {40, 0, PackCurrency::Coin, 150},
       [](HomeGame& h) { h.main().packSystem.GetPack(40)->isPurchased = true; },
       PackRefusal::Owned,
       PackStep::Take,
       150,
       Then::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HomeGame h(Catalogue({{1}, c.pack}), {1}, {}, QuickAds);
    Open(h, 40);
    ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
    if (c.before) c.before(h);
    ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpGetNow);
    const PackAction asked = h.popup().CanBuy();
    EXPECT_EQ(asked.offer.refusal, c.why) << PackRefusalName(asked.offer.refusal);
    EXPECT_EQ(asked.step, c.step);
    EXPECT_EQ(asked.offer.price, c.coins);
    const int coins = h.main().userData.coin;
    const bool owned = h.main().packSystem.GetPack(40)->isPurchased;
    h.popup().OnBuyPressed();
    h.g.host->Frames(2);
    const bool taken = !owned && h.main().packSystem.GetPack(40)->isPurchased;
    EXPECT_EQ(taken, c.then == Then::Taken);
    EXPECT_EQ(h.main().userData.coin, coins - (taken ? c.coins : 0));
    EXPECT_EQ(h.g.host->AdOverlay().Showing() == platform::devkit::TestAdKind::RewardedVideo, c.then == Then::Video);
    EXPECT_EQ(h.g.host->Social().Showing(), c.dialog);
    if (c.then == Then::Popup || c.then == Then::Nothing || c.then == Then::Dialog || c.then == Then::Video) {
      EXPECT_EQ(h.states().GetCurrentPopUpState(), c.then == Then::Popup ? c.popup : GameState::PopUpGetNow);
    }
  }
}

TEST(PackPopupDownload, AShippedPackShowsAboutASecondOfProgressWithoutAnyDownload) {
  HomeGame h(Catalogue({{1}, {3, Initial | Free}}), {1});
  const size_t requests = [&] {
    size_t n = 0;
    for (const auto& r : h.main().downloadManager->Requests()) n += r.isActive;
    return n;
  }();
  Open(h, 3);
  h.popup().OnBuyPressed();
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadProgress);
  EXPECT_TRUE(h.popup().IsFakeDownloading());
  EXPECT_FALSE(h.popup().IsDownloading());
  size_t active = 0;
  for (const auto& r : h.main().downloadManager->Requests()) active += r.isActive;
  EXPECT_EQ(active, requests);

  // The back key does nothing during the download.
  h.g.host->Back();
  h.g.host->Wait(0.5);
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadProgress);
  const std::string percent = h.TextAt(Panel("PopUpDownloadProgress/Percent"));
  EXPECT_TRUE(percent == "50%" || percent == "51%") << percent;
  h.g.host->Wait(0.4);
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadProgress);
  h.g.host->Wait(0.2);
  // Not the player's first pack: the popup moves on to play (the pack has no bundle here, so
  // its questions stay empty).
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpPlay);
  EXPECT_FALSE(h.popup().IsFakeDownloading());
}

TEST(PackPopupPanels, EachPanelSaysWhereThePackIs) {
  HomeGame h(Catalogue({{1}, {2}}), {1, 2});
  Pack& pack = *h.main().packSystem.GetPack(2);
  Open(h, 2);  // owned but not filled: the download failed
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpDownloadFailed);
  EXPECT_EQ(h.TextAt(Panel("PopUpDownloadFailed/Description")), "YOUR LAST DOWNLOAD WAS FAILED");
  EXPECT_FALSE(h.Active(Panel("Indicator")));
  h.states().PopStatePopUp();

  pack.questions.data.resize(20);
  pack.currentLevel = 3;
  Open(h, 2);
  EXPECT_EQ(h.TextAt(Panel("PopUpDownloadFailed/Description")), "RE-DOWNLOAD THIS PACK TO PLAY. IT'S FREE!");
  EXPECT_TRUE(h.Active(Panel("Indicator")));
  EXPECT_EQ(h.TextAt(Panel("Indicator/Label")), "3/20");
  h.g.host->SetInternet(false);
  h.g.host->Frame();
  h.popup().OnRetryDownload();
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpNoInternet);
  h.states().PopStatePopUp();
  h.states().PopStatePopUp();

  pack.isFinished = true;
  pack.completedDate = "01-02-2024";
  Open(h, 2);
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpCompleted);
  EXPECT_EQ(h.TextAt(Panel("PopUpCompleted/Day")), "COMPLETED ON 01-02-2024");
  EXPECT_TRUE(h.Active(Panel("IndicatorCompleted")));
  EXPECT_TRUE(h.Active(Panel("Close")));
  h.g.host->Back();
  h.g.host->Frame();
  EXPECT_EQ(h.states().PopUpCount(), 0);
}

TEST(PackPopupButtons, PlayGoesToTheQuestionsAndPutsThePackFirstSeeCollectionOpensItsBook) {
  HomeGame h(Catalogue({{1, 0, PackCurrency::Coin, 0, 1}, {2, 0, PackCurrency::Coin, 0, 2}, {3}}), {1, 2, 3});
  Pack& pack = *h.main().packSystem.GetPack(3);
  pack.questions.data.resize(5);
  pack.currentLevel = 2;
  ASSERT_EQ(HomeGame::Ids(h.home().StripTiles()), (std::vector<int64_t>{1, 2, 3}));
  h.main().packSystem.SetPack(3);
  h.states().PushStatePopUp(GameState::PopUpPlay);
  ASSERT_TRUE(h.Tap(Panel("PopUpPlay/Play")));
  EXPECT_EQ(h.states().currentState, GameState::Gameplay);
  EXPECT_EQ(h.states().PopUpCount(), 0);
  EXPECT_TRUE(pack.isOpened);
  EXPECT_EQ(HomeGame::Ids(h.home().StripTiles()), (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(h.main().gameSupport->trackingHandler->trackingData.lastPackName, "Pack 3");
  EXPECT_EQ(h.main().gameSupport->trackingHandler->trackingData.lastQuestionOrder, 2);

  h.states().ChangeState(GameState::Home);
  Pack& done = *h.main().packSystem.GetPack(2);
  done.isFinished = true;
  Open(h, 2);
  ASSERT_TRUE(h.Tap(Panel("PopUpCompleted/SeeCollection")));
  EXPECT_EQ(h.states().currentState, GameState::StickerBook);
  h.g.host->Frame();
  EXPECT_EQ(h.view<StickerBookView>().CurrentBook(), 2);
}
