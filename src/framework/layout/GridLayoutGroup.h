#pragma once
// Children in equal cells, left to right then top to bottom, starting at the upper left.
// The grid sets every child's size to the cell size.
#include "framework/layout/LayoutGroup.h"

namespace ADVFramework {

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vec2 cellSize{100, 100};
  Vec2 spacing{};
  Constraint constraint = Constraint::Flexible;  // flexible: as many columns as fit the width
  int constraintCount = 2;
  // A grid over a list longer than the children made for it (the rows on screen): the list's
  // length, its size is the whole list's, and the children fill its cells from `firstItem` on.
  // Below zero, the children are the whole list.
  int itemCount = -1;
  int firstItem = 0;
  // The cell's top-left of an item of the list, in the grid's local space.
  Vec2 CellPosition(int item) const;

  void Arrange() override;
  // Width: the columns' (the current width when flexible); height: the rows'.
  Vec2 PreferredSize() const override;
  int Columns(size_t childCount) const;

 private:
  Vec2 BlockSize(size_t childCount) const;
  size_t Items(size_t childCount) const { return itemCount >= 0 ? static_cast<size_t>(itemCount) : childCount; }
};

}  // namespace ADVFramework
