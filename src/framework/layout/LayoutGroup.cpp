/*
 * Shared helpers for the layout groups: choosing children, measuring the space, and pinning each
 * child to a corner position and size.
 */
#include "framework/layout/LayoutGroup.h"

#include <algorithm>

#include "framework/scene/Node.h"

namespace ADVFramework {

std::vector<Node*> LayoutGroup::LayoutChildren() const {
  std::vector<Node*> out;
  for (auto& c : GetNode().Children())
    if (c->ActiveSelf() && !c->PendingDestroy()) out.push_back(c.get());
  return out;
}

Vec2 LayoutGroup::AlignmentFraction() const {
  int i = static_cast<int>(childAlignment);
  // The enum runs row by row in threes: MiddleRight is 5, giving 2 * 0.5 = 1 across and 1 * 0.5 =
  // 0.5 down.
  return {(i % 3) * 0.5f, (i / 3) * 0.5f};
}

Rect LayoutGroup::InnerRect() const {
  Rect r = GetNode().LocalRect();
  return {padding.left, padding.top, std::max(0.0f, r.w - padding.left - padding.right),
          std::max(0.0f, r.h - padding.top - padding.bottom)};
}

Vec2 LayoutGroup::SizeOf(const Node& child) {
  Rect r = child.LocalRect();
  return {r.w, r.h};
}

void LayoutGroup::Place(Node& child, Vec2 topLeft, Vec2 size) {
  child.rect.anchorMin = child.rect.anchorMax = child.rect.pivot = {0, 0};
  child.rect.anchoredPosition = topLeft;
  child.rect.sizeDelta = size;
}

}  // namespace ADVFramework
