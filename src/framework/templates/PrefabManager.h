#pragma once
// The view templates of the game, loaded from the assets' ui folder.
#include <memory>
#include <string>

#include "framework/templates/TemplateLibrary.h"

namespace ADVFramework {

class PrefabManager {
 public:
  void Init(const std::string& assetsDir) { library_ = std::make_unique<TemplateLibrary>(assetsDir + "/ui"); }
  TemplateLibrary& Library() { return *library_; }

 private:
  std::unique_ptr<TemplateLibrary> library_;
};

}  // namespace ADVFramework
