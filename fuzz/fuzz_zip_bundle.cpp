// Bundles are downloaded, so any bytes may arrive as an archive: loading must refuse or accept
// cleanly, and every entry of an accepted archive must read or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/ZipBundleLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::desktop::ZipBundleLoader loader;
  std::string error;
  auto bundle = loader.LoadFromMemory("fuzz", std::vector<std::uint8_t>(data, data + size), &error);
  if (!bundle) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  for (const std::string& name : bundle->EntryNames()) {
    if (!bundle->Contains(name)) __builtin_trap();
    auto bytes = bundle->ReadBytes(name, &error);
    auto text = bundle->ReadText(name, nullptr);
    if (bytes.has_value() != text.has_value()) __builtin_trap();
  }
  (void)bundle->ReadBytes("questions", &error);
  return 0;
}
