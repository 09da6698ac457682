#pragma once
// Turns raw pointer and back events into button clicks, scrolling and back handling.
//
// - A tap is a press and release of the same pointer that stayed within the tap slop; it
//   clicks the button that is under the pointer both at the press and at the release.
// - What is under the pointer is the topmost raycast target there: the node drawn last
//   (later siblings over earlier ones, children over their parent) that is active, holds a
//   Button, a ScrollView or an Image with raycastTarget, and is not inside a canvas group
//   that lets raycasts through nor outside the viewport of a scroll view above it. The tap
//   goes to the nearest Button at or above that target, if it is interactable; otherwise the
//   target swallows it.
// - Moving beyond the slop cancels the tap; if the press was inside a scroll view, the drag
//   scrolls the innermost one that moves on the drag's main axis.
// - Back goes to the most recently pushed back handler only.
// - While touch is disabled every event is dropped, back included, and a gesture in progress
//   is cancelled.
// Only the first pointer down is tracked; other pointers are ignored until it is released.
#include <functional>
#include <optional>
#include <vector>

#include "framework/scene/Geometry.h"
#include "platform/InputEvents.h"

namespace ADVFramework {

class Button;
class Node;
class ScrollView;

class InputRouter {
 public:
  void Dispatch(const platform::InputEvent& event, Node& root);
  // A frame's events; call it every frame, even with none, so a gesture cut short by
  // disabling touch is cleaned up.
  void Dispatch(const std::vector<platform::InputEvent>& events, Node& root);

  // Turning touch off cancels the gesture in progress (its pressed button is released at the
  // next Dispatch).
  void SetTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
  bool TouchEnabled() const { return touchEnabled_; }

  // How far (in canvas units) a pointer may move and still make a tap.
  void SetTapSlop(float slop) { slop_ = slop; }
  float TapSlop() const { return slop_; }

  // The owner's handler moves to the top if it was already pushed.
  void PushBackHandler(const void* owner, std::function<bool()> handler);
  void RemoveBackHandler(const void* owner);
  size_t BackHandlerCount() const { return backHandlers_.size(); }
  // Runs the topmost handler; returns its answer (false when there is none or touch is off).
  bool HandleBack();

  // The topmost raycast target under `point` (nullptr when nothing is there).
  static Node* RaycastTarget(Node& root, Vec2 point);
  // The button a tap at `point` would click: interactable, under the pointer, not covered.
  static Button* HitTest(Node& root, Vec2 point);
  // Clicks the node's button (its own, or the nearest above it) as a tap would, when the
  // button is interactable and takes raycasts and touch is enabled. Does not check
  // whether something covers it. Returns whether it clicked.
  bool TapNode(Node& node);

 private:
  struct Gesture {
    int pointerId = 0;
    Vec2 start{};
    Vec2 last{};
    // These may be destroyed while the pointer is down: they are only used once found in the
    // tree again.
    Button* pressed = nullptr;
    ScrollView* scrolling = nullptr;
    bool dragging = false;
  };

  void OnDown(const platform::InputEvent& e, Node& root);
  void OnMove(const platform::InputEvent& e, Node& root);
  void OnUp(const platform::InputEvent& e, Node& root);
  void EndGesture(Node& root);
  static ScrollView* PickScrollView(Node& root, Vec2 start, Vec2 drag);

  bool touchEnabled_ = true;
  float slop_ = 10;
  std::optional<Gesture> gesture_;
  std::vector<std::pair<const void*, std::function<bool()>>> backHandlers_;
};

}  // namespace ADVFramework
