// The player record's operations, on the record the running game holds.
#include <gtest/gtest.h>

#include "core/GameEvents.h"
#include "platform/PreferenceStore.h"
#include "core/GameSupport.h"
#include "framework/json/Record.h"
#include "home/CrossPromo.h"
#include "support/GameHarness.h"

using testsupport::GameHarness;

TEST(UserDataOps, AddCoinNeverGoesBelowZeroTracksSpendingAndSaves) {
  GameHarness g;
  Main& main = g.main();
  UserData& user = main.userData;
  std::vector<int> particles;
  GameEvents::add_onShowParticleEvent(GameEvents::onShowParticleEventHandler::FromCallable(
      &particles, [&](int v, ADVFramework::Node*) { particles.push_back(v); }));
  // The record starts with 600 coins, so this leaves 550. The spending still counts in the
  // tracking totals checked at the end.
  user.AddCoin(-50, nullptr);  // still booting: no particles
  EXPECT_EQ(user.coin, 550);
  EXPECT_TRUE(particles.empty());
  ASSERT_TRUE(g.BootToGame());
  user.AddCoin(-1000, nullptr);
  EXPECT_EQ(user.coin, 0);
  user.AddCoin(20, nullptr);
  // The event carries the amount asked for, not the 550 coins that were actually there to take.
  EXPECT_EQ(particles, (std::vector<int>{-1000, 20}));
  const TrackingData& tracking = main.gameSupport->trackingHandler->trackingData;
  // Spending is also summed as requested, 50 + 1000, though the balance never held that much. The
  // gain of 20 adds neither to the total nor to the count.
  EXPECT_EQ(tracking.totalCoinSpent, 1050);
  EXPECT_EQ(tracking.spendCount, 2);
  // Read back from the store with no explicit save in this test, so AddCoin must have written the
  // record itself.
  EXPECT_EQ(ADVFramework::Json::FromJson<UserData>(*g.host->Store().GetString("userData"))->coin, 20);
}

TEST(UserDataOps, RewardedVideoRules) {
  GameHarness g;
  UserData& user = g.main().userData;
  // Set first so that the refusals below come from the cool-down and the daily count alone.
  user.isQuestionForVideoAchieved = true;
  EXPECT_TRUE(user.CanWatchRewardedVideo());
  user.currentDelayRewardedVideo = 0.001f;
  EXPECT_FALSE(user.CanWatchRewardedVideo());  // any positive cool-down
  user.currentDelayRewardedVideo = 0;
  user.freeCoinUsedPerDay = 4;
  EXPECT_FALSE(user.CanWatchRewardedVideo());
  user.freeCoinUsedPerDay = 0;
  // Finishing a video does two things at once: it uses up one of the day's videos and starts the
  // cool-down.
  user.FinishWatchVideoRewardedVideo();
  EXPECT_EQ(user.freeCoinUsedPerDay, 1);
  EXPECT_EQ(user.currentDelayRewardedVideo, 7200.0f);

  int events = 0;
  GameEvents::add_onFreeCoinsVideoEvent(GameEvents::onFreeCoinsVideoEventHandler::FromCallable(&events, [&] { ++events; }));
  user.currentDelayRewardedVideo = 0;
  user.UpdateRewardedVideo(5);
  EXPECT_EQ(events, 0);  // already 0: no event
  // Two steps of 1.5 take the 2 to 0.5 and then past zero. The value is clamped to exactly 0, and
  // the event fires once, on the step that gets there.
  user.currentDelayRewardedVideo = 2;
  user.UpdateRewardedVideo(1.5f);
  EXPECT_EQ(events, 0);
  user.UpdateRewardedVideo(1.5f);
  EXPECT_EQ(user.currentDelayRewardedVideo, 0.0f);
  EXPECT_EQ(events, 1);
}

TEST(UserDataOps, VideoDayCountsOnlyForLaterDates) {
  GameHarness g;
  UserData user;
  user.SetRewardedVideoCurrentDate({2026, 12, 30});
  // Ignored, because a date is already stored; later changes of day go through
  // CheckResetRewardedVideo.
  user.SetRewardedVideoCurrentDate({2027, 1, 2});  // once only
  EXPECT_EQ(user.rvCurrentYear, 2026);
  user.freeCoinUsedPerDay = 3;
  // The dates compare by year, then month, then day. 2025-12-31 has the higher day but is earlier,
  // and 2027-1-1 has the lower month and day but is later, so comparing fields separately would
  // get both wrong.
  struct Case {
    CalendarDate date;
    bool resets;
  } cases[] = {{{2026, 12, 29}, false}, {{2026, 12, 30}, false}, {{2025, 12, 31}, false},
               {{2026, 12, 31}, true},  {{2027, 1, 1}, true}};
  for (const auto& c : cases) {
    // A copy per case, since a reset changes both the count and the stored date.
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
  // Adds flags to those already set; InitialState stays, as the next check shows.
  user.SetTutorialState(TutorialState::PurchaseOnePack | TutorialState::BouncingSticker);
  EXPECT_TRUE(user.IsInTutorialState(TutorialState::PurchaseOnePack | TutorialState::InitialState));
  // All the flags asked for must be set. InitialState is, UnlockedOneSticker is not, so the answer
  // is no.
  EXPECT_FALSE(user.IsInTutorialState(TutorialState::UnlockedOneSticker | TutorialState::InitialState));
  user.UnsetTutorialState(TutorialState::InitialState);
  // What remains is the two flags added above, which together make 6.
  EXPECT_EQ(static_cast<int>(user.tutorialState), 6);

  CrossPromo promo;
  promo.promoId = 77;
  user.RedeemCrossPromo(promo);
  // Redeeming the same promo twice keeps its id once.
  user.RedeemCrossPromo(promo);
  EXPECT_EQ(user.redeemedPromo, (std::vector<int64_t>{77}));
  EXPECT_TRUE(user.IsPromoClaimed(promo));

  // A stored record without tutorialState reads as no step.
  auto old = ADVFramework::Json::FromJson<UserData>(R"({"coin":5})");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->tutorialState, TutorialState::None);

  // Each field differs from the local record, to show which side wins. Coins, tutorial state and
  // invited users come from the cloud, the state replaced rather than merged with the local 6. The
  // update flag, last version and referral data stay with this device.
  UserData cloud;
  cloud.coin = 9;
  cloud.tutorialState = TutorialState::UnlockedOneSticker;
  cloud.invitedUsersId = {"friend"};
  cloud.updateUser = true;
  cloud.lastVersion = "0.9";
  cloud.referralData.userId = "theirs";
  user.referralData.userId = "mine";
  user.OnCloudSaveDownloaded(cloud);
  EXPECT_EQ(user.coin, 9);
  EXPECT_EQ(user.tutorialState, TutorialState::UnlockedOneSticker);
  EXPECT_EQ(user.invitedUsersId, (std::vector<std::string>{"friend"}));
  EXPECT_FALSE(user.updateUser);
  EXPECT_EQ(user.lastVersion, "1.0.0");
  EXPECT_EQ(user.referralData.userId, "mine");

  user.facebookConnectedFirstTime = false;
  // With the first-connect flag cleared, the check opens the connect popup on the running game.
  user.CheckFacebookConnect(*g.main().gameSupport);
  EXPECT_EQ(g.states().GetCurrentPopUpState(), GameState::PopUpFBConnect);
}
