#pragma once
#include "framework/layout/LinearLayoutGroup.h"

namespace ADVFramework {

// Children top to bottom.
class VerticalLayoutGroup : public LinearLayoutGroup {
 public:
  VerticalLayoutGroup() : LinearLayoutGroup(1) {}
};

}  // namespace ADVFramework
