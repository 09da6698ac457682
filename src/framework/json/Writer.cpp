#include "framework/json/Writer.h"

#include <cmath>

#include "platform/JsonText.h"

namespace ADVFramework::Json {

void Writer::Double(double v) {
  Separate();
  if (!std::isfinite(v)) {  // JSON has no form for these
    out_ += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::Float(float v) {
  Separate();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form that reads back as this float
  out_.append(buf, r.ptr);
}

void Writer::AppendString(std::string& out, std::string_view s) { platform::AppendJsonString(out, s); }

}  // namespace ADVFramework::Json
