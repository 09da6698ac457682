#pragma once
// Base of the layout groups: arranges the node's active children inside its rect minus the
// padding. Arranged children get top-left anchors and pivot, so their anchoredPosition is
// their top-left corner and their sizeDelta their size (their scale is not counted).
// LayoutSystem::Apply runs the groups.
#include <vector>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Node;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

enum class ChildAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class LayoutGroup : public Behaviour {
 public:
  Padding padding;
  ChildAlignment childAlignment = ChildAlignment::UpperLeft;

  // Positions (and where the group controls it, sizes) the active children.
  virtual void Arrange() = 0;
  // The size this node needs to hold its active children, padding included.
  virtual Vec2 PreferredSize() const = 0;

 protected:
  // Children that take part: active and not about to be destroyed.
  std::vector<Node*> LayoutChildren() const;
  // Where leftover space goes: 0 before, 0.5 around, 1 after the children, per axis.
  Vec2 AlignmentFraction() const;
  // The node's rect less the padding, in the children's space.
  Rect InnerRect() const;
  static Vec2 SizeOf(const Node& child);
  static void Place(Node& child, Vec2 topLeft, Vec2 size);
};

}  // namespace ADVFramework
