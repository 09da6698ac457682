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

  void Arrange() override;
  // Width: the columns' (the current width when flexible); height: the rows'.
  Vec2 PreferredSize() const override;
  int Columns(size_t childCount) const;

 private:
  Vec2 BlockSize(size_t childCount) const;
};

}  // namespace ADVFramework
