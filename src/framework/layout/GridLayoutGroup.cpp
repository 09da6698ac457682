/*
 * Lays children out in equal cells, filling rows first. Columns turns the constraint into a column
 * count, BlockSize turns that into the size of all the cells, and Arrange aligns the block in the
 * inner rect before placing children. Counts go through Items, so a partly built list is measured
 * at its full length.
 */
#include "framework/layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/Node.h"

namespace ADVFramework {

int GridLayoutGroup::Columns(size_t childCount) const {
  const int n = static_cast<int>(std::max<size_t>(childCount, 1));
  const int count = std::max(1, constraintCount);
  switch (constraint) {
    case Constraint::FixedColumnCount:
      return count;
    case Constraint::FixedRowCount:
      // Rounds up: 7 items in 3 rows need 3 columns.
      return (n + count - 1) / count;
    case Constraint::Flexible:
      break;
  }
  // The small epsilon keeps an exact fit from losing a column to rounding.
  float step = cellSize.x + spacing.x;
  // A step of zero or less cannot be divided by, so everything goes in one row.
  if (step <= 0) return n;
  // The last column has no gap after it, hence the added spacing: width 320 with cells of 100 and
  // gaps of 10 gives 330 / 110 = 3.
  return std::max(1, static_cast<int>(std::floor((InnerRect().w + spacing.x) / step + 1e-4f)));
}

Vec2 GridLayoutGroup::BlockSize(size_t childCount) const {
  if (childCount == 0) return {};
  // Fewer items than columns make a narrower block, so alignment centres the cells in use.
  int cols = std::min<int>(Columns(childCount), static_cast<int>(childCount));
  int rows = (static_cast<int>(childCount) + cols - 1) / cols;
  return {cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
}

Vec2 GridLayoutGroup::CellPosition(int item) const {
  const size_t items = Items(LayoutChildren().size());
  const int cols = Columns(items);
  Rect inner = InnerRect();
  Vec2 block = BlockSize(items);
  Vec2 align = AlignmentFraction();
  Vec2 start{inner.x + (inner.w - block.x) * align.x, inner.y + (inner.h - block.y) * align.y};
  float col = static_cast<float>(item % cols), row = static_cast<float>(item / cols);
  return start + Vec2{col * (cellSize.x + spacing.x), row * (cellSize.y + spacing.y)};
}

void GridLayoutGroup::Arrange() {
  std::vector<Node*> kids = LayoutChildren();
  if (kids.empty()) return;
  const size_t items = Items(kids.size());
  // Columns returns at least 1, even for an empty list, so the modulo and division below are
  // defined.
  const int cols = Columns(items);
  Rect inner = InnerRect();
  Vec2 block = BlockSize(items);
  Vec2 align = AlignmentFraction();
  Vec2 start{inner.x + (inner.w - block.x) * align.x, inner.y + (inner.h - block.y) * align.y};
  const int first = itemCount >= 0 ? std::max(0, firstItem) : 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    const int item = first + static_cast<int>(i);
    float col = static_cast<float>(item % cols), row = static_cast<float>(item / cols);
    Place(*kids[i], start + Vec2{col * (cellSize.x + spacing.x), row * (cellSize.y + spacing.y)}, cellSize);
  }
}

Vec2 GridLayoutGroup::PreferredSize() const {
  Vec2 block = BlockSize(Items(LayoutChildren().size()));
  Vec2 pad{padding.left + padding.right, padding.top + padding.bottom};
  // A flexible grid derives its columns from its width, so it reports that width back and only the
  // height follows from the content.
  float w = constraint == Constraint::Flexible ? GetNode().LocalRect().w : block.x + pad.x;
  return {w, block.y + pad.y};
}

}  // namespace ADVFramework
