#include "framework/json/Writer.h"

#include <cmath>

#include "platform/JsonText.h"

namespace ADVFramework::Json {

void Writer::Key(std::string_view k) {
  if (!first_) out_ += ',';
  AppendString(out_, k);
  out_ += ':';
  first_ = true;  // the value that follows takes no comma
}

void Writer::Double(double v) {
  if (!std::isfinite(v)) return Literal(",null");  // JSON has no form for these
  char buf[32];
  buf[0] = ',';
  auto r = std::to_chars(buf + 1, buf + sizeof buf, v);
  Token(buf, r.ptr);
}

void Writer::Float(float v) {
  if (!std::isfinite(v)) return Literal(",null");
  char buf[32];
  buf[0] = ',';
  auto r = std::to_chars(buf + 1, buf + sizeof buf, v);  // shortest form that reads back as this float
  Token(buf, r.ptr);
}

void Writer::AppendString(std::string& out, std::string_view s) { platform::AppendJsonString(out, s); }

}  // namespace ADVFramework::Json
