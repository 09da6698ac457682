#pragma once
// A wall clock that shows a fixed date until told otherwise, so runs that depend on the date
// (daily rewards, "come back tomorrow") are repeatable.
#include "platform/WallClock.h"

namespace platform::headless {

class ManualWallClock final : public IWallClock {
 public:
  // The default is 2023-11-14 22:13:20 UTC: a fixed, unremarkable date.
  explicit ManualWallClock(double unixSeconds = 1700000000.0) : now_(unixSeconds) {}
  double UnixSeconds() const override { return now_; }

  void Set(double unixSeconds) { now_ = unixSeconds; }
  // Negative moves back, as a player turning the device clock back does.
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_;
};

}  // namespace platform::headless
