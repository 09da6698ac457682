/*
 * Turns pointer events into button clicks and scrolling over a node tree, one gesture at a time. A
 * press records the pointer and the button under it; moving beyond the slop distance makes it a
 * drag, which gives up the button and picks a scroll view; a release clicks only if the gesture
 * was still a tap. Buttons and scroll views are kept as raw pointers between events, so they are
 * looked up in the tree again before further use.
 */
#include "framework/input/InputRouter.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"

namespace ADVFramework {

namespace {

using Kind = platform::InputEvent::Kind;

template <class B>
B* LiveBehaviour(const Node& n) {
  for (auto& b : n.Behaviours())
    if (auto* p = dynamic_cast<B*>(b.get()); p && p->IsActiveAndEnabled()) return p;
  return nullptr;
}

// One enabled group with blocksRaycasts off hides its node and everything below it, because
// Raycast stops before visiting the children.
bool LetsRaycastsThrough(const Node& n) {
  for (auto& b : n.Behaviours())
    if (auto* g = dynamic_cast<const CanvasGroup*>(b.get()); g && g->Enabled() && !g->blocksRaycasts) return true;
  return false;
}

bool IsRaycastTarget(const Node& n) {
  if (LiveBehaviour<Button>(n) || LiveBehaviour<ScrollView>(n)) return true;
  auto* img = LiveBehaviour<Image>(n);
  return img && img->raycastTarget;
}

// Depth first, last child first: a later sibling wins over an earlier one, and a child over its
// parent. Children are tried even outside their parent's rectangle, except under a live scroll
// view.
Node* Raycast(Node& n, Vec2 p) {
  if (!n.ActiveInHierarchy() || n.PendingDestroy() || LetsRaycastsThrough(n)) return nullptr;
  Rect r = n.WorldRect();
  if (LiveBehaviour<ScrollView>(n) && !r.Contains(p)) return nullptr;  // clipped by the viewport
  for (size_t i = n.ChildCount(); i-- > 0;)
    if (Node* hit = Raycast(*n.Child(i), p)) return hit;
  return IsRaycastTarget(n) && r.Contains(p) ? &n : nullptr;
}

// The nearest live behaviour of type B at `from` or above it, not above `root`.
template <class B>
B* NearestAbove(Node* from, const Node& root) {
  for (Node* n = from; n; n = n == &root ? nullptr : n->Parent())
    if (B* b = LiveBehaviour<B>(*n)) return b;
  return nullptr;
}

// Compares addresses without dereferencing `b`, so it can be asked about a behaviour that may
// already be destroyed.
bool InTree(const Node& n, const Behaviour* b) {
  for (auto& own : n.Behaviours())
    if (own.get() == b) return true;
  for (auto& c : n.Children())
    if (InTree(*c, b)) return true;
  return false;
}

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void InputRouter::Dispatch(const std::vector<platform::InputEvent>& events, Node& root) {
  // Needed for an empty list too: otherwise a button would stay pressed after touch is switched
  // off until another event came.
  if (!touchEnabled_ && gesture_) EndGesture(root);
  for (auto& e : events) Dispatch(e, root);
}

void InputRouter::Dispatch(const platform::InputEvent& e, Node& root) {
  if (!touchEnabled_) {
    if (gesture_) EndGesture(root);
    return;
  }
  switch (e.kind) {
    case Kind::PointerDown:
      OnDown(e, root);
      break;
    case Kind::PointerMove:
      OnMove(e, root);
      break;
    case Kind::PointerUp:
      OnUp(e, root);
      break;
    case Kind::Back:
      HandleBack();
      break;
    case Kind::Key:
      break;  // typing is the views' (InputManager keeps the frame's keys)
  }
}

void InputRouter::OnDown(const platform::InputEvent& e, Node& root) {
  if (gesture_ && gesture_->pointerId != e.pointerId) return;  // a second finger
  if (gesture_) EndGesture(root);                              // the same pointer again: its release was lost
  Vec2 p{e.x, e.y};
  gesture_ = Gesture{e.pointerId, p, p};
  gesture_->pressed = HitTest(root, p);
  if (gesture_->pressed) gesture_->pressed->SetPressed(true);
}

void InputRouter::OnMove(const platform::InputEvent& e, Node& root) {
  if (!gesture_ || gesture_->pointerId != e.pointerId) return;
  Gesture& g = *gesture_;
  Vec2 p{e.x, e.y};
  // With a slop of 10, a move from (0, 0) to (6, 8) is exactly 10 and still a tap; (6, 9) starts a
  // drag. Coming back does not make it a tap again.
  if (!g.dragging && Distance(p, g.start) > slop_) {
    g.dragging = true;
    if (g.pressed && InTree(root, g.pressed)) g.pressed->SetPressed(false);
    g.pressed = nullptr;
    g.scrolling = PickScrollView(root, g.start, p - g.start);
    if (g.scrolling) g.scrolling->SetDragging(true);
  }
  // The content follows the finger from where it went down.
  if (g.scrolling) {
    if (InTree(root, g.scrolling)) g.scrolling->ScrollBy(p - g.last);
    else g.scrolling = nullptr;
  }
  g.last = p;
}

void InputRouter::OnUp(const platform::InputEvent& e, Node& root) {
  if (!gesture_ || gesture_->pointerId != e.pointerId) return;
  Vec2 p{e.x, e.y};
  Button* pressed = gesture_->pressed;
  // The distance is measured again because the release may land beyond the slop with no move event
  // before it. This has to be read before EndGesture clears the gesture.
  bool tap = !gesture_->dragging && Distance(p, gesture_->start) <= slop_;
  EndGesture(root);
  // The same button at the release: found again, so it is still alive.
  if (tap && pressed && HitTest(root, p) == pressed) pressed->Click();
}

void InputRouter::EndGesture(Node& root) {
  if (gesture_ && gesture_->pressed && InTree(root, gesture_->pressed)) gesture_->pressed->SetPressed(false);
  if (gesture_ && gesture_->scrolling && InTree(root, gesture_->scrolling)) gesture_->scrolling->SetDragging(false);
  gesture_.reset();
}

// Climbs from what was hit at the start point and takes the first scroll view that scrolls along
// the drag's main axis. A drag of (12, 5) is sideways, so it passes a vertical-only list and
// reaches a horizontal one around it. Equal amounts count as vertical. If none fits, the innermost
// one is used.
ScrollView* InputRouter::PickScrollView(Node& root, Vec2 start, Vec2 drag) {
  bool sideways = std::abs(drag.x) > std::abs(drag.y);
  ScrollView* innermost = nullptr;
  for (Node* n = Raycast(root, start); n; n = n == &root ? nullptr : n->Parent()) {
    ScrollView* sv = LiveBehaviour<ScrollView>(*n);
    if (!sv) continue;
    if (sideways ? sv->horizontal : sv->vertical) return sv;
    if (!innermost) innermost = sv;
  }
  return innermost;
}

void InputRouter::PushBackHandler(const void* owner, std::function<bool()> handler) {
  // Keeps one handler per owner, and moves an owner that registers again to the top.
  RemoveBackHandler(owner);
  backHandlers_.emplace_back(owner, std::move(handler));
}

void InputRouter::RemoveBackHandler(const void* owner) {
  std::erase_if(backHandlers_, [owner](auto& h) { return h.first == owner; });
}

// Asks only the newest handler; its false is the answer, and older ones are not tried.
bool InputRouter::HandleBack() {
  if (!touchEnabled_ || backHandlers_.empty()) return false;
  auto handler = backHandlers_.back().second;  // a copy: the handler may remove itself
  return handler && handler();
}

Node* InputRouter::RaycastTarget(Node& root, Vec2 point) { return Raycast(root, point); }

// The nearest live button decides: if it is not interactable the result is null, and buttons
// further up are not considered.
Button* InputRouter::HitTest(Node& root, Vec2 point) {
  Button* b = NearestAbove<Button>(Raycast(root, point), root);
  return b && b->IsInteractable() ? b : nullptr;
}

// Works without a point, so neither the node's position nor anything drawn over it matters.
bool InputRouter::TapNode(Node& node) {
  if (!touchEnabled_) return false;
  Button* b = NearestAbove<Button>(&node, *node.Root());
  return b && CanvasGroup::AllowsRaycasts(b->GetNode()) && b->Click();
}

}  // namespace ADVFramework
