// The free-coins video's day on the running game with the manual clock: after the day's last
// video the button stays away until the online time gives a later date, and then comes back,
// whether midnight passes while the game runs, while it is in the background or while it is
// closed. The device clock alone never starts a new day.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ADV.h"
#include "core/UIManager.h"
#include "data/SaveDataManager.h"
#include "home/HomeView.h"
#include "platform/headless/ManualWallClock.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;

// Ads answer at once, so a video is loaded soon after they start (3 s after the boot).
void QuickAds(pellumo::app::HostOptions& o) { o.adDelaySeconds = 0; }

// A minute before midnight (UTC) of a day after the device's today: the online time differs
// from the device clock, so only it can be what the day follows.
int64_t MinuteBeforeMidnight() {
  const double device =
      std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  return (static_cast<int64_t>(device) / 86400 + 3) * 86400 - 60;
}

// The day's videos all watched, on the online time's day.
void UsedUpToday(Main& main) {
  UserData& user = main.userData;
  user.isQuestionForVideoAchieved = true;
  user.currentDelayRewardedVideo = 0;
  user.freeCoinUsedPerDay = main.gameConfig->adsConfig.watchVideoQuantityInOneDay;
  const CalendarDate today = main.timeManager.GetRealDateTime();
  user.rvCurrentYear = today.year;
  user.rvCurrentMonth = today.month;
  user.rvCurrentDay = today.day;
  main.SaveUserData();
}

bool ButtonShown(GameHarness& g) {
  return g.main().uiManager->Get<HomeView>()->GetNode().Find("VideoIcon")->ActiveSelf();
}

int SavedUsed() { return ADV::Save().GetData<UserData>("userData").value_or(UserData{}).freeCoinUsedPerDay; }

}  // namespace

TEST(FreeCoinsVideoDay, TheDaysCountStartsAgainWhenTheOnlineTimeGivesALaterDate) {
  GameHarness g(QuickAds);
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  const int perDay = main.gameConfig->adsConfig.watchVideoQuantityInOneDay;
  ASSERT_GT(perDay, 0);
  main.SetOnlineTime(MinuteBeforeMidnight());  // the time service's answer
  g.host->Wait(3.5);                           // a video loads
  UsedUpToday(main);
  main.uiManager->Get<HomeView>()->OnFreeCoinsVideoHandler();
  EXPECT_FALSE(ButtonShown(g));
  const int day = main.userData.rvCurrentDay;

  // Midnight passes while the player is on the home screen: the button comes back by itself.
  g.host->Wait(30);
  EXPECT_EQ(main.userData.freeCoinUsedPerDay, perDay);  // still the same day
  g.host->Wait(35);
  EXPECT_EQ(main.userData.freeCoinUsedPerDay, 0);
  EXPECT_NE(main.userData.rvCurrentDay, day);
  EXPECT_EQ(SavedUsed(), 0);
  EXPECT_TRUE(ButtonShown(g));

  // A day in the background: counted again at the resume, before any frame.
  UsedUpToday(main);
  g.host->Pause();
  g.host->WallClock()->Advance(86400);
  g.host->Resume();
  EXPECT_EQ(main.userData.freeCoinUsedPerDay, 0);
  EXPECT_EQ(SavedUsed(), 0);

  // A later date from a new answer of the time service counts at once too.
  UsedUpToday(main);
  main.SetOnlineTime(main.timeManager.GetRealTime() + 86400);
  EXPECT_EQ(main.userData.freeCoinUsedPerDay, 0);

  // An answer giving an earlier date gives nothing back.
  UsedUpToday(main);
  main.SetOnlineTime(main.timeManager.GetRealTime() - 2 * 86400);
  g.host->Wait(2);
  EXPECT_EQ(main.userData.freeCoinUsedPerDay, perDay);
}

TEST(FreeCoinsVideoDay, TheDeviceClockAloneStartsNoDayAndAStartOnALaterDayDoes) {
  GameHarness g(QuickAds);
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  const int perDay = main.gameConfig->adsConfig.watchVideoQuantityInOneDay;
  // No time service here: the device clock set two days on gives no videos back.
  UsedUpToday(main);
  g.host->WallClock()->Advance(2 * 86400);
  g.host->Wait(3);
  EXPECT_EQ(main.userData.freeCoinUsedPerDay, perDay);

  // The next start, a day later by the time service, begins a new video day.
  UsedUpToday(main);
  const int64_t tomorrow = main.timeManager.GetRealTime() + 86400;
  g.Restart([&](pellumo::app::HostOptions& o) {
    QuickAds(o);
    std::filesystem::create_directories(g.dir.File("no-server"));
    std::ofstream(g.dir.File("no-server/time")) << tomorrow;
  });
  ASSERT_TRUE(g.BootToGame());
  ASSERT_TRUE(g.main().timeManager.HasOnlineTime());
  EXPECT_EQ(g.main().userData.freeCoinUsedPerDay, 0);
  EXPECT_EQ(SavedUsed(), 0);
}
