// Saved records and downloaded documents are outside input: reading any text must either give
// a record or fail cleanly, and a record read must write out as text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/JsonHelper.h"

namespace {
struct Inner {
  int id = 0;
  std::string word;
  std::vector<float> values;
  ADV_FIELDS(Inner, id, word, values)
};
struct Outer {
  bool flag = false;
  long long big = 0;
  double d = 0;
  std::string name;
  std::vector<Inner> items;
  std::optional<Inner> maybe;
  ADV_FIELDS(Outer, flag, big, d, name, items, maybe)
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = ADVFramework::Json::FromJson<Outer>(text)) {
    // What the writer writes, its reader reads back to the same values: every double included.
    std::string again = ADVFramework::Json::ToJson(*r);
    auto back = ADVFramework::Json::FromJson<Outer>(again);
    if (!back || ADVFramework::Json::ToJson(*back) != again) __builtin_trap();
  }
  (void)ADVFramework::Utilities::JsonHelper::FromJSONDict<std::string, int>(text);
  (void)ADVFramework::Utilities::JsonHelper::FromJSON<Inner>(text);
  return 0;
}
