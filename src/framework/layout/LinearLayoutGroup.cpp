/*
 * Places children in a line along axis_ (0 across, 1 down), optionally split into two side by side
 * columns. Columns does the split, and both Arrange and PreferredSize start from it. ArrangeLine
 * works in main and cross axis terms through At, so one routine serves both directions.
 */
#include "framework/layout/LinearLayoutGroup.h"

#include <algorithm>

#include "framework/scene/Node.h"

namespace ADVFramework {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

std::vector<std::vector<Node*>> LinearLayoutGroup::Columns() const {
  std::vector<Node*> kids = LayoutChildren();
  if (axis_ != 1 || columnBreak.empty()) return {kids};
  auto at = std::find_if(kids.begin(), kids.end(), [&](Node* k) { return k->Name() == columnBreak; });
  // A break at the first child would leave the left column empty, so that case, like a name not
  // found, keeps a single column.
  if (at == kids.begin() || at == kids.end()) return {kids};
  return {std::vector<Node*>(kids.begin(), at), std::vector<Node*>(at, kids.end())};
}

void LinearLayoutGroup::Arrange() {
  const std::vector<std::vector<Node*>> columns = Columns();
  const Rect inner = InnerRect();
  if (columns.size() == 1) return ArrangeLine(columns[0], inner);
  const float w = std::max(0.0f, (inner.w - columnGap) / 2);
  ArrangeLine(columns[0], {inner.x, inner.y, w, inner.h});
  ArrangeLine(columns[1], {inner.x + w + columnGap, inner.y, w, inner.h});
}

void LinearLayoutGroup::ArrangeLine(const std::vector<Node*>& kids, const Rect& inner) {
  // Also keeps n above zero for the divisions below.
  if (kids.empty()) return;
  const int a = axis_, c = 1 - axis_;
  const bool controlMain = a == 0 ? controlChildWidth : controlChildHeight;
  const bool expandMain = a == 0 ? expandChildWidth : expandChildHeight;
  const bool fillCross = a == 0 ? (controlChildHeight && expandChildHeight) : (controlChildWidth && expandChildWidth);

  Vec2 innerMin{inner.x, inner.y}, innerSize{inner.w, inner.h};
  Vec2 align = AlignmentFraction();
  const float n = static_cast<float>(kids.size());
  const float gaps = spacing * (n - 1);

  std::vector<Vec2> sizes;
  float total = gaps;
  for (Node* k : kids) {
    Vec2 s = SizeOf(*k);
    // Equal shares after the gaps: 320 with three children and spacing 10 gives (320 - 20) / 3 =
    // 100 each.
    if (controlMain && expandMain) At(s, a) = std::max(0.0f, (At(innerSize, a) - gaps) / n);
    if (fillCross) At(s, c) = At(innerSize, c);
    total += At(s, a);
    sizes.push_back(s);
  }
  // Expanding without control widens the slots, not the children.
  float extra = expandMain && total < At(innerSize, a) ? (At(innerSize, a) - total) / n : 0;
  // The slots now fill the whole length, so the line starts at the inner edge and alignment acts
  // within each slot instead.
  if (extra > 0) total = At(innerSize, a);

  // When the children overflow, the leftover is negative, so centred lines stick out equally at
  // both ends.
  float pos = At(innerMin, a) + (At(innerSize, a) - total) * At(align, a);
  for (size_t i = 0; i < kids.size(); ++i) {
    Vec2 topLeft;
    float slot = At(sizes[i], a) + extra;
    At(topLeft, a) = pos + (slot - At(sizes[i], a)) * At(align, a);
    At(topLeft, c) = At(innerMin, c) + (At(innerSize, c) - At(sizes[i], c)) * At(align, c);
    Place(*kids[i], topLeft, sizes[i]);
    pos += slot + spacing;
  }
}

Vec2 LinearLayoutGroup::LineSize(const std::vector<Node*>& kids) const {
  const int a = axis_, c = 1 - axis_;
  Vec2 out{};
  for (Node* k : kids) {
    Vec2 s = SizeOf(*k);
    At(out, a) += At(s, a);
    At(out, c) = std::max(At(out, c), At(s, c));
  }
  // The emptiness check matters because size() - 1 is unsigned and would wrap to a huge gap count.
  if (!kids.empty()) At(out, a) += spacing * static_cast<float>(kids.size() - 1);
  return out;
}

Vec2 LinearLayoutGroup::PreferredSize() const {
  Vec2 out{};
  const std::vector<std::vector<Node*>> columns = Columns();
  for (const auto& column : columns) {
    const Vec2 s = LineSize(column);
    out = {out.x + s.x, std::max(out.y, s.y)};  // columns side by side (one: just its size)
  }
  if (columns.size() > 1) out.x += columnGap;
  return out + Vec2{padding.left + padding.right, padding.top + padding.bottom};
}

}  // namespace ADVFramework
