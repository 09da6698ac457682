#pragma once
// Input that tests and the driver feed by hand: queued events are handed out at the next poll.
#include "platform/InputEvents.h"

namespace platform::headless {

class ScriptedInput final : public IInputEvents {
 public:
  std::vector<InputEvent> Poll() override {
    std::vector<InputEvent> out;
    out.swap(queue_);
    return out;
  }
  void SetMultiTouchEnabled(bool enabled) override { multiTouch_ = enabled; }
  bool MultiTouchEnabled() const override { return multiTouch_; }

  void Push(InputEvent e) { queue_.push_back(e); }
  void PushBack() { queue_.push_back({InputEvent::Kind::Back}); }
  // A key of a physical keyboard: 'A'-'Z', '0'-'9' or InputEvent::kBackspace.
  void PushKey(int key) {
    InputEvent e{InputEvent::Kind::Key};
    e.key = key;
    queue_.push_back(e);
  }
  // A tap: pointer down and up at the same point.
  void PushTap(float x, float y) {
    queue_.push_back({InputEvent::Kind::PointerDown, x, y});
    queue_.push_back({InputEvent::Kind::PointerUp, x, y});
  }

 private:
  std::vector<InputEvent> queue_;
  bool multiTouch_ = true;
};

}  // namespace platform::headless
