/*
 * Paces frames by waiting out what is left of the last frame's time, then measures the new frame
 * from the start of the last one.
 */
#include "platform/desktop/SteadyClock.h"

#include <algorithm>
#include <thread>

namespace platform::desktop {

SteadyClock::SteadyClock(int targetFps, float maxFrameSeconds)
    : start_(Clock::now()), frameStart_(start_), targetFps_(targetFps), maxFrame_(maxFrameSeconds) {}

int SteadyClock::EffectiveFrameRate() const {
  // Calm can only lower a set rate: a target of 60 with calm 10 gives 10, and so does an
  // unthrottled target of 0.
  if (!calm_ || calmFps_ <= 0) return targetFps_;
  return targetFps_ > 0 ? std::min(targetFps_, calmFps_) : calmFps_;
}

float SteadyClock::BeginFrame() {
  Clock::time_point now = Clock::now();
  if (const int fps = EffectiveFrameRate(); fps > 0) {
    auto deadline = frameStart_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    if (now < deadline) {
      if (!wait_ || !wait_(std::chrono::duration<double>(deadline - now).count()))
        std::this_thread::sleep_until(deadline);
      now = Clock::now();
    }
  }
  float elapsed = std::chrono::duration<float>(now - frameStart_).count();
  frameStart_ = now;
  frameDuration_ = std::min(elapsed, maxFrame_);
  sinceStartup_ = std::chrono::duration<double>(now - start_).count();
  return frameDuration_;
}

}  // namespace platform::desktop
