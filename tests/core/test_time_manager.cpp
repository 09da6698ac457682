// The clock on its own: a manual wall clock, a player record and no running game. The online
// time, once it arrives, runs on with the device clock; the time spent offline is handed over
// once, and the free-coins video cool-down takes it by the record's own rule.
#include <gtest/gtest.h>

#include <vector>

#include "core/TimeManager.h"
#include "data/UserData.h"
#include "platform/headless/ManualWallClock.h"

namespace {

constexpr int64_t kOnline = 1'800'000'000;  // 2027-01-15 08:00:00 UTC

struct Clock : ::testing::Test {
  platform::headless::ManualWallClock wall{1'700'000'000.25};
  UserData user;
  TimeManager time;
  std::vector<int64_t> handed;
  int ended = 0;

  void SetUp() override {
    time.Init(&wall, user);
    time.onOfflineSeconds = [this](int64_t seconds) {
      handed.push_back(seconds);
      if (user.UpdateRewardedVideo(static_cast<float>(seconds))) ++ended;
    };
  }
};

}  // namespace

TEST_F(Clock, TheOnlineTimeRunsOnWithTheDeviceClock) {
  EXPECT_EQ(time.GetRealTime(), 1'700'000'000);  // the device clock until the answer comes
  EXPECT_FALSE(time.HasOnlineTime());
  time.SetTime(kOnline);
  EXPECT_TRUE(time.HasOnlineTime());
  EXPECT_EQ(time.GetRealTime(), kOnline);
  wall.Advance(90.5);
  EXPECT_EQ(time.GetRealTime(), kOnline + 90);
  EXPECT_EQ(time.GetRealDateText(), "15-01-2027");
  EXPECT_TRUE(handed.empty());  // no offline time recorded: nothing to hand over
}

TEST_F(Clock, OfflineSecondsAreHandedOnceAndCreditTheCoolDown) {
  struct Case {
    const char* what;
    float delay;
    int64_t away;
    float after;
    int ended;
  } cases[] = {
      {"part of it", 3600, 1800, 1800, 0},
      {"all of it, exactly", 7200, 7200, 0, 1},
      {"more than all of it", 600, 86400, 0, 1},
      {"nothing left to credit", 0, 1800, 0, 0},
      {"the device clock was ahead", 3600, -600, 3600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handed.clear();
    ended = 0;
    user.currentDelayRewardedVideo = c.delay;
    user.offlineTime = static_cast<int>(kOnline - c.away);
    time.SetTime(kOnline);
    EXPECT_EQ(handed, std::vector<int64_t>{c.away});
    EXPECT_EQ(user.offlineTime, 0);
    EXPECT_EQ(user.currentDelayRewardedVideo, c.after);
    EXPECT_EQ(ended, c.ended);
    time.SetTime(kOnline + 60);  // the offline time is used up: the next answer hands nothing
    EXPECT_EQ(handed.size(), 1u);
  }
}
