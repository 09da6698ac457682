#pragma once
// A small streaming JSON writer: compact output, appended to one string.
// Text is written as valid UTF-8 (an invalid byte becomes U+FFFD), so whatever a record holds
// can always be read back.
//
// Each token goes in as one append, its separating comma included: appending a character at a
// time cost a quarter of the writing time.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ADVFramework::Json {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view k);
  // A key known to need no escaping (letters, digits, '_': a field name).
  void PlainKey(std::string_view k) {
    if (k.size() > kShortKey) return Key(k);
    char buf[kShortKey + 4];
    size_t n = 0;
    if (!first_) buf[n++] = ',';
    buf[n++] = '"';
    std::memcpy(buf + n, k.data(), k.size());
    n += k.size();
    buf[n++] = '"';
    buf[n++] = ':';
    out_.append(buf, n);
    first_ = true;  // the value that follows takes no comma
  }
  // `token` is `,"key":` for a key that needs no escaping.
  void KeyToken(std::string_view token) {
    out_.append(token.data() + first_, token.size() - first_);
    first_ = true;  // the value that follows takes no comma
  }
  void Null() { Literal(",null"); }
  void Bool(bool b) { Literal(b ? std::string_view(",true") : std::string_view(",false")); }
  template <class I>
  void Integer(I v) {
    char buf[24];
    buf[0] = ',';
    auto r = std::to_chars(buf + 1, buf + sizeof buf, v);
    Token(buf, r.ptr);
  }
  void Double(double v);
  void Float(float v);
  void String(std::string_view s) {
    if (!first_) out_ += ',';
    first_ = false;
    AppendString(out_, s);
  }
  // Appends `s` as a quoted, escaped JSON string.
  static void AppendString(std::string& out, std::string_view s);

 private:
  static constexpr size_t kShortKey = 60;

  void Open(char c) {
    const char buf[2] = {',', c};
    out_.append(buf + first_, buf + 2);
    first_ = true;
  }
  void Close(char c) {
    out_ += c;
    first_ = false;
  }
  // `text` starts with its comma, dropped for the first value of a container.
  void Literal(std::string_view text) {
    out_.append(text.data() + first_, text.size() - first_);
    first_ = false;
  }
  void Token(const char* begin, const char* end) {
    out_.append(begin + first_, end);
    first_ = false;
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace ADVFramework::Json
