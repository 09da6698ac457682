/*
 * Measures what a node's content needs and writes that into sizeDelta on the fitted axes.
 */
#include "framework/layout/ContentSizeFitter.h"

#include <algorithm>

#include "framework/layout/LayoutGroup.h"
#include "framework/scene/Node.h"

namespace ADVFramework {

Vec2 ContentSizeFitter::PreferredSize() const {
  const Node& node = GetNode();
  if (auto* group = node.GetBehaviour<LayoutGroup>(); group && group->IsActiveAndEnabled())
    return group->PreferredSize();
  Vec2 extent{};
  for (auto& c : node.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy()) continue;
    // Extents run from the node's origin to each child's far edge; with no active children the
    // result is zero.
    Rect r = c->LocalRect();
    extent = {std::max(extent.x, r.x + r.w), std::max(extent.y, r.y + r.h)};
  }
  return extent;
}

void ContentSizeFitter::Fit() {
  Node& node = GetNode();
  Vec2 want = PreferredSize();
  Vec2 parent{};
  if (Node* p = node.Parent()) parent = {p->LocalRect().w, p->LocalRect().h};
  // Anchors spanning a 300 wide parent with 500 wanted give a sizeDelta of 200.
  Vec2 span = (node.rect.anchorMax - node.rect.anchorMin) * parent;
  if (horizontal == FitMode::PreferredSize) node.rect.sizeDelta.x = want.x - span.x;
  if (vertical == FitMode::PreferredSize) node.rect.sizeDelta.y = want.y - span.y;
}

}  // namespace ADVFramework
