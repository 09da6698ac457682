#pragma once
// A read-only view of a parsed JSON document. The parser underneath is kept out of this header
// so that every record does not pull it in; a Value is valid while its Document lives.
//
// The document is simdjson's DOM: the parser checks the whole text and lays it out as a "tape"
// of 64-bit words (a type tag in the top byte, a payload below; numbers take a second word;
// strings point into a buffer of length-prefixed bytes; an array or object's first word holds
// its element count and the index past its end). Walking that tape here, inline, costs a few
// instructions a value, so reading records is no longer a function call per step.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace ADVFramework::Json {

class Document;
}  // namespace ADVFramework::Json

namespace platform {
enum class JsonTop;
}

namespace ADVFramework::Json {

class Value {
 public:
  enum class Type { Null, Bool, Int, UInt, Double, String, Array, Object };

  Value() = default;
  Type GetType() const {
    if (!tape_) return Type::Null;
    switch (Tag()) {
      case '[':
        return Type::Array;
      case '{':
        return Type::Object;
      case 'l':
        return Type::Int;
      case 'u':
        return Type::UInt;
      case 'd':
        return Type::Double;
      case '"':
        return Type::String;
      case 't':
      case 'f':
        return Type::Bool;
      default:
        return Type::Null;
    }
  }
  bool IsNull() const { return GetType() == Type::Null; }
  bool IsObject() const { return tape_ && Tag() == '{'; }
  bool IsArray() const { return tape_ && Tag() == '['; }

  // Each getter answers false when the value is not of that kind.
  bool GetBool(bool& out) const {
    if (!tape_ || (Tag() != 't' && Tag() != 'f')) return false;
    out = Tag() == 't';
    return true;
  }
  // A whole number that fits.
  bool GetInt64(int64_t& out) const {
    if (!tape_) return false;
    if (Tag() == 'l') return out = Next<int64_t>(), true;
    if (Tag() == 'u' && Next<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) return out = Next<int64_t>(), true;
    return false;
  }
  bool GetUInt64(uint64_t& out) const {
    if (!tape_) return false;
    if (Tag() == 'u') return out = Next<uint64_t>(), true;
    if (Tag() == 'l' && Next<int64_t>() >= 0) return out = Next<uint64_t>(), true;
    return false;
  }
  bool GetDouble(double& out) const {  // any number
    if (!tape_) return false;
    switch (Tag()) {
      case 'd':
        out = Next<double>();
        return true;
      case 'l':
        out = static_cast<double>(Next<int64_t>());
        return true;
      case 'u':
        out = static_cast<double>(Next<uint64_t>());
        return true;
      default:
        return false;
    }
  }
  bool GetString(std::string_view& out) const {
    if (!tape_ || Tag() != '"') return false;
    out = StringAt(index_);
    return true;
  }

  // The kind and the contents of a scalar in one look: `type` says which member holds it
  // (numbers also in `d`; a string is a view into the document). Arrays and objects give
  // only their type.
  struct Scalar {
    Type type = Type::Null;
    bool b = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::string_view s;
  };
  Scalar GetScalar() const {
    Scalar out;
    out.type = GetType();
    switch (out.type) {
      case Type::Bool:
        out.b = Tag() == 't';
        break;
      case Type::Int:
        out.i = Next<int64_t>(), out.d = static_cast<double>(out.i);
        break;
      case Type::UInt:
        out.u = Next<uint64_t>(), out.d = static_cast<double>(out.u);
        break;
      case Type::Double:
        out.d = Next<double>();
        break;
      case Type::String:
        out.s = StringAt(index_);
        break;
      default:
        break;
    }
    return out;
  }

  // Iteration: a cursor walks an array's elements or an object's members in document order.
  struct Cursor {
    size_t at = 0;   // the tape index of the next element (of the next key, in an object)
    size_t end = 0;  // the index of the closing word
  };
  bool BeginArray(Cursor& c) const { return Begin('[', c); }
  bool NextElement(Cursor& c, Value& element) const {
    if (c.at >= c.end) return false;
    element = At(c.at);
    c.at = element.After();
    return true;
  }
  bool BeginObject(Cursor& c) const { return Begin('{', c); }
  bool NextMember(Cursor& c, std::string_view& key, Value& value) const {
    if (c.at >= c.end) return false;
    key = StringAt(c.at);
    value = At(c.at + 1);
    c.at = value.After();
    return true;
  }

  // The first member with that key, or a Null value.
  Value operator[](std::string_view key) const {
    Cursor c;
    std::string_view k;
    Value v;
    if (BeginObject(c))
      while (NextMember(c, k, v))
        if (k == key) return v;
    return {};
  }
  size_t Size() const;  // elements or members; 0 for scalars

  // The value written back as compact JSON.
  std::string ToJsonText() const;

 private:
  friend class Document;
  static constexpr uint64_t kPayload = 0x00FFFFFFFFFFFFFFull;
  static constexpr uint32_t kCountMask = 0xFFFFFF;  // a count of this is "this many or more"

  Value At(size_t index) const {
    Value v;
    v.tape_ = tape_;
    v.strings_ = strings_;
    v.index_ = index;
    return v;
  }
  uint64_t Word() const { return tape_[index_]; }
  char Tag() const { return static_cast<char>(Word() >> 56); }
  template <class T>
  T Next() const {
    T v;
    std::memcpy(&v, &tape_[index_ + 1], sizeof v);
    return v;
  }
  std::string_view StringAt(size_t index) const {
    const uint8_t* p = strings_ + (tape_[index] & kPayload);
    uint32_t length;
    std::memcpy(&length, p, sizeof length);
    return {reinterpret_cast<const char*>(p + sizeof length), length};
  }
  // The index of the value after this one.
  size_t After() const {
    switch (Tag()) {
      case '[':
      case '{':
        return static_cast<uint32_t>(Word());  // past the closing word
      case 'l':
      case 'u':
      case 'd':
        return index_ + 2;
      default:
        return index_ + 1;
    }
  }
  bool Begin(char tag, Cursor& c) const {
    if (!tape_ || Tag() != tag) return false;
    c.at = index_ + 1;
    c.end = static_cast<uint32_t>(Word()) - 1;
    return true;
  }

  const uint64_t* tape_ = nullptr;  // null: no value (reads as null)
  const uint8_t* strings_ = nullptr;
  size_t index_ = 0;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  // Parses `text`; false with a message (position included where known) when it is not JSON.
  bool Parse(std::string_view text, std::string* error);
  // The same, and false (with a message) as well when its top level is not an object.
  bool ParseObject(std::string_view text, std::string* error);
  Value Root() const { return root_; }

 private:
  bool ParseAs(std::string_view text, platform::JsonTop top, std::string* error);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Value root_;
};

}  // namespace ADVFramework::Json
