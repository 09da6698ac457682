/*
 * Adds a fixed step to a running time for each frame, and can skip ahead between frames without
 * changing the frame duration.
 */
#include "platform/headless/ManualClock.h"

#include <cmath>

namespace platform::headless {

// A step of zero or less becomes 1/60. The target rate is derived from step_, which must therefore
// stay declared first: 0.02 gives 50.
ManualClock::ManualClock(float step)
    : step_(step > 0 ? step : 1.0f / 60.0f), targetFps_(static_cast<int>(std::lround(1.0 / step_))) {}

float ManualClock::BeginFrame() {
  now_ += step_;
  frameDuration_ = step_;
  return step_;
}

void ManualClock::Advance(double seconds) {
  // Zero and negative amounts are ignored, so time never runs backwards here.
  if (seconds > 0) now_ += seconds;
}

}  // namespace platform::headless
