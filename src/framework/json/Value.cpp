#include "framework/json/Value.h"

#include <simdjson.h>

#include <cstring>
#include <new>
#include <vector>

namespace ADVFramework::Json {

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) <= 16 && alignof(dom::element) <= 8);
static_assert(sizeof(dom::array::iterator) + sizeof(dom::array::iterator) <= 32);
static_assert(sizeof(dom::object::iterator) * 2 <= 32);
static_assert(std::is_trivially_copyable_v<dom::element>);
static_assert(std::is_trivially_copyable_v<dom::array::iterator>);
static_assert(std::is_trivially_copyable_v<dom::object::iterator>);

namespace {
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(static_cast<void*>(&v), p, sizeof(T));
  return v;
}
template <class T>
void Store(unsigned char* p, const T& v) {
  std::memcpy(p, static_cast<const void*>(&v), sizeof(T));
}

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
    if (free.size() < 4) free.push_back(std::move(p));
  }
};
thread_local ParserPool t_pool;
}  // namespace

#define ELEM Load<dom::element>(element_)

Value::Type Value::GetType() const {
  if (!valid_) return Type::Null;
  switch (ELEM.type()) {
    case dom::element_type::ARRAY: return Type::Array;
    case dom::element_type::OBJECT: return Type::Object;
    case dom::element_type::INT64: return Type::Int;
    case dom::element_type::UINT64: return Type::UInt;
    case dom::element_type::DOUBLE: return Type::Double;
    case dom::element_type::STRING: return Type::String;
    case dom::element_type::BOOL: return Type::Bool;
    case dom::element_type::NULL_VALUE: return Type::Null;
  }
  return Type::Null;
}

bool Value::GetBool(bool& out) const { return valid_ && ELEM.get_bool().get(out) == simdjson::SUCCESS; }
bool Value::GetInt64(int64_t& out) const { return valid_ && ELEM.get_int64().get(out) == simdjson::SUCCESS; }
bool Value::GetUInt64(uint64_t& out) const { return valid_ && ELEM.get_uint64().get(out) == simdjson::SUCCESS; }
bool Value::GetDouble(double& out) const {
  if (!valid_) return false;
  dom::element e = ELEM;
  switch (e.type()) {
    case dom::element_type::DOUBLE: return e.get_double().get(out) == simdjson::SUCCESS;
    case dom::element_type::INT64: { int64_t i = 0; if (e.get_int64().get(i) != simdjson::SUCCESS) return false; out = static_cast<double>(i); return true; }
    case dom::element_type::UINT64: { uint64_t u = 0; if (e.get_uint64().get(u) != simdjson::SUCCESS) return false; out = static_cast<double>(u); return true; }
    default: return false;
  }
}
bool Value::GetString(std::string_view& out) const {
  return valid_ && ELEM.get_string().get(out) == simdjson::SUCCESS;
}

bool Value::BeginArray(Cursor& c) const {
  dom::array a;
  if (!valid_ || ELEM.get_array().get(a) != simdjson::SUCCESS) return false;
  Store(c.state, a.begin());
  Store(c.state + sizeof(dom::array::iterator), a.end());
  return true;
}

bool Value::NextElement(Cursor& c, Value& element) const {
  auto it = Load<dom::array::iterator>(c.state);
  auto end = Load<dom::array::iterator>(c.state + sizeof(dom::array::iterator));
  if (!(it != end)) return false;
  Store(element.element_, *it);
  element.valid_ = true;
  ++it;
  Store(c.state, it);
  return true;
}

bool Value::BeginObject(Cursor& c) const {
  dom::object o;
  if (!valid_ || ELEM.get_object().get(o) != simdjson::SUCCESS) return false;
  Store(c.state, o.begin());
  Store(c.state + sizeof(dom::object::iterator), o.end());
  return true;
}

bool Value::NextMember(Cursor& c, std::string_view& key, Value& value) const {
  auto it = Load<dom::object::iterator>(c.state);
  auto end = Load<dom::object::iterator>(c.state + sizeof(dom::object::iterator));
  if (!(it != end)) return false;
  key = it.key();
  Store(value.element_, it.value());
  value.valid_ = true;
  ++it;
  Store(c.state, it);
  return true;
}

Value Value::operator[](std::string_view key) const {
  Value out;
  dom::object o;
  if (!valid_ || ELEM.get_object().get(o) != simdjson::SUCCESS) return out;
  for (auto [k, v] : o) {
    if (k == key) {
      Store(out.element_, v);
      out.valid_ = true;
      break;
    }
  }
  return out;
}

size_t Value::Size() const {
  if (!valid_) return 0;
  dom::element e = ELEM;
  if (e.is_array()) return dom::array(e).size();
  if (e.is_object()) return dom::object(e).size();
  return 0;
}

std::string Value::ToJsonText() const {
  if (!valid_) return "null";
  return simdjson::minify(ELEM);
}

struct Document::Impl {
  std::unique_ptr<dom::parser> parser;
  ~Impl() {
    if (parser) t_pool.Give(std::move(parser));
  }
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::Parse(std::string_view text, std::string* error) {
  root_ = Value{};
  if (!impl_->parser) impl_->parser = t_pool.Take();
  dom::element root;
  auto err = impl_->parser->parse(text.data(), text.size(), true).get(root);
  if (err != simdjson::SUCCESS) {
    if (error) *error = simdjson::error_message(err);
    return false;
  }
  Store(root_.element_, root);
  root_.valid_ = true;
  return true;
}

}  // namespace ADVFramework::Json
