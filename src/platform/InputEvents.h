#pragma once
#include <vector>

namespace platform {

// One input event, in canvas units (the frame loop maps screen pixels to the canvas).
// Key: a key of a physical keyboard went down; `key` is an upper-case letter 'A'-'Z', a digit
// '0'-'9' or kBackspace (other keys are not reported).
struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, Back, Key };
  static constexpr int kBackspace = 8;
  Kind kind = Kind::PointerDown;
  float x = 0;
  float y = 0;
  int pointerId = 0;
  int key = 0;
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
