#pragma once
// The desktop wall clock: std::chrono::system_clock, which counts from the Unix epoch in UTC.
#include "platform/WallClock.h"

namespace platform::desktop {

class SystemWallClock final : public IWallClock {
 public:
  double UnixSeconds() const override;
};

}  // namespace platform::desktop
