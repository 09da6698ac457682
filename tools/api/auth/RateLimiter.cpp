#include "RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pellumo::api {

RateLimiter::RateLimiter(const Clock& clock, BucketLimits limits)
    : clock_(clock), limits_(limits), buckets_(limits.maxKeys) {
  if (!(limits_.capacity > 0) || !(limits_.refillPerSecond > 0) || limits_.maxKeys == 0)
    throw std::invalid_argument("a rate limit's size, rate and key count must be positive");
}

RateDecision RateLimiter::Take(std::string_view key, double cost) {
  const int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  Bucket& bucket = buckets_.Touch(key, Bucket{limits_.capacity, now});
  // A clock stepped back refills nothing (and never drains a bucket).
  const int64_t elapsedMs = std::max<int64_t>(0, now - bucket.updatedMs);
  bucket.tokens = std::min(limits_.capacity, bucket.tokens + elapsedMs * limits_.refillPerSecond / 1000.0);
  bucket.updatedMs = std::max(bucket.updatedMs, now);
  if (bucket.tokens >= cost) {
    bucket.tokens -= cost;
    return {true, 0};
  }
  // A request dearer than the whole bucket is never let through; it is told to wait a full refill.
  const double missing = std::min(cost, limits_.capacity) - bucket.tokens;
  const auto wait = static_cast<int64_t>(std::ceil(missing / limits_.refillPerSecond));
  return {false, std::max<int64_t>(1, wait)};
}

size_t RateLimiter::Size() const {
  std::lock_guard lock(mutex_);
  return buckets_.Size();
}

}  // namespace pellumo::api
