// The request limits and the sign-in lockout on a clock moved by hand: a bucket's burst, its
// refill and the Retry-After it answers; many keys in a bounded table; the lock after repeated
// failures within a window, and its release.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "RateLimiter.h"
#include "SignInLockout.h"

namespace {

using pellumo::api::BucketLimits;
using pellumo::api::LockoutLimits;
using pellumo::api::ManualClock;
using pellumo::api::RateLimiter;
using pellumo::api::SignInLockout;

TEST(RateLimiterTest, ABurstThenTheRateWithRetryAfterInWholeSeconds) {
  ManualClock clock(1'000'000);
  RateLimiter limiter(clock, BucketLimits{10, 2, 100});  // 10 at once, then 2 a second
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(limiter.Take("a").allowed) << i;
  // Each step from the drained bucket: time moved on (ms), the cost asked, the answer.
  struct Step {
    int64_t advanceMs;
    double cost;
    bool allowed;
    int64_t retryAfter;
  };
  const std::vector<Step> steps = {
      {0, 1, false, 1},     // half a second's wait rounds up to a whole one
      {0, 5, false, 3},     // 5 tokens at 2 a second: 2.5 s, said as 3
      {250, 1, false, 1},   // half a token
      {250, 1, true, 0},    // exactly one
      {1000, 3, false, 1},  // 2 of 3
      {500, 3, true, 0},
      {0, 11, false, 5},  // dearer than the whole bucket: told to wait a full refill, never let through
      {60'000, 11, false, 1},
      {0, 10, true, 0},  // a long wait refills to the bucket's size and no further
      {0, 1, false, 1},
  };
  int index = 0;
  for (const Step& s : steps) {
    clock.AdvanceMs(s.advanceMs);
    const auto decision = limiter.Take("a", s.cost);
    EXPECT_EQ(decision.allowed, s.allowed) << "step " << index;
    EXPECT_EQ(decision.retryAfterSeconds, s.retryAfter) << "step " << index;
    ++index;
  }
}

TEST(RateLimiterTest, KeysHaveTheirOwnBucketsAndTheSlowestRateSaysItsWait) {
  ManualClock clock(0);
  RateLimiter signIns(clock, BucketLimits::SignInPerAddress());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(signIns.Take("10.0.0.1").allowed);
  const auto refused = signIns.Take("10.0.0.1");
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.retryAfterSeconds, 5);
  EXPECT_TRUE(signIns.Take("10.0.0.2").allowed);
  clock.AdvanceSeconds(5);
  EXPECT_TRUE(signIns.Take("10.0.0.1").allowed);
  EXPECT_FALSE(signIns.Take("10.0.0.1").allowed);
}

TEST(RateLimiterTest, AClockSteppedBackRefillsNothing) {
  ManualClock clock(100'000);
  RateLimiter limiter(clock, BucketLimits{2, 1, 10});
  ASSERT_TRUE(limiter.Take("a").allowed);
  ASSERT_TRUE(limiter.Take("a").allowed);
  clock.SetMs(50'000);
  EXPECT_FALSE(limiter.Take("a").allowed);
  clock.SetMs(100'500);  // back where it was, and half a second on: still half a token short
  EXPECT_FALSE(limiter.Take("a").allowed);
  clock.SetMs(101'000);
  EXPECT_TRUE(limiter.Take("a").allowed);
}

TEST(RateLimiterTest, PastItsCapTheLeastRecentlyUsedBucketGoes) {
  ManualClock clock(0);
  RateLimiter limiter(clock, BucketLimits{1, 0.001, 3});
  ASSERT_TRUE(limiter.Take("a").allowed);
  ASSERT_TRUE(limiter.Take("b").allowed);
  ASSERT_TRUE(limiter.Take("c").allowed);
  EXPECT_FALSE(limiter.Take("a").allowed);  // a is now the most recent
  ASSERT_TRUE(limiter.Take("d").allowed);   // b, the oldest, goes
  EXPECT_EQ(limiter.Size(), 3u);
  EXPECT_FALSE(limiter.Take("a").allowed);
  EXPECT_FALSE(limiter.Take("c").allowed);
  EXPECT_TRUE(limiter.Take("b").allowed);  // forgotten, so full again
  for (int i = 0; i < 1000; ++i) limiter.Take("flood-" + std::to_string(i));
  EXPECT_EQ(limiter.Size(), 3u);
}

TEST(RateLimiterTest, ThreadsSharingABucketTakeNoMoreThanItHolds) {
  ManualClock clock(0);
  RateLimiter limiter(clock, BucketLimits{500, 0.001, 10});
  std::atomic<int> allowed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (limiter.Take("shared").allowed) allowed.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(allowed.load(), 500);
}

TEST(RateLimiterTest, LimitsThatAreNotPositiveAreRefused) {
  ManualClock clock(0);
  EXPECT_THROW(RateLimiter(clock, BucketLimits{0, 1, 1}), std::invalid_argument);
  EXPECT_THROW(RateLimiter(clock, BucketLimits{1, 0, 1}), std::invalid_argument);
  EXPECT_THROW(RateLimiter(clock, BucketLimits{1, 1, 0}), std::invalid_argument);
  EXPECT_THROW(SignInLockout(clock, LockoutLimits{0, 1, 1, 1}), std::invalid_argument);
  EXPECT_THROW(SignInLockout(clock, LockoutLimits{1, 1, 0, 1}), std::invalid_argument);
}

class SignInLockoutTest : public ::testing::Test {
 protected:
  ManualClock clock{10'000'000};
  SignInLockout lockout{clock, LockoutLimits{3, 60, 120, 100}};  // 3 failures in a minute: 2 minutes out

  void Fail(const std::string& key, int times) {
    for (int i = 0; i < times; ++i) lockout.RecordFailure(key);
  }
};

TEST_F(SignInLockoutTest, TheFailureThatReachesTheCountLocksUntilTheDelayHasPassed) {
  Fail("device-1", 2);
  EXPECT_TRUE(lockout.Check("device-1").allowed);
  Fail("device-1", 1);
  auto locked = lockout.Check("device-1");
  EXPECT_FALSE(locked.allowed);
  EXPECT_EQ(locked.retryAfterSeconds, 120);
  EXPECT_TRUE(lockout.Check("device-2").allowed);

  clock.AdvanceMs(119'500);
  locked = lockout.Check("device-1");
  EXPECT_FALSE(locked.allowed);
  EXPECT_EQ(locked.retryAfterSeconds, 1);
  Fail("device-1", 5);                // refused attempts neither count nor extend the lock
  lockout.RecordSuccess("device-1");  // nor does a success reported while locked lift it
  EXPECT_FALSE(lockout.Check("device-1").allowed);
  clock.AdvanceMs(500);
  EXPECT_TRUE(lockout.Check("device-1").allowed);
  // Lifted with a clean count: it takes three new failures to lock again.
  Fail("device-1", 2);
  EXPECT_TRUE(lockout.Check("device-1").allowed);
  Fail("device-1", 1);
  EXPECT_FALSE(lockout.Check("device-1").allowed);
}

TEST_F(SignInLockoutTest, OnlyFailuresWithinTheWindowCountAndASuccessForgetsThem) {
  struct Case {
    const char* name;
    std::vector<int64_t> failuresAtSeconds;  // after the start; a negative number: a success then
    bool lockedAtEnd;
  };
  const std::vector<Case> cases = {
      {"three in the window", {0, 30, 59}, true},         {"the first fell out of the window", {0, 30, 60}, false},
      {"the window slides", {0, 30, 60, 61}, true},       {"spread out", {0, 61, 122, 183}, false},
      {"a success between", {0, 10, -20, 30, 40}, false}, {"a success, then three", {0, -5, 10, 20, 30}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string key = "account-" + std::to_string(n++);
    const int64_t start = clock.NowMs();
    for (int64_t at : c.failuresAtSeconds) {
      clock.SetMs(start + (at < 0 ? -at : at) * 1000);
      if (at < 0) {
        lockout.RecordSuccess(key);
      } else {
        lockout.RecordFailure(key);
      }
    }
    EXPECT_EQ(!lockout.Check(key).allowed, c.lockedAtEnd) << c.name;
    clock.SetMs(start + 10'000'000);  // every case starts unlocked and on a fresh window
  }
}

TEST_F(SignInLockoutTest, PastItsCapTheLeastRecentlyUsedKeyGoes) {
  for (int i = 0; i < 1000; ++i) lockout.RecordFailure("flood-" + std::to_string(i));
  EXPECT_EQ(lockout.Size(), 100u);
  lockout.RecordSuccess("flood-999");
  EXPECT_EQ(lockout.Size(), 99u);
}

}  // namespace
