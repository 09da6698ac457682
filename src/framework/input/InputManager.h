#pragma once
// The interface's input: pointer events routed to buttons and scroll views, the touch switch,
// and the back key and the typed keys of the current frame, which the topmost view takes.
#include <functional>
#include <vector>

#include "framework/input/InputRouter.h"
#include "platform/InputEvents.h"

namespace ADVFramework {

class InputManager {
 public:
  void Init(platform::IInputEvents* source) {
    source_ = source;
    if (source_) source_->SetMultiTouchEnabled(false);
  }
  // Polls the source and routes this frame's events; a back key is kept for the views.
  void BeginFrame(Node& root) {
    backPressed_ = false;
    typedKeys_.clear();
    if (!source_) return;
    Route(source_->Poll(), root);
  }
  // Routes events given directly (the QA driver's taps and back key).
  void Route(const std::vector<platform::InputEvent>& events, Node& root) {
    for (const auto& e : events) {
      if (interceptor_ && interceptor_(e)) continue;
      if (e.kind == platform::InputEvent::Kind::Back) backPressed_ = true;
      else if (e.kind == platform::InputEvent::Kind::Key) typedKeys_.push_back(e.key);
      else router_.Dispatch(e, root);
    }
  }
  // The back key went down this frame and no view has taken it yet.
  bool BackPressed() const { return backPressed_; }
  void PressBack() { backPressed_ = true; }
  void ConsumeBack() { backPressed_ = false; }
  // The physical keyboard's keys that went down this frame, oldest first, until a view takes
  // them ('A'-'Z', '0'-'9', InputEvent::kBackspace).
  const std::vector<int>& TypedKeys() const { return typedKeys_; }
  void ConsumeTypedKeys() { typedKeys_.clear(); }

  InputRouter& Router() { return router_; }

  // Something drawn above the whole interface (a test ad's overlay) sees each event first;
  // an event it answers true for never reaches the interface. The interface's touch switch
  // does not apply to it. Empty: none.
  void SetInterceptor(std::function<bool(const platform::InputEvent&)> interceptor) {
    interceptor_ = std::move(interceptor);
  }

 private:
  std::function<bool(const platform::InputEvent&)> interceptor_;
  platform::IInputEvents* source_ = nullptr;
  InputRouter router_;
  bool backPressed_ = false;
  std::vector<int> typedKeys_;
};

}  // namespace ADVFramework
