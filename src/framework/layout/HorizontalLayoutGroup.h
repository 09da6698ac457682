#pragma once
#include "framework/layout/LinearLayoutGroup.h"

namespace ADVFramework {

// Children left to right.
class HorizontalLayoutGroup : public LinearLayoutGroup {
 public:
  HorizontalLayoutGroup() : LinearLayoutGroup(0) {}
};

}  // namespace ADVFramework
