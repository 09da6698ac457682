#pragma once
// A read-only view of a parsed JSON document. The parser underneath is kept out of this header
// so that every record does not pull it in; a Value is valid while its Document lives.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ADVFramework::Json {

class Document;

class Value {
 public:
  enum class Type { Null, Bool, Int, UInt, Double, String, Array, Object };

  Value() = default;
  Type GetType() const;
  bool IsNull() const { return GetType() == Type::Null; }
  bool IsObject() const { return GetType() == Type::Object; }
  bool IsArray() const { return GetType() == Type::Array; }

  // Each getter answers false when the value is not of that kind.
  bool GetBool(bool& out) const;
  bool GetInt64(int64_t& out) const;
  bool GetUInt64(uint64_t& out) const;
  bool GetDouble(double& out) const;  // any number
  bool GetString(std::string_view& out) const;

  // Iteration: a cursor walks an array's elements or an object's members in document order.
  struct Cursor {
    alignas(8) unsigned char state[32];
  };
  bool BeginArray(Cursor& c) const;
  bool NextElement(Cursor& c, Value& element) const;
  bool BeginObject(Cursor& c) const;
  bool NextMember(Cursor& c, std::string_view& key, Value& value) const;

  // The first member with that key, or a Null value.
  Value operator[](std::string_view key) const;
  size_t Size() const;  // elements or members; 0 for scalars

  // The value written back as compact JSON.
  std::string ToJsonText() const;

 private:
  friend class Document;
  alignas(8) unsigned char element_[16]{};
  bool valid_ = false;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  // Parses `text`; false with a message (position included where known) when it is not JSON.
  bool Parse(std::string_view text, std::string* error);
  Value Root() const { return root_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Value root_;
};

}  // namespace ADVFramework::Json
