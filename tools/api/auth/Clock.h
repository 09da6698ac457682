#pragma once
// The time the server's checks are made against, handed in so that tests can move it by hand.
#include <atomic>
#include <cstdint>

namespace pellumo::api {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() const = 0;  // milliseconds since the Unix epoch
  int64_t NowSeconds() const;         // rounded down
};

class SystemClock final : public Clock {
 public:
  int64_t NowMs() const override;
};

// Stands still until moved; safe to read from other threads while a test moves it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMs = 0) : now_(startMs) {}
  int64_t NowMs() const override { return now_.load(); }
  void SetMs(int64_t ms) { now_.store(ms); }
  void AdvanceMs(int64_t ms) { now_.fetch_add(ms); }
  void AdvanceSeconds(int64_t seconds) { now_.fetch_add(seconds * 1000); }

 private:
  std::atomic<int64_t> now_;
};

}  // namespace pellumo::api
