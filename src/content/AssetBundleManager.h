#pragma once
// Loads bundles (zip archives of named pictures and texts) from the content folder.
#include <string>

namespace ADVFramework {

class AssetBundleManager {
 public:
  void Init(const std::string& persistentDataPath) { folder_ = persistentDataPath; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace ADVFramework
