#pragma once
#include <vector>

namespace platform {

// One input event, in canvas units (the frame loop maps screen pixels to the canvas).
struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, Back };
  Kind kind = Kind::PointerDown;
  float x = 0;
  float y = 0;
  int pointerId = 0;
};

class IInputEvents {
 public:
  virtual ~IInputEvents() = default;
  // The events that arrived since the last call, oldest first.
  virtual std::vector<InputEvent> Poll() = 0;
  // Whether several pointers are reported at once.
  virtual void SetMultiTouchEnabled(bool enabled) = 0;
  virtual bool MultiTouchEnabled() const = 0;
};

}  // namespace platform
