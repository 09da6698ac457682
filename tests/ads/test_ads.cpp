// The ad policy and the ads manager on the running game, over the devkit test ad network: the
// start and the minute's reload, when an interstitial may show, rewarded videos to the end or
// failing, the offerwall's credits, the banner, pauses during an ad, no fill at all, and the
// overlay keeping taps and the back key from the game underneath.
#include <gtest/gtest.h>

#include <vector>

#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "ads/AdsManager.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"
#include "home/HomeView.h"
#include "platform/PreferenceStore.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "platform/headless/ManualClock.h"
#include "support/GameHarness.h"

using ADVFramework::Advertising::AdsManager;
using ADVFramework::Advertising::AdsType;
using platform::AdFormat;
using platform::devkit::TestAdKind;
using testsupport::GameHarness;

namespace {

// A game whose test ads answer at once (on the next frame); `prepare` may change more.
struct AdsGame {
  explicit AdsGame(std::function<void(pellumo::app::HostOptions&)> prepare = {})
      : g([&](pellumo::app::HostOptions& o) {
          o.adDelaySeconds = 0;
          if (prepare) prepare(o);
        }) {}

  // Boots home and waits for the ads to start and load (3 s of waiting for the configuration).
  void Start() {
    ASSERT_TRUE(g.BootToGame());
    g.host->Wait(3.1);
  }
  AdsHandler& ads() { return *g.main().gameSupport->adsHandler; }
  AdsManager& manager() { return AdsManager::Instance(); }
  platform::devkit::TestAdNetwork& network() { return g.host->AdNetwork(); }
  TestAdKind Showing() { return g.host->AdOverlay().Showing(); }
  // Waits until `seconds` since the start on the game's clock.
  void WaitUntil(double seconds) { g.host->Wait(seconds - g.host->Clock()->SecondsSinceStartup()); }
  bool Tap(const std::string& path) {
    bool hit = false;
    std::string error;
    EXPECT_TRUE(g.host->Tap(path, &hit, &error)) << error;
    g.host->Frame();
    return hit;
  }

  GameHarness g;
};

struct VideoCalls {
  int rewards = 0, closed = 0, failed = 0;
  void Play(AdsHandler& ads) {
    ads.ShowRewardedVideo([this] { ++rewards; }, [this] { ++closed; }, [this] { ++failed; });
  }
};

struct LogCapture {
  ADVFramework::MemoryLogSink sink{5000};
  LogCapture() { ADVFramework::Logger::SetSink(&sink); }
  ~LogCapture() { ADVFramework::Logger::SetSink(nullptr); }
  int Count(std::string_view line) const {
    int n = 0;
    for (const auto& e : sink.Entries()) n += e.line == line;
    return n;
  }
};

UserData StoredUser(GameHarness& g) {
  return ADVFramework::Json::FromJson<UserData>(g.host->Store().GetString("userData").value_or(""))
      .value_or(UserData{});
}

}  // namespace

TEST(Ads, TheMinutesReloadAsksOnlyForKindsNotLoadedThatWereEnabledAtTheStart) {
  AdsGame a;
  ASSERT_TRUE(a.g.BootToGame());
  a.g.main().gameConfig->adsConfig.watchVideoEnabled = false;  // in force at the ad start
  a.g.host->Wait(3.1);
  // The start asks for both whatever the configuration; a kind not prepared fails to load.
  EXPECT_EQ(a.network().Requests(AdFormat::Interstitial), 1);
  EXPECT_EQ(a.network().Requests(AdFormat::RewardedVideo), 1);
  EXPECT_TRUE(a.ads().IsAdsAvailable(AdsType::Interstitial));
  EXPECT_FALSE(a.ads().IsAdsAvailable(AdsType::RewardedVideo));

  a.g.main().gameConfig->adsConfig.watchVideoEnabled = true;  // too late: the start decided
  a.network().SetExpiry(20);
  a.WaitUntil(30);  // the interstitial expired at about 23 s
  EXPECT_FALSE(a.ads().IsAdsAvailable(AdsType::Interstitial));
  a.network().SetExpiry(1e9);
  a.WaitUntil(59.5);  // just short of the minute the handler counts from its start
  EXPECT_EQ(a.network().Requests(AdFormat::Interstitial), 1);
  a.WaitUntil(60.5);
  EXPECT_EQ(a.network().Requests(AdFormat::Interstitial), 2);
  EXPECT_EQ(a.network().Requests(AdFormat::RewardedVideo), 1);
  EXPECT_TRUE(a.ads().IsAdsAvailable(AdsType::Interstitial));

  a.WaitUntil(121);  // the next reload: the interstitial is loaded, so nothing is asked
  EXPECT_EQ(a.network().Requests(AdFormat::Interstitial), 2);
  EXPECT_EQ(a.network().Requests(AdFormat::RewardedVideo), 1);
}

TEST(Ads, ShowInterstitialRefusesWhenDisabledOrNoneIsLoaded) {
  struct Case {
    const char* name;
    bool enabled;
    double fill;
    bool shown;
    const char* logged;  // nullptr: nothing logged
  };
  const Case cases[] = {
      {"disabled at the call, one loaded", false, 1, false, nullptr},
      {"enabled, none loaded", true, 0, false, "Show Interstitial adsExist False"},
      {"enabled, one loaded", true, 1, true, "Show Interstitial adsExist True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsGame a([&](auto& o) { o.adFill = c.fill; });
    a.Start();
    a.g.main().gameConfig->adsConfig.interstitialAdsEnabled = c.enabled;
    LogCapture log;
    int closed = 0;
    EXPECT_EQ(a.ads().ShowInterstitial([&] { ++closed; }), c.shown);
    EXPECT_EQ(log.Count("Show Interstitial adsExist True") + log.Count("Show Interstitial adsExist False"),
              c.logged ? 1 : 0);
    if (c.logged) {
      EXPECT_EQ(log.Count(c.logged), 1);
    }
    a.g.host->Frame();
    EXPECT_EQ(a.Showing(), c.shown ? TestAdKind::Interstitial : TestAdKind::None);
    EXPECT_EQ(a.ads().IsShowingAds(), c.shown);
    if (c.shown) {
      std::string why;
      ASSERT_TRUE(a.g.host->AdOverlay().Close(&why)) << why;
      a.g.host->Frame();
      EXPECT_EQ(closed, 1);
      EXPECT_FALSE(a.ads().IsShowingAds());
    }
  }
}

TEST(Ads, DismissedAndClosedAskForANewAdBeforeClearingTheFlag) {
  AdsGame a;
  a.Start();
  std::vector<std::pair<AdFormat, bool>> seen;  // at each new request: the kind's flag then
  a.network().onRequest = [&](AdFormat format, bool started) {
    const AdsManager& m = AdsManager::Instance();
    seen.push_back({format, format == AdFormat::Interstitial ? m.interstitial.available : m.rewardedVideo.available});
    EXPECT_TRUE(started);
  };
  bool flagInCallback = false;
  ASSERT_TRUE(a.ads().ShowInterstitial([&] { flagInCallback = AdsManager::Instance().interstitial.available; }));
  a.g.host->Frame();
  ASSERT_TRUE(a.g.host->AdOverlay().Close(nullptr));
  a.g.host->Frame();  // the dismissed event
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(AdFormat::Interstitial, true));
  EXPECT_TRUE(flagInCallback);  // the caller's callback runs before the flag is cleared too
  EXPECT_FALSE(a.manager().interstitial.available);
  a.g.host->Frame();  // the new one loads
  EXPECT_TRUE(a.manager().interstitial.available);

  VideoCalls v;
  v.Play(a.ads());
  ASSERT_TRUE(a.network().FinishVideo());
  a.g.host->Frame();
  ASSERT_TRUE(a.g.host->AdOverlay().Close(nullptr));
  a.g.host->Frame();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], std::make_pair(AdFormat::RewardedVideo, true));
  EXPECT_FALSE(a.manager().rewardedVideo.available);
  a.g.host->Frame();
  EXPECT_TRUE(a.manager().rewardedVideo.available);
}

TEST(Ads, ACompletedVideoPaysOnceClosesOnceAndTheNextLoadRaisesBothVideoEvents) {
  AdsGame a;
  a.Start();
  int freeCoins = 0, booster = 0;
  GameEvents::add_onFreeCoinsVideoEvent(
      GameEvents::onFreeCoinsVideoEventHandler::FromCallable(&freeCoins, [&] { ++freeCoins; }));
  GameEvents::add_onBoosterVideoEvent(
      GameEvents::onBoosterVideoEventHandler::FromCallable(&booster, [&] { ++booster; }));
  a.network().SetVideoSeconds(2);
  VideoCalls v;
  v.Play(a.ads());
  a.g.host->Frame();
  EXPECT_EQ(a.Showing(), TestAdKind::RewardedVideo);
  EXPECT_TRUE(a.ads().IsShowingAds());
  a.g.host->Back();  // still counting down: the key changes nothing
  a.g.host->Wait(1);
  EXPECT_EQ(a.Showing(), TestAdKind::RewardedVideo);
  EXPECT_EQ(v.rewards, 0);
  a.g.host->Wait(1.1);
  EXPECT_EQ(v.rewards, 1);
  EXPECT_EQ(v.closed, 0);  // the end card waits for the player
  a.g.host->Wait(5);
  EXPECT_EQ(v.rewards, 1);
  EXPECT_EQ(freeCoins + booster, 0);
  a.g.host->Back();  // now it closes
  a.g.host->Frames(3);
  EXPECT_EQ(a.Showing(), TestAdKind::None);
  EXPECT_EQ(v.rewards, 1);
  EXPECT_EQ(v.closed, 1);
  EXPECT_EQ(v.failed, 0);
  EXPECT_FALSE(a.ads().IsShowingAds());
  EXPECT_EQ(freeCoins, 1);  // the next video loaded
  EXPECT_EQ(booster, 1);
  EXPECT_EQ(a.g.states().PopUpCount(), 0);  // the back key never reached the game
}

TEST(Ads, AVideoThatFailsToPlayRunsTheFailureAndAsksForAnotherAtOnce) {
  AdsGame a;
  a.Start();
  ASSERT_TRUE(a.ads().IsAdsAvailable(AdsType::RewardedVideo));
  const int before = a.network().Requests(AdFormat::RewardedVideo);
  a.network().SetFailures(platform::devkit::kAdFailPlay);
  VideoCalls v;
  v.Play(a.ads());
  EXPECT_TRUE(a.ads().IsShowingAds());
  a.g.host->Frame();
  EXPECT_EQ(v.failed, 1);
  EXPECT_EQ(v.rewards + v.closed, 0);
  EXPECT_FALSE(a.ads().IsShowingAds());
  EXPECT_EQ(a.Showing(), TestAdKind::None);
  EXPECT_EQ(a.network().Requests(AdFormat::RewardedVideo), before + 1);
  a.network().SetFailures(platform::devkit::kAdFailNone);
  a.g.host->Frame();
  EXPECT_TRUE(a.ads().IsAdsAvailable(AdsType::RewardedVideo));
}

TEST(Ads, TheOfferwallReportsCreditsOnlyWhenThereAreSome) {
  AdsGame a;
  a.Start();
  ASSERT_TRUE(a.manager().offerwall.available);
  EXPECT_FALSE(a.ads().IsAdsAvailable(AdsType::Offerwall));  // the policy's check knows three kinds
  std::vector<int> credits;
  a.manager().ShowOfferwall("DefaultOfferWall", [&](int amount) { credits.push_back(amount); });
  a.g.host->Frame();
  EXPECT_EQ(a.Showing(), TestAdKind::Offerwall);
  EXPECT_EQ(a.g.host->Offerwall().Placement(), "DefaultOfferWall");
  EXPECT_TRUE(a.ads().IsShowingAds());
  a.manager().RequestOfferwallCredit();  // nothing earned yet: a report of 0
  a.g.host->Frame();
  EXPECT_TRUE(credits.empty());
  EXPECT_TRUE(a.Tap("AdOverlay/Offerwall/Offer2"));
  a.manager().RequestOfferwallCredit();
  a.g.host->Frame();
  EXPECT_EQ(credits, std::vector<int>{50});
  a.g.host->Back();
  a.g.host->Frame();
  EXPECT_EQ(a.Showing(), TestAdKind::None);
  EXPECT_FALSE(a.ads().IsShowingAds());
  EXPECT_EQ(a.g.main().userData.coin, 600);  // credits change no player data
}

TEST(Ads, BannerVisibilityBeforeTheBannerLoadedDoesNothingAndIsNotKept) {
  AdsGame a([](auto& o) { o.adDelaySeconds = 1; });
  ASSERT_TRUE(a.g.BootToGame());
  a.g.host->Wait(3.1);  // created, still loading
  EXPECT_FALSE(a.ads().IsAdsAvailable(AdsType::Banner));
  a.ads().SetBannerVisibility(false);
  a.g.host->Wait(1);
  EXPECT_TRUE(a.ads().IsAdsAvailable(AdsType::Banner));
  EXPECT_TRUE(a.network().BannerOnScreen());  // shown as created: the early hide was dropped
  a.ads().SetBannerVisibility(false);
  EXPECT_FALSE(a.network().BannerOnScreen());
  a.ads().SetBannerVisibility(true);
  EXPECT_TRUE(a.network().BannerOnScreen());
}

TEST(Ads, APauseWhileAnAdShowsIsNoSuspension) {
  AdsGame a;
  a.Start();
  Main& main = a.g.main();
  const auto& reminders = a.g.host->Native()->Scheduled();
  ASSERT_TRUE(reminders.empty());
  ASSERT_TRUE(a.ads().ShowInterstitial([] {}));
  main.userData.coin = 5;
  a.g.host->Pause();  // the ad took the player away: nothing saved, nothing scheduled
  a.g.host->Resume();
  EXPECT_NE(StoredUser(a.g).coin, 5);
  EXPECT_TRUE(reminders.empty());
  EXPECT_EQ(a.g.host->Offerwall().PauseReports(), 2);  // the ads are told either way

  ASSERT_TRUE(a.g.host->AdOverlay().Close(nullptr));
  a.g.host->Frame();
  a.g.host->Pause();
  EXPECT_EQ(StoredUser(a.g).coin, 5);
  EXPECT_EQ(reminders.size(), 6u);
}

TEST(Ads, WithNoFillEveryShowIsRefusedAndNothingIsLeftHanging) {
  AdsGame a([](auto& o) { o.adFill = 0; });
  a.Start();
  a.g.host->Wait(61);  // a reload too
  for (AdsType type : {AdsType::Banner, AdsType::Interstitial, AdsType::RewardedVideo})
    EXPECT_FALSE(a.ads().IsAdsAvailable(type)) << ADVFramework::Advertising::AdsTypeName(type);
  EXPECT_FALSE(a.manager().offerwall.available);
  EXPECT_GE(a.network().Requests(AdFormat::Interstitial), 2);

  EXPECT_FALSE(a.ads().ShowInterstitial([] {}));
  VideoCalls v;
  v.Play(a.ads());
  a.ads().ShowOfferwall();
  a.g.host->Frames(2);
  EXPECT_EQ(v.rewards + v.closed + v.failed, 0);
  EXPECT_FALSE(a.ads().IsShowingAds());
  EXPECT_EQ(a.Showing(), TestAdKind::None);
  EXPECT_FALSE(a.network().BannerOnScreen());
  // The game still answers.
  EXPECT_TRUE(a.Tap("UI/MainCanvas/HomeView/TitleBar/Settings"));
  EXPECT_EQ(a.g.states().GetCurrentPopUpState(), GameState::PopUpSettings);
}

TEST(Ads, WhileAnInterstitialShowsTheGameTakesNoTapsAndBackClosesTheAd) {
  AdsGame a;
  a.Start();
  ASSERT_TRUE(a.ads().ShowInterstitial([] {}));
  a.g.host->Frame();
  EXPECT_FALSE(a.Tap("UI/MainCanvas/HomeView/TitleBar/Settings"));
  EXPECT_EQ(a.g.states().PopUpCount(), 0);
  // Also with the game's touch switched off (an animation running), the ad's button works.
  GameEvents::OnEventSystemChanged(false);
  EXPECT_TRUE(a.Tap("AdOverlay/Interstitial/Card/Cta"));  // a click: the ad stays
  EXPECT_EQ(a.Showing(), TestAdKind::Interstitial);
  GameEvents::OnEventSystemChanged(true);
  a.g.host->Back();
  a.g.host->Frames(2);
  EXPECT_EQ(a.Showing(), TestAdKind::None);
  EXPECT_EQ(a.g.states().PopUpCount(), 0);  // not the quit popup
  EXPECT_TRUE(a.Tap("UI/MainCanvas/HomeView/TitleBar/Settings"));
  EXPECT_EQ(a.g.states().GetCurrentPopUpState(), GameState::PopUpSettings);
}

TEST(Ads, TheHomeScreenMakesRoomForTheBannerWhenItIsOnAndTheDeviceOnline) {
  AdsGame a;
  a.Start();
  HomeView& home = *a.g.main().uiManager->Get<HomeView>();
  ADVFramework::Node* bar = a.g.host->FindNode("UI/MainCanvas/HomeView/LowerPanel");
  ADVFramework::Node* banner = a.g.host->FindNode("AdOverlay/Banner");
  ASSERT_TRUE(bar && banner);
  EXPECT_TRUE(home.BannerSlotShown());
  EXPECT_TRUE(a.network().BannerOnScreen());
  // The own-pack panel sits right above the banner strip, not under it.
  EXPECT_FLOAT_EQ(bar->WorldRect().Max().y, banner->WorldRect().y);

  a.g.host->SetInternet(false);
  a.g.host->Frame();
  EXPECT_FALSE(home.BannerSlotShown());
  EXPECT_FLOAT_EQ(bar->WorldRect().Max().y, 1334);
  a.g.host->SetInternet(true);
  a.g.host->Frame();
  EXPECT_TRUE(home.BannerSlotShown());

  // Ads removed (the developer panel's toggle): no slot, the panel at the bottom, while the
  // home screen is up and when it is entered again or the connection comes back; then back.
  GameEvents::OnToggleAds(true);
  a.g.host->Frame();
  EXPECT_FALSE(home.BannerSlotShown());
  EXPECT_FLOAT_EQ(bar->WorldRect().Max().y, 1334);
  a.g.states().ChangeState(GameState::StickerBook);
  a.g.host->Frames(30);
  a.g.states().ChangeState(GameState::Home);
  a.g.host->SetInternet(false);
  a.g.host->Frame();
  a.g.host->SetInternet(true);
  a.g.host->Frame();
  EXPECT_FALSE(home.BannerSlotShown());
  EXPECT_FLOAT_EQ(bar->WorldRect().Max().y, 1334);
  GameEvents::OnToggleAds(false);
  a.g.host->Frame();
  EXPECT_TRUE(home.BannerSlotShown());
  EXPECT_FLOAT_EQ(bar->WorldRect().Max().y, banner->WorldRect().y);

  a.g.main().gameConfig->adsConfig.footerBannerAdsEnabled = false;
  a.g.states().ChangeState(GameState::StickerBook);  // home is entered afresh with the new value
  a.g.host->Frames(30);
  a.g.states().ChangeState(GameState::Home);
  EXPECT_FALSE(home.BannerSlotShown());
}
