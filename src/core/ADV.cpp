#include "core/ADV.h"

ADVFramework::Utilities::SaveDataManager& ADV::Save() {
  // Nothing can be saved or read before the framework root exists.
  ADV_CHECK(save_ != nullptr, "ADV::Save() used before a save store was installed (create the AppManager first)");
  return *save_;
}
