// The downloaded catalogue and download addresses are outside input. A catalogue text either
// reads into a record that writes out and reads back the same, or fails cleanly; a file name
// taken from an address is a plain name or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/BootupData.h"
#include "content/DownloadManager.h"
#include "framework/json/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = ADVFramework::Json::FromJson<BootupData>(text)) {
    const std::string again = ADVFramework::Json::ToJson(*doc);
    auto back = ADVFramework::Json::FromJson<BootupData>(again);
    if (!back || ADVFramework::Json::ToJson(*back) != again) std::abort();
  }
  if (auto name = DownloadManager::FileNameFor(std::string(text))) {
    if (name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
      std::abort();
  }
  return 0;
}
