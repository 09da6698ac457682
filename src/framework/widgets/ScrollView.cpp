/*
 * Scrolls by measuring world rects afresh on each call and storing no offset. ScrollBy and
 * SetNormalizedPosition turn their argument into a target top-left in viewport space, limit it
 * with ScrollRange, and hand it to MoveContentTo; NormalizedPosition reads the same geometry back.
 * Without a content node they return zero or do nothing.
 */
#include "framework/widgets/ScrollView.h"

#include <algorithm>

#include "framework/scene/Node.h"

namespace ADVFramework {

Node* ScrollView::Content() const { return contentPath.empty() ? nullptr : GetNode().Find(contentPath); }

Rect ScrollView::ContentInView(const Node& content) const {
  Rect view = GetNode().WorldRect(), c = content.WorldRect();
  return {c.x - view.x, c.y - view.y, c.w, c.h};
}

Vec2 ScrollView::ScrollRange() const {
  Node* content = Content();
  if (!content) return {};
  Rect view = GetNode().WorldRect();
  Rect c = content->WorldRect();
  return {std::max(0.0f, c.w - view.w), std::max(0.0f, c.h - view.h)};
}

// The content's top-left, relative to the viewport's, may range from -range to 0.
void ScrollView::MoveContentTo(Node& content, Vec2 topLeft) {
  Rect c = ContentInView(content);
  // Adds only the difference between wanted and measured corner, so the content's anchors and
  // pivot need not be known here.
  content.rect.anchoredPosition = content.rect.anchoredPosition + (topLeft - Vec2{c.x, c.y});
}

Vec2 ScrollView::ScrollBy(Vec2 delta) {
  Node* content = Content();
  if (!content) return {};
  Vec2 range = ScrollRange();
  Rect c = ContentInView(*content);
  Vec2 to{c.x, c.y};
  // With content 300 high in a view of 100 the range is 200: from y -150, a delta of -80 stops at
  // -200 and returns -50.
  if (horizontal) to.x = std::clamp(c.x + delta.x, -range.x, 0.0f);
  if (vertical) to.y = std::clamp(c.y + delta.y, -range.y, 0.0f);
  MoveContentTo(*content, to);
  return to - Vec2{c.x, c.y};
}

Vec2 ScrollView::NormalizedPosition() const {
  Node* content = Content();
  if (!content) return {};
  Vec2 range = ScrollRange();
  Rect c = ContentInView(*content);
  // An axis without range would divide by zero, hence the explicit 0.
  return {range.x > 0 ? std::clamp(-c.x / range.x, 0.0f, 1.0f) : 0.0f,
          range.y > 0 ? std::clamp(-c.y / range.y, 0.0f, 1.0f) : 0.0f};
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
  Node* content = Content();
  if (!content) return;
  Vec2 range = ScrollRange();
  Rect c = ContentInView(*content);
  Vec2 to{c.x, c.y};
  if (horizontal) to.x = -std::clamp(position.x, 0.0f, 1.0f) * range.x;
  if (vertical) to.y = -std::clamp(position.y, 0.0f, 1.0f) * range.y;
  MoveContentTo(*content, to);
}

}  // namespace ADVFramework
