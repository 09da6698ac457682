#pragma once
// Children in a row (horizontal) or a column (vertical), separated by `spacing`.
// Sizes: each child keeps its own size unless the group controls it on that axis:
// - along the row, control + expand gives every child an equal share of the inner length;
//   expand alone spreads the children's slots over the inner length, keeping their sizes;
// - across the row, control + expand stretches every child to the inner size.
#include <string>
#include <vector>

#include "framework/layout/LayoutGroup.h"

namespace ADVFramework {

class LinearLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool controlChildWidth = false;
  bool controlChildHeight = false;
  bool expandChildWidth = false;
  bool expandChildHeight = false;
  // A column (vertical group) only: the name of the child that starts a second column beside the
  // first, `columnGap` to its right; the two columns share the width (a wide screen's two panes).
  std::string columnBreak;
  float columnGap = 0;

  void Arrange() override;
  Vec2 PreferredSize() const override;
  // Columns laid out now: 2 when a column break applies, else 1.
  int ColumnCount() const { return static_cast<int>(Columns().size()); }
  // The width of each column inside `width`, this group's own width.
  float ColumnWidth(float width) const {
    const float inner = width - padding.left - padding.right;
    return ColumnCount() > 1 ? (inner - columnGap) / 2 : inner;
  }

 protected:
  explicit LinearLayoutGroup(int axis) : axis_(axis) {}

 private:
  // The children of each column (one unless a column break applies).
  std::vector<std::vector<Node*>> Columns() const;
  void ArrangeLine(const std::vector<Node*>& kids, const Rect& inner);
  Vec2 LineSize(const std::vector<Node*>& kids) const;
  int axis_;  // 0: children left to right, 1: top to bottom
};

}  // namespace ADVFramework
