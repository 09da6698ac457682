#pragma once
// Where the game is in simulated time: the frame loop moves it, frame tasks read it.
// Main thread only. Between two frames the context still describes the last one, so a task that
// starts or waits there continues in the next frame like one that waited during it.
#include <cstdint>

namespace ADVFramework {

struct FrameContext {
  uint64_t frame = 0;       // frames begun so far
  double time = 0;          // simulated seconds: the sum of the frames' durations
  float dt = 0;             // the current frame's duration
  bool endOfFrame = false;  // the current frame's end-of-frame tasks have begun

  void BeginFrame(float duration) {
    ++frame;
    time += duration;
    dt = duration;
    endOfFrame = false;
  }
  void BeginEndOfFrame() { endOfFrame = true; }

  // The one context the frame loop drives.
  static FrameContext& Current();
};

}  // namespace ADVFramework
