#pragma once
#include <string>

namespace platform {

class IFolders {
 public:
  virtual ~IFolders() = default;
  // Writable folder that survives restarts (downloads, the preference store).
  virtual std::string PersistentDataPath() const = 0;
  // Read-only folder of files shipped with the app.
  virtual std::string StreamingAssetsPath() const = 0;
};

}  // namespace platform
