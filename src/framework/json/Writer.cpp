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
  if (!std::isfinite(v)) return Literal(",null");          // JSON has no form for these
  if (v == 0 && std::signbit(v)) return Literal(",-0.0");  // "-0" would read back as the integer 0
  char buf[32];
  buf[0] = ',';
  // The shortest form, except that a whole number beyond 64 bits would be written as digits
  // alone, which a reader takes as an integer too big for it: those go in exponent form.
  auto r = std::fabs(v) < 0x1p63 ? std::to_chars(buf + 1, buf + sizeof buf, v)
                                 : std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::scientific);
  Token(buf, r.ptr);
}

void Writer::Float(float v) {
  if (!std::isfinite(v)) return Literal(",null");
  if (v == 0 && std::signbit(v)) return Literal(",-0.0");
  char buf[32];
  buf[0] = ',';
  // As for a double; a float's shortest form past 64 bits takes the exponent anyway, but not by rule.
  auto r = std::fabs(v) < 0x1p63f ? std::to_chars(buf + 1, buf + sizeof buf, v)
                                  : std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::scientific);
  Token(buf, r.ptr);
}

void Writer::AppendString(std::string& out, std::string_view s) { platform::AppendJsonString(out, s); }

}  // namespace ADVFramework::Json
