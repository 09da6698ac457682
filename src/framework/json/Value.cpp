/*
 * Parses JSON text with simdjson and serves it as Values that point straight into the parser's
 * tape and string buffer. Both parse calls go through ParseAs, which borrows a parser from the
 * calling thread's pool and sets the root Value on the tape; from there Value steps along the tape
 * by index. ToJsonText walks a Value recursively and feeds a Writer. The parser stays with its
 * Document until that is destroyed, then goes to the pool, where a later parse may overwrite its
 * tape.
 */
#include "framework/json/Value.h"

#include <simdjson.h>

#include <vector>

#include "framework/json/Writer.h"
#include "platform/JsonInput.h"

namespace ADVFramework::Json {

namespace dom = simdjson::dom;

// Value walks the DOM's tape itself; these are the parts of its layout it relies on.
static_assert(sizeof(dom::document().tape[0]) == sizeof(uint64_t));
static_assert(sizeof(dom::document().string_buf[0]) == sizeof(uint8_t));
static_assert(static_cast<char>(simdjson::internal::tape_type::START_ARRAY) == '[' &&
              static_cast<char>(simdjson::internal::tape_type::START_OBJECT) == '{' &&
              static_cast<char>(simdjson::internal::tape_type::STRING) == '"' &&
              static_cast<char>(simdjson::internal::tape_type::INT64) == 'l' &&
              static_cast<char>(simdjson::internal::tape_type::UINT64) == 'u' &&
              static_cast<char>(simdjson::internal::tape_type::DOUBLE) == 'd' &&
              static_cast<char>(simdjson::internal::tape_type::TRUE_VALUE) == 't' &&
              static_cast<char>(simdjson::internal::tape_type::FALSE_VALUE) == 'f' &&
              static_cast<char>(simdjson::internal::tape_type::NULL_VALUE) == 'n');
static_assert(simdjson::internal::JSON_VALUE_MASK == 0x00FFFFFFFFFFFFFFull &&
              simdjson::internal::JSON_COUNT_MASK == 0xFFFFFF);

namespace {
// Parsers are costly to set up; each thread keeps the ones it has made for reuse.
struct ParserPool {
  std::vector<std::unique_ptr<dom::parser>> free;
  std::unique_ptr<dom::parser> Take() {
    if (free.empty()) return std::make_unique<dom::parser>();
    auto p = std::move(free.back());
    free.pop_back();
    return p;
  }
  void Give(std::unique_ptr<dom::parser> p) {
    // At most four parsers wait per thread; a fifth is freed here when p goes out of scope.
    if (free.size() < 4) free.push_back(std::move(p));
  }
};
// Being per thread, the pool needs no lock. A Document destroyed on another thread gives its
// parser to that thread's pool.
thread_local ParserPool t_pool;

// The getters' results can be ignored because GetType has already chosen the matching one. Each
// level of nesting is one recursive call with its own cursor, so a child's walk leaves its
// parent's place untouched.
void Write(const Value& v, Writer& w) {
  Value::Cursor c;
  Value e;
  std::string_view key;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string_view s;
  switch (v.GetType()) {
    case Value::Type::Null:
      w.Null();
      break;
    case Value::Type::Bool:
      v.GetBool(b), w.Bool(b);
      break;
    case Value::Type::Int:
      v.GetInt64(i), w.Integer(i);
      break;
    case Value::Type::UInt:
      v.GetUInt64(u), w.Integer(u);
      break;
    case Value::Type::Double:
      v.GetDouble(d), w.Double(d);
      break;
    case Value::Type::String:
      v.GetString(s), w.String(s);
      break;
    case Value::Type::Array:
      w.BeginArray();
      for (v.BeginArray(c); v.NextElement(c, e);) Write(e, w);
      w.EndArray();
      break;
    case Value::Type::Object:
      w.BeginObject();
      for (v.BeginObject(c); v.NextMember(c, key, e);) {
        w.Key(key);
        Write(e, w);
      }
      w.EndObject();
      break;
  }
}
}  // namespace

size_t Value::Size() const {
  if (!IsArray() && !IsObject()) return 0;
  // The count sits in bits 32 to 55, between the end index and the tag byte; the mask strips the
  // tag. A count of 16777215 may stand for more, so only smaller ones are returned directly.
  const auto count = static_cast<uint32_t>((Word() >> 32) & kCountMask);
  if (count < kCountMask) return count;
  size_t n = 0;  // the tape's count saturates: count them
  Cursor c;
  Value e;
  std::string_view key;
  if (IsArray()) {
    for (BeginArray(c); NextElement(c, e);) ++n;
  } else {
    for (BeginObject(c); NextMember(c, key, e);) ++n;
  }
  return n;
}

std::string Value::ToJsonText() const {
  std::string out;
  Writer w(out);
  Write(*this, w);
  return out;
}

struct Document::Impl {
  std::unique_ptr<dom::parser> parser;
  // The parser is null until the first parse, so an unused Document returns nothing to the pool.
  ~Impl() {
    if (parser) t_pool.Give(std::move(parser));
  }
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
// These are defaulted here, where Impl is complete, as unique_ptr needs to delete it. A move hands
// over the Impl pointer and leaves the tape where it is, so Values already taken stay valid; the
// source must be assigned to before it parses again.
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::Parse(std::string_view text, std::string* error) { return ParseAs(text, platform::JsonTop::Any, error); }

bool Document::ParseObject(std::string_view text, std::string* error) {
  return ParseAs(text, platform::JsonTop::Object, error);
}

bool Document::ParseAs(std::string_view text, platform::JsonTop top, std::string* error) {
  // Cleared first, so a failed parse leaves a Null root. Parsing again reuses the same parser and
  // so invalidates Values from the previous text.
  root_ = Value{};
  if (!impl_->parser) impl_->parser = t_pool.Take();
  dom::element root;
  if (!platform::ParseJson(*impl_->parser, text, top, root, error, "", "not a JSON object")) return false;
  // The parsed document lives in the parser; its root is the tape's second word.
  const dom::document& doc = impl_->parser->doc;
  root_.tape_ = doc.tape.get();
  root_.strings_ = doc.string_buf.get();
  root_.index_ = 1;
  return true;
}

}  // namespace ADVFramework::Json
