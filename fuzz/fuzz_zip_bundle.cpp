// Bundles are downloaded, so any bytes may arrive as an archive: loading must refuse or accept
// cleanly, every entry of an accepted archive must read or fail cleanly, and the content check
// the game runs before it keeps a download must answer without misbehaving.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/ContentLimits.h"
#include "platform/desktop/ZipBundleLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::desktop::ZipBundleLoader loader;
  std::string error;
  const std::vector<std::uint8_t> bytes(data, data + size);
  auto bundle = loader.LoadFromMemory("fuzz", bytes, &error);
  auto inspected = loader.Inspect(bytes, nullptr);
  if (!bundle) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    if (inspected) __builtin_trap();      // both ways read the archive alike
    return 0;
  }
  if (!inspected || inspected->EntryNames() != bundle->EntryNames()) __builtin_trap();
  for (const std::string& name : bundle->EntryNames()) {
    if (!bundle->Contains(name) || !bundle->EntrySize(name)) __builtin_trap();
    auto bytes = bundle->ReadBytes(name, &error);
    auto text = bundle->ReadText(name, nullptr);
    if (bytes.has_value() != text.has_value()) __builtin_trap();
    if (bytes && bytes->size() != *bundle->EntrySize(name)) __builtin_trap();
  }
  (void)bundle->ReadBytes("questions", &error);
  (void)ContentLimits::CheckBundle(*inspected, ContentLimits::BundleKind::Pack);
  (void)ContentLimits::CheckBundle(*inspected, ContentLimits::BundleKind::Shared);
  return 0;
}
