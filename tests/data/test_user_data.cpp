// The player record's operations, on the record the running game holds.
#include <gtest/gtest.h>

#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "framework/json/Record.h"
#include "home/records/CrossPromo.h"
#include "platform/PreferenceStore.h"
#include "support/GameHarness.h"

using testsupport::GameHarness;

// Paying goes through the game: the record's rule (never below 0), the spending tracked, the
// coin effect once past booting, and the save.
TEST(UserDataOps, AddCoinNeverGoesBelowZeroTracksSpendingAndSaves) {
  GameHarness g;
  Main& main = g.main();
  UserData& user = main.userData;
  std::vector<int> particles;
  GameEvents::add_onShowParticleEvent(GameEvents::onShowParticleEventHandler::FromCallable(
      &particles, [&](int v, ADVFramework::Node*) { particles.push_back(v); }));
  main.AddCoin(-50, nullptr);  // still booting: no particles
  EXPECT_EQ(user.coin, 550);
  EXPECT_TRUE(particles.empty());
  ASSERT_TRUE(g.BootToGame());
  main.AddCoin(-1000, nullptr);
  EXPECT_EQ(user.coin, 0);
  main.AddCoin(20, nullptr);
  EXPECT_EQ(particles, (std::vector<int>{-1000, 20}));
  const TrackingData& tracking = main.gameSupport->trackingHandler->trackingData;
  EXPECT_EQ(tracking.totalCoinSpent, 1050);
  EXPECT_EQ(tracking.spendCount, 2);
  EXPECT_EQ(ADVFramework::Json::FromJson<UserData>(*g.host->Store().GetString("userData"))->coin, 20);
}

// The record's video rules on their own: only the ads configuration they are given.
TEST(UserDataOps, RewardedVideoRules) {
  AdsConfig ads;
  ads.watchVideoQuantityInOneDay = 4;
  ads.watchVideoDurationDelay = 7200;
  UserData user;
  EXPECT_FALSE(user.CanWatchRewardedVideo(ads));  // not enough questions answered yet
  user.isQuestionForVideoAchieved = true;
  EXPECT_TRUE(user.CanWatchRewardedVideo(ads));
  user.currentDelayRewardedVideo = 0.001f;
  EXPECT_FALSE(user.CanWatchRewardedVideo(ads));  // any positive cool-down
  user.currentDelayRewardedVideo = 0;
  user.freeCoinUsedPerDay = 4;
  EXPECT_FALSE(user.CanWatchRewardedVideo(ads));
  user.freeCoinUsedPerDay = 0;
  user.FinishWatchVideoRewardedVideo(ads);
  EXPECT_EQ(user.freeCoinUsedPerDay, 1);
  EXPECT_EQ(user.currentDelayRewardedVideo, 7200.0f);

  struct Case {
    float delay, dt;
    float after;
    bool ends;
  } cases[] = {
      {0, 5, 0, false},        // already 0: nothing ends
      {2, 1.5f, 0.5f, false},  //
      {0.5f, 1.5f, 0, true},   // below 0: clamped, ends
      {7200, 7200, 0, true},   // exactly 0 ends too
      {100, -50, 100, false},  // a clock that went back never lengthens it
      {100, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.delay) + " - " + std::to_string(c.dt));
    user.currentDelayRewardedVideo = c.delay;
    EXPECT_EQ(user.UpdateRewardedVideo(c.dt), c.ends);
    EXPECT_EQ(user.currentDelayRewardedVideo, c.after);
  }
}

TEST(UserDataOps, VideoDayCountsOnlyForLaterDates) {
  GameHarness g;
  UserData user;
  user.SetRewardedVideoCurrentDate({2026, 12, 30});
  user.SetRewardedVideoCurrentDate({2027, 1, 2});  // once only
  EXPECT_EQ(user.rvCurrentYear, 2026);
  user.freeCoinUsedPerDay = 3;
  struct Case {
    CalendarDate date;
    bool resets;
  } cases[] = {{{2026, 12, 29}, false},
               {{2026, 12, 30}, false},
               {{2025, 12, 31}, false},
               {{2026, 12, 31}, true},
               {{2027, 1, 1}, true}};
  for (const auto& c : cases) {
    UserData u = user;
    u.CheckResetRewardedVideo(c.date);
    EXPECT_EQ(u.freeCoinUsedPerDay, c.resets ? 0 : 3) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(u.rvCurrentDay, c.resets ? c.date.day : 30);
  }
}

TEST(UserDataOps, TutorialFlagsPromosAndCloudMerge) {
  GameHarness g;
  UserData& user = g.main().userData;
  EXPECT_TRUE(user.IsInTutorialState(TutorialState::InitialState));
  user.SetTutorialState(TutorialState::PurchaseOnePack | TutorialState::BouncingSticker);
  EXPECT_TRUE(user.IsInTutorialState(TutorialState::PurchaseOnePack | TutorialState::InitialState));
  EXPECT_FALSE(user.IsInTutorialState(TutorialState::UnlockedOneSticker | TutorialState::InitialState));
  user.UnsetTutorialState(TutorialState::InitialState);
  EXPECT_EQ(static_cast<int>(user.tutorialState), 6);

  CrossPromo promo;
  promo.promoId = 77;
  user.RedeemCrossPromo(promo);
  user.RedeemCrossPromo(promo);
  EXPECT_EQ(user.redeemedPromo, (std::vector<int64_t>{77}));
  EXPECT_TRUE(user.IsPromoClaimed(promo));

  // A stored record without tutorialState reads as no step.
  auto old = ADVFramework::Json::FromJson<UserData>(R"({"coin":5})");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->tutorialState, TutorialState::None);

  UserData cloud;
  cloud.coin = 9;
  cloud.tutorialState = TutorialState::UnlockedOneSticker;
  cloud.invitedUsersId = {"friend"};
  cloud.updateUser = true;
  cloud.lastVersion = "0.9";
  cloud.referralData.userId = "theirs";
  user.referralData.userId = "mine";
  const int coinsHere = user.coin;
  user.OnCloudSaveDownloaded(cloud);
  // Merged, not replaced: a copy holding fewer coins takes none of this device's away.
  ASSERT_GT(coinsHere, 9);
  EXPECT_EQ(user.coin, coinsHere);
  EXPECT_EQ(user.tutorialState, TutorialState::UnlockedOneSticker);
  EXPECT_EQ(user.invitedUsersId, (std::vector<std::string>{"friend"}));
  EXPECT_FALSE(user.updateUser);
  EXPECT_EQ(user.lastVersion, "1.0.0");
  EXPECT_EQ(user.referralData.userId, "mine");

  user.facebookConnectedFirstTime = false;
  std::vector<std::string> tracked;
  user.CheckFacebookConnect([&](const std::string& event) { tracked.push_back(event); },
                            [&](GameState popUp) { g.states().PushStatePopUp(popUp); });
  EXPECT_EQ(tracked, (std::vector<std::string>{"Facebook.connected"}));
  EXPECT_EQ(g.states().GetCurrentPopUpState(), GameState::PopUpFBConnect);
}

// Stored coins the record cannot hold are brought within bounds when the game reads them, never
// silently zeroed: a number past a bound becomes that bound, anything else 0, and the record's
// text as it was is kept under "userData.corrupt". Coins within bounds are read as they are.
TEST(UserDataOps, StoredCoinsOutOfRangeAreClampedAndTheirTextKept) {
  struct Case {
    const char* coin;  // the JSON value stored under "coin"
    int read;
    bool kept;
  };
  const Case cases[] = {
      {"\"abc\"", 0, true},
      {"1e300", UserData::MAX_COINS, true},
      {"1099511627776", UserData::MAX_COINS, true},  // 2^40
      {"2147483648", UserData::MAX_COINS, true},
      {"\"2147483648\"", UserData::MAX_COINS, true},
      {"-5", 0, true},
      {"-1e300", 0, true},
      {"true", 0, true},
      {"null", 0, true},
      {"[1]", 0, true},
      {"750", 750, false},
      {"\"750\"", 750, false},
      {"750.9", 750, false},
      {"999999999", UserData::MAX_COINS, false},
  };
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coin);
    const std::string text = std::string(R"({"coin":)") + c.coin + R"(,"answeredQuestion":12,"lastVersion":"1.0.0"})";
    ADV::Save().Remove("userData.corrupt");
    ADV::Save().SetString("userData", text);
    g.Start();  // as after a kill: the record is read as it is on disk
    ASSERT_TRUE(g.BootToGame());
    EXPECT_EQ(g.main().userData.coin, c.read);
    EXPECT_EQ(g.main().userData.answeredQuestion, 12) << "the rest of the record is kept";
    EXPECT_EQ(ADV::Save().HasKey("userData.corrupt"), c.kept);
    if (c.kept) {
      EXPECT_EQ(ADV::Save().GetString("userData.corrupt"), text);
      // The mended record is saved, so the next start reads it without a word.
      EXPECT_EQ(ADVFramework::Json::FromJson<UserData>(ADV::Save().GetString("userData"))->coin, c.read);
    }
  }
}
