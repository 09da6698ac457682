/*
 * Reads the system clock on each call and returns fractional seconds.
 */
#include "platform/desktop/SystemWallClock.h"

#include <chrono>

namespace platform::desktop {

double SystemWallClock::UnixSeconds() const {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace platform::desktop
