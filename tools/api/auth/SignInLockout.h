#pragma once
// Guessing sign-ins is slowed to nothing: after a number of failures for one key (an account, a
// device, an address) within a window, that key may not sign in for a while. The lock is lifted
// by time alone; a success forgets the failures before it.
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "BoundedTable.h"
#include "Clock.h"
#include "RateLimiter.h"

namespace pellumo::api {

struct LockoutLimits {
  int maxFailures = 5;  // this many within the window locks
  int64_t windowSeconds = 900;
  int64_t lockSeconds = 900;  // how long a lock lasts
  size_t maxKeys = 100000;    // keys kept; past it the least recently used goes
};

class SignInLockout {
 public:
  // `clock` must outlive this; std::invalid_argument when a limit is not positive.
  SignInLockout(const Clock& clock, LockoutLimits limits);

  // Refused, with the seconds left, while the key is locked. Thread-safe, as are the others.
  RateDecision Check(std::string_view key);
  // A failed attempt; the one that makes `maxFailures` within the window starts the lock.
  // Failures while locked are not counted (they were refused before being tried).
  void RecordFailure(std::string_view key);
  // Forgets the key's failures; an active lock stays until its time is up.
  void RecordSuccess(std::string_view key);
  size_t Size() const;

 private:
  struct Entry {
    std::vector<int64_t> failuresMs;  // within the window, oldest first; never more than maxFailures
    int64_t lockedUntilMs = 0;
  };
  const Clock& clock_;
  LockoutLimits limits_;
  mutable std::mutex mutex_;
  BoundedTable<Entry> entries_;
};

}  // namespace pellumo::api
