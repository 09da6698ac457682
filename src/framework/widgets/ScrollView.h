#pragma once
// A viewport that clips a larger content node and moves it. The viewport is the scroll
// view's own rect; the content is a descendant (found by path) whose rect gives the
// scrollable size. Sizes and moves are in canvas units, so nothing between the two may be
// scaled. Positions are normalized so that (0,0) shows the content's top-left
// corner and (1,1) its bottom-right one; an axis whose content fits has position 0.
#include <string>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Node;

class ScrollView : public Behaviour {
 public:
  std::string contentPath = "Content";  // relative to the scroll view's node
  bool vertical = true;
  bool horizontal = false;

  Node* Content() const;
  // Moves the content by `delta` (a finger moving down by 10 moves it down by 10) on the
  // enabled axes, kept inside the bounds where it still covers the viewport. Returns the
  // movement actually applied.
  Vec2 ScrollBy(Vec2 delta);
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 position);  // enabled axes only; clamped to [0, 1]
  // How far the content can move on each axis (0 where it fits in the viewport).
  Vec2 ScrollRange() const;
  // A finger is dragging the content now (set by the input router), so a pager waits for the
  // release before it snaps.
  bool Dragging() const { return dragging_; }
  void SetDragging(bool dragging) { dragging_ = dragging; }

 protected:
  void OnDisable() override { dragging_ = false; }

 private:
  bool dragging_ = false;
  Rect ContentInView(const Node& content) const;
  void MoveContentTo(Node& content, Vec2 topLeft);
};

}  // namespace ADVFramework
