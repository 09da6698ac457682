#pragma once
// The frame clock: how long the last frame took and how long the app has run.
// Game code never reads a system clock; it asks this.

namespace platform {

class IFrameClock {
 public:
  virtual ~IFrameClock() = default;
  // Seconds the last frame took (the step the frame loop advances by).
  virtual float FrameDuration() const = 0;
  // Seconds since the app started, as of the current frame.
  virtual double SecondsSinceStartup() const = 0;
  // Frames per second the loop aims at.
  virtual int TargetFrameRate() const = 0;
  virtual void SetTargetFrameRate(int fps) = 0;
  // Moves the clock to the next frame and returns its duration.
  virtual float BeginFrame() = 0;
};

}  // namespace platform
