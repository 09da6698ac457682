/*
 * Creates the data folder at construction, missing parents included, and leaves the assets folder
 * as it is.
 */
#include "platform/headless/DirFolders.h"

#include <filesystem>

namespace platform::headless {

DirFolders::DirFolders(std::string dataDir, std::string streamingDir)
    : data_(std::move(dataDir)), streaming_(std::move(streamingDir)) {
  std::error_code ec;
  // With ec passed, a failure is not thrown and construction goes on.
  std::filesystem::create_directories(data_, ec);
}

}  // namespace platform::headless
