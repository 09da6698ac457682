#pragma once
// The desktop frame clock: real time from std::chrono::steady_clock. BeginFrame sleeps to hold
// the target frame rate, and a frame longer than the cap (a stall, a breakpoint, a window drag)
// is reported as the cap, so animations and waits step on instead of jumping.
#include <chrono>
#include <functional>

#include "platform/FrameClock.h"

namespace platform::desktop {

class SteadyClock final : public IFrameClock {
 public:
  // fps <= 0 runs unthrottled.
  explicit SteadyClock(int targetFps = 60, float maxFrameSeconds = 0.1f);

  float FrameDuration() const override { return frameDuration_; }
  double SecondsSinceStartup() const override { return sinceStartup_; }
  int TargetFrameRate() const override { return targetFps_; }
  void SetTargetFrameRate(int fps) override { targetFps_ = fps; }
  float BeginFrame() override;
  // How BeginFrame waits for the next frame: `wait(seconds)` may return early, true to start the
  // frame at once (an event came), false to sleep the rest. Unset: it sleeps.
  void SetWait(std::function<bool(double seconds)> wait) { wait_ = std::move(wait); }
  // While calm, frames come at most `calmFps` a second (below the target rate); the frame's dt
  // is still the real time since the last one, so animations keep their pace.
  void SetCalm(bool calm, int calmFps) {
    calm_ = calm;
    calmFps_ = calmFps;
  }
  bool Calm() const { return calm_; }
  // The rate BeginFrame keeps now.
  int EffectiveFrameRate() const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  Clock::time_point frameStart_;
  int targetFps_;
  float maxFrame_;
  std::function<bool(double)> wait_;
  bool calm_ = false;
  int calmFps_ = 0;
  float frameDuration_ = 0;
  double sinceStartup_ = 0;
};

}  // namespace platform::desktop
