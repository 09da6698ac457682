#pragma once
// A clock that moves only when told: every frame lasts the same fixed step, so headless runs
// and tests are repeatable.
#include "platform/FrameClock.h"

namespace platform::headless {

class ManualClock final : public IFrameClock {
 public:
  explicit ManualClock(float step = 1.0f / 60.0f);

  float FrameDuration() const override { return frameDuration_; }
  double SecondsSinceStartup() const override { return now_; }
  // Recorded only: the step stays the one given at construction.
  int TargetFrameRate() const override { return targetFps_; }
  void SetTargetFrameRate(int fps) override { targetFps_ = fps; }
  // Moves one step on.
  float BeginFrame() override;

  // Moves time on without a frame (the app sat in the background, say).
  void Advance(double seconds);
  float Step() const { return step_; }

 private:
  float step_;
  float frameDuration_ = 0;
  double now_ = 0;
  int targetFps_;
};

}  // namespace platform::headless
