#pragma once
// Real (UTC) calendar time, for what must be measured across runs and while the app is closed:
// daily rewards, notification times, cool-downs. Game code never reads the system clock; it
// asks this, so tests and bots can move the date by hand.

namespace platform {

class IWallClock {
 public:
  virtual ~IWallClock() = default;
  // Seconds since 1970-01-01 00:00 UTC, with the fraction.
  virtual double UnixSeconds() const = 0;
};

}  // namespace platform
