#pragma once
// A small streaming JSON writer: compact output, appended to one string.
// Text is written as valid UTF-8 (an invalid byte becomes U+FFFD), so whatever a record holds
// can always be read back.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace ADVFramework::Json {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void BeginObject() { Separate(); out_ += '{'; first_ = true; }
  void EndObject() { out_ += '}'; first_ = false; }
  void BeginArray() { Separate(); out_ += '['; first_ = true; }
  void EndArray() { out_ += ']'; first_ = false; }
  void Key(std::string_view k) {
    Separate();
    AppendString(out_, k);
    out_ += ':';
    first_ = true;  // the value that follows takes no comma
  }
  void Null() { Separate(); out_ += "null"; }
  void Bool(bool b) { Separate(); out_ += b ? "true" : "false"; }
  template <class I>
  void Integer(I v) {
    Separate();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Double(double v);
  void Float(float v);
  void String(std::string_view s) {
    Separate();
    AppendString(out_, s);
  }
  // Appends `s` as a quoted, escaped JSON string.
  static void AppendString(std::string& out, std::string_view s);

 private:
  void Separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

}  // namespace ADVFramework::Json
