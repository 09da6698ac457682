/*
 * Keeps, for each key, the times of its recent failures and the moment its lock ends. Callers ask
 * Check before trying a sign-in, then report the outcome with RecordFailure or RecordSuccess. All
 * of them work on one table under one mutex.
 */
#include "SignInLockout.h"

#include <algorithm>
#include <stdexcept>

namespace pellumo::api {

SignInLockout::SignInLockout(const Clock& clock, LockoutLimits limits)
    : clock_(clock), limits_(limits), entries_(limits.maxKeys) {
  if (limits_.maxFailures <= 0 || limits_.windowSeconds <= 0 || limits_.lockSeconds <= 0 || limits_.maxKeys == 0)
    throw std::invalid_argument("a sign-in lockout's limits must be positive");
}

RateDecision SignInLockout::Check(std::string_view key) {
  const int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  Entry& entry = entries_.Touch(key, Entry{});
  if (entry.lockedUntilMs > now) {
    const int64_t leftMs = entry.lockedUntilMs - now;
    // Rounded up, so 1 ms left gives 1 s and 1001 ms gives 2; rounding down could answer 0 while
    // the key is still locked.
    return {false, (leftMs + 999) / 1000};
  }
  return {true, 0};
}

void SignInLockout::RecordFailure(std::string_view key) {
  const int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  Entry& entry = entries_.Touch(key, Entry{});
  if (entry.lockedUntilMs > now) return;
  const int64_t windowStart = now - limits_.windowSeconds * 1000;
  // A failure exactly windowSeconds old is dropped: with 900 s, one at 0 ms no longer counts at
  // 900000 ms.
  std::erase_if(entry.failuresMs, [windowStart](int64_t at) { return at <= windowStart; });
  entry.failuresMs.push_back(now);
  if (entry.failuresMs.size() >= static_cast<size_t>(limits_.maxFailures)) {
    entry.lockedUntilMs = now + limits_.lockSeconds * 1000;
    entry.failuresMs.clear();  // once lifted, the count starts again
  }
}

void SignInLockout::RecordSuccess(std::string_view key) {
  const int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  // A lock stands until its time is up, whatever is reported meanwhile.
  if (entries_.Touch(key, Entry{}).lockedUntilMs > now) return;
  entries_.Erase(key);
}

size_t SignInLockout::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.Size();
}

}  // namespace pellumo::api
