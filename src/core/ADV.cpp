#include "core/ADV.h"

#include <cstdio>
#include <cstdlib>

ADVFramework::Utilities::SaveDataManager& ADV::Save() {
  if (!save_) {
    // A programming error: nothing can be saved or read before the framework root exists.
    std::fputs("ADV::Save() used before a save store was installed (create the AppManager first)\n", stderr);
    std::abort();
  }
  return *save_;
}
