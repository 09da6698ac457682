#pragma once
// How often a client may ask: a token bucket per key (a client address, a player). Each request
// takes a token; tokens come back at a steady rate up to the bucket's size, so a client may burst
// up to the size and then keep to the rate. A refusal says when to try again (a 429's Retry-After).
#include <cstdint>
#include <mutex>
#include <string_view>

#include "BoundedTable.h"
#include "Clock.h"

namespace pellumo::api {

struct BucketLimits {
  double capacity = 100;        // the burst
  double refillPerSecond = 20;  // the rate kept up after it
  size_t maxKeys = 100000;      // buckets kept; past it the least recently used goes

  static BucketLimits PerAddress() { return {100, 20, 100000}; }
  static BucketLimits PerPlayer() { return {60, 10, 100000}; }
  static BucketLimits SignInPerAddress() { return {10, 0.2, 100000}; }  // one sign-in per 5 s kept up
};

struct RateDecision {
  bool allowed = true;
  int64_t retryAfterSeconds = 0;  // whole seconds, at least 1 when refused
};

class RateLimiter {
 public:
  // `clock` must outlive this; std::invalid_argument when a limit is not positive.
  RateLimiter(const Clock& clock, BucketLimits limits);

  // Takes `cost` tokens from the key's bucket when it holds them; otherwise nothing is taken.
  // Thread-safe.
  RateDecision Take(std::string_view key, double cost = 1);
  size_t Size() const;

 private:
  struct Bucket {
    double tokens = 0;
    int64_t updatedMs = 0;
  };
  const Clock& clock_;
  BucketLimits limits_;
  mutable std::mutex mutex_;
  BoundedTable<Bucket> buckets_;
};

}  // namespace pellumo::api
