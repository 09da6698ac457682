#pragma once
// Folders given at construction: a data folder (created when missing) and a shipped-assets one.
#include "platform/Folders.h"

namespace platform::headless {

class DirFolders final : public IFolders {
 public:
  DirFolders(std::string dataDir, std::string streamingDir);
  std::string PersistentDataPath() const override { return data_; }
  std::string StreamingAssetsPath() const override { return streaming_; }

 private:
  std::string data_, streaming_;
};

}  // namespace platform::headless
