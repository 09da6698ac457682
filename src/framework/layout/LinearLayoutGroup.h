#pragma once
// Children in a row (horizontal) or a column (vertical), separated by `spacing`.
// Sizes: each child keeps its own size unless the group controls it on that axis:
// - along the row, control + expand gives every child an equal share of the inner length;
//   expand alone spreads the children's slots over the inner length, keeping their sizes;
// - across the row, control + expand stretches every child to the inner size.
#include "framework/layout/LayoutGroup.h"

namespace ADVFramework {

class LinearLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool controlChildWidth = false;
  bool controlChildHeight = false;
  bool expandChildWidth = false;
  bool expandChildHeight = false;

  void Arrange() override;
  Vec2 PreferredSize() const override;

 protected:
  explicit LinearLayoutGroup(int axis) : axis_(axis) {}

 private:
  int axis_;  // 0: children left to right, 1: top to bottom
};

}  // namespace ADVFramework
