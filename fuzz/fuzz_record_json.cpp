// Saved records and downloaded documents are outside input: reading any text must either give
// a record or fail cleanly, and a record read must write out as text that reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Every double and float, not only those a number in the text reads as: the input's first bytes
  // taken as one, written, read back bit for bit (the infinities and NaNs are written as null).
  if (size >= sizeof(double)) {
    Outer o;
    std::memcpy(&o.d, data, sizeof o.d);
    float f;
    std::memcpy(&f, data + size - sizeof f, sizeof f);
    o.items.push_back(Inner{1, "", {f}});
    if (std::isfinite(o.d) && std::isfinite(f)) {
      auto back = ADVFramework::Json::FromJson<Outer>(ADVFramework::Json::ToJson(o));
      if (!back || std::memcmp(&back->d, &o.d, sizeof o.d) != 0 || back->items.size() != 1 ||
          back->items[0].values.size() != 1 || std::memcmp(&back->items[0].values[0], &f, sizeof f) != 0)
        __builtin_trap();
    }
  }
  (void)ADVFramework::Utilities::JsonHelper::FromJSONDict<std::string, int>(text);
  (void)ADVFramework::Utilities::JsonHelper::FromJSON<Inner>(text);
  return 0;
}
