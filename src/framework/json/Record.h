#pragma once
// The record serializer: one generic reader and writer for every record with a field list
// (see Fields.h).
//
// Writing: field names as keys in declaration order; enumerations as integers; nested records
// as objects; vectors, arrays and lists as JSON arrays; an empty optional as null; date-time
// fields left out.
// Reading is lenient: unknown keys are ignored, missing keys and values of the wrong kind leave
// the field at its default, and a text holding a number or a boolean ("75", "true") is read
// into a numeric or boolean field. Only text that is not JSON at all, or whose top level is not
// an object, is an error.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/json/Fields.h"
#include "framework/json/Value.h"
#include "framework/json/Writer.h"

namespace ADVFramework::Json {

namespace detail {

template <class T> struct IsSequence : std::false_type {};
template <class T, class A> struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, class A> struct IsSequence<std::list<T, A>> : std::true_type {};
template <class T, class A> struct IsSequence<std::deque<T, A>> : std::true_type {};
template <class T> struct IsStdArray : std::false_type {};
template <class T, size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// --- text to number, for the lenient rules ---
std::string_view Trim(std::string_view s);
bool ParseInteger(std::string_view s, int64_t& out);  // "75", " -3 ", "+4", "7.0"
bool ParseDouble(std::string_view s, double& out);
bool ParseBool(std::string_view s, bool& out);        // "true"/"false" in any case, "1"/"0"

template <class I>
bool FitInteger(int64_t v, I& out) {
  if constexpr (std::is_signed_v<I>) {
    if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<I>::max()))
      return false;
  } else {
    if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<I>::max()))
      return false;
  }
  out = static_cast<I>(v);
  return true;
}

template <class I>
void ReadInteger(const Value& v, I& out) {
  int64_t i;
  uint64_t u;
  double d;
  std::string_view s;
  switch (v.GetType()) {
    case Value::Type::Int: v.GetInt64(i); FitInteger(i, out); break;
    case Value::Type::UInt:
      v.GetUInt64(u);
      if (u <= static_cast<uint64_t>(std::numeric_limits<I>::max())) out = static_cast<I>(u);
      break;
    case Value::Type::Double:
      v.GetDouble(d);
      if (std::isfinite(d) && std::fabs(d) < 9.2e18) FitInteger(static_cast<int64_t>(d), out);
      break;
    case Value::Type::String:
      v.GetString(s);
      if (ParseInteger(s, i)) FitInteger(i, out);
      break;
    default: break;
  }
}

template <class T>
void ReadValue(const Value& v, T& out);
template <class T>
void ReadField(const Value& v, T& out);

template <Record R>
void ReadRecord(const Value& v, R& out) {
  Value::Cursor c;
  if (!v.BeginObject(c)) return;
  std::string_view key;
  Value member;
  constexpr auto fields = R::JsonFields();
  while (v.NextMember(c, key, member)) {
    std::apply(
        [&](const auto&... f) {
          // The first field of that name takes the value; a repeated key overwrites.
          (void)((f.name == key ? (ReadField(member, out.*(f.member)), true) : false) || ...);
        },
        fields);
  }
}

template <class T>
void ReadField(const Value& v, T& out) {
  if constexpr (IsTimePoint<T>::value) {
    // date-times are not carried
  } else {
    ReadValue(v, out);
  }
}

template <class T>
void ReadValue(const Value& v, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    bool b;
    std::string_view s;
    double d;
    if (v.GetBool(b)) out = b;
    else if (v.GetString(s)) { if (ParseBool(s, b)) out = b; }
    else if (v.GetDouble(d)) out = d != 0;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
    ReadInteger(v, raw);
    out = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    ReadInteger(v, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d;
    std::string_view s;
    if (v.GetDouble(d)) out = static_cast<T>(d);
    else if (v.GetString(s) && ParseDouble(s, d)) out = static_cast<T>(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    std::string_view s;
    if (v.GetString(s)) out.assign(s);
  } else if constexpr (IsOptional<T>::value) {
    if (v.IsNull()) {
      out.reset();
    } else {
      typename T::value_type inner{};
      ReadValue(v, inner);
      out = std::move(inner);
    }
  } else if constexpr (IsSequence<T>::value) {
    Value::Cursor c;
    if (!v.BeginArray(c)) {
      if (v.IsNull()) out.clear();
      return;
    }
    out.clear();
    Value e;
    while (v.NextElement(c, e)) {
      typename T::value_type item{};
      ReadValue(e, item);
      out.push_back(std::move(item));
    }
  } else if constexpr (IsStdArray<T>::value) {
    Value::Cursor c;
    if (!v.BeginArray(c)) return;
    Value e;
    for (size_t i = 0; i < out.size() && v.NextElement(c, e); ++i) ReadValue(e, out[i]);
  } else if constexpr (Record<T>) {
    ReadRecord(v, out);
  } else {
    static_assert(sizeof(T) == 0, "this field type has no JSON form");
  }
}

template <class T>
void WriteValue(Writer& w, const T& v);

constexpr bool IsPlainName(std::string_view name) {
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return !name.empty();
}

template <Record R>
constexpr bool HasPlainNames() {
  return std::apply([](const auto&... f) { return (IsPlainName(f.name) && ...); }, R::JsonFields());
}

template <Record R>
void WriteRecord(Writer& w, const R& r) {
  // Field names are identifiers, so they are written as they stand.
  static_assert(HasPlainNames<R>(), "a field name needs no escaping");
  w.BeginObject();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              using FT = typename std::decay_t<decltype(f)>::Type;
              if constexpr (!IsTimePoint<FT>::value) {
                w.PlainKey(f.name);
                WriteValue(w, r.*(f.member));
              }
            }(),
            ...);
      },
      R::JsonFields());
  w.EndObject();
}

template <class T>
void WriteValue(Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(v);
  } else if constexpr (std::is_enum_v<T>) {
    w.Integer(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_integral_v<T>) {
    w.Integer(v);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Double(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(v);
  } else if constexpr (IsOptional<T>::value) {
    if (v) WriteValue(w, *v);
    else w.Null();
  } else if constexpr (IsSequence<T>::value || IsStdArray<T>::value) {
    w.BeginArray();
    for (const auto& e : v) WriteValue(w, e);
    w.EndArray();
  } else if constexpr (Record<T>) {
    WriteRecord(w, v);
  } else {
    static_assert(sizeof(T) == 0, "this field type has no JSON form");
  }
}

}  // namespace detail

// The record as JSON text.
template <Record R>
std::string ToJson(const R& record) {
  // Records of one type write texts of about one size: the last one's, and a little more, is
  // reserved, so a large text is not copied over and over as it grows.
  thread_local size_t lastSize = 0;
  std::string out;
  out.reserve(std::max<size_t>(64, lastSize + lastSize / 8));
  Writer w(out);
  detail::WriteRecord(w, record);
  lastSize = out.size();
  return out;
}

// Reads `text` over `into`: fields the text names are replaced, others keep their values.
// False (with a message) when the text is not JSON or its top level is not an object.
template <Record R>
bool FromJsonOverwrite(std::string_view text, R& into, std::string* error = nullptr) {
  Document doc;
  if (!doc.Parse(text, error)) return false;
  if (!doc.Root().IsObject()) {
    if (error) *error = "JSON must represent an object";
    return false;
  }
  detail::ReadRecord(doc.Root(), into);
  return true;
}

// A new record read from `text`; nullopt (with a message) when the text cannot be read.
template <Record R>
std::optional<R> FromJson(std::string_view text, std::string* error = nullptr) {
  R out{};
  if (!FromJsonOverwrite(text, out, error)) return std::nullopt;
  return out;
}

// Reads a record from an already parsed value (for documents that embed records).
template <Record R>
void ReadFrom(const Value& v, R& into) {
  detail::ReadRecord(v, into);
}

}  // namespace ADVFramework::Json
