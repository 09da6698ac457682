// A bundle's manifest comes with the bundle from the content server: any text reads as a
// manifest record or fails cleanly, and a record read writes out as text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Bundles.h"
#include "framework/json/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = ADVFramework::Json::FromJson<pellumo::content::BundleManifest>(text)) {
    const std::string again = ADVFramework::Json::ToJson(*manifest);
    auto back = ADVFramework::Json::FromJson<pellumo::content::BundleManifest>(again);
    if (!back || ADVFramework::Json::ToJson(*back) != again) std::abort();
  }
  return 0;
}
