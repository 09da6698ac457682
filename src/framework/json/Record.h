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
// Records that changed shape carry a version and the steps from older ones (see Upgrade.h).
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/json/Fields.h"
#include "framework/json/Upgrade.h"
#include "framework/json/Value.h"
#include "framework/json/Writer.h"

namespace ADVFramework::Json {

namespace detail {

template <class T>
struct IsSequence : std::false_type {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct IsSequence<std::list<T, A>> : std::true_type {};
template <class T, class A>
struct IsSequence<std::deque<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// --- text to number, for the lenient rules ---
std::string_view Trim(std::string_view s);
bool ParseInteger(std::string_view s, int64_t& out);  // "75", " -3 ", "+4", "7.0"
bool ParseDouble(std::string_view s, double& out);
bool ParseBool(std::string_view s, bool& out);  // "true"/"false" in any case, "1"/"0"

template <class I>
bool FitInteger(int64_t v, I& out) {
  if constexpr (std::is_signed_v<I>) {
    if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<I>::max()))
      return false;
  } else {
    if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<I>::max())) return false;
  }
  out = static_cast<I>(v);
  return true;
}

// Whether a finite double reads into T without becoming infinite: below the midpoint between a
// float's largest and the next power of two, which rounds to infinity.
template <class T>
bool FitsFloat(double d) {
  if constexpr (std::is_same_v<T, float>) return std::fabs(d) < 0x1.ffffffp127;
  else return true;
}

template <class I>
void ReadInteger(const Value::Scalar& v, I& out) {
  int64_t i;
  switch (v.type) {
    case Value::Type::Int:
      FitInteger(v.i, out);
      break;
    case Value::Type::UInt:
      if (v.u <= static_cast<uint64_t>(std::numeric_limits<I>::max())) out = static_cast<I>(v.u);
      break;
    case Value::Type::Double:
      if (std::isfinite(v.d) && std::fabs(v.d) < 9.2e18) FitInteger(static_cast<int64_t>(v.d), out);
      break;
    case Value::Type::String:
      if (ParseInteger(v.s, i)) FitInteger(i, out);
      break;
    default:
      break;
  }
}

template <class T>
void ReadValue(const Value& v, T& out);
template <class T>
void ReadField(const Value& v, T& out);

// A field name as numbers, so that a key is compared in registers: its length, its first
// eight bytes, the next eight and its last eight (overlapping), little-endian.
struct NameKey {
  size_t size = 0;
  uint64_t head = 0;
  uint64_t middle = 0;
  uint64_t tail = 0;
};

constexpr uint64_t PackBytes(std::string_view s, size_t from, size_t n) {
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(s[from + i])) << (8 * i);
  return w;
}

constexpr NameKey MakeNameKey(std::string_view name) {
  NameKey k;
  k.size = name.size();
  if (name.size() < 8) {
    k.head = PackBytes(name, 0, name.size());
  } else if (name.size() <= 24) {
    k.head = PackBytes(name, 0, 8);
    if (name.size() > 16) k.middle = PackBytes(name, 8, 8);
    k.tail = PackBytes(name, name.size() - 8, 8);
  }
  return k;
}

// Whether `key` (from a parsed document) is the name `k` stands for. Loads stay inside the key,
// or reach back into the 4-byte length that precedes every string in the document.
inline bool SameName(std::string_view key, const NameKey& k, std::string_view name) {
  if (key.size() != k.size) return false;
  if constexpr (std::endian::native == std::endian::little) {
    const char* p = key.data();
    const size_t n = key.size();
    uint64_t a = 0, b = 0, m = 0;
    if (n >= 8 && n <= 24) {
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + n - 8, 8);
      if (n > 16) std::memcpy(&m, p + 8, 8);
      return a == k.head && b == k.tail && m == k.middle;
    }
    if (n >= 4 && n < 8) {
      std::memcpy(&a, p + n - 8, 8);
      return (a >> (8 * (8 - n))) == k.head;
    }
  }
  return key == name;
}

// A record's field names and, for each, the function that reads its value in place.
template <Record R>
struct FieldTable {
  static constexpr auto fields = R::JsonFields();
  static constexpr size_t size = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
  using Reader = void (*)(const Value&, R&);

  template <size_t I>
  static void ReadOne(const Value& v, R& r) {
    ReadField(v, r.*(std::get<I>(fields).member));
  }
  template <size_t... I>
  static constexpr std::array<Reader, size> Readers(std::index_sequence<I...>) {
    return {&ReadOne<I>...};
  }
  template <size_t... I>
  static constexpr std::array<std::string_view, size> Names(std::index_sequence<I...>) {
    return {std::get<I>(fields).name...};
  }
  template <size_t... I>
  static constexpr std::array<NameKey, size> Keys(std::index_sequence<I...>) {
    return {MakeNameKey(std::get<I>(fields).name)...};
  }
  static constexpr std::array<Reader, size> readers = Readers(std::make_index_sequence<size>{});
  static constexpr std::array<std::string_view, size> names = Names(std::make_index_sequence<size>{});
  static constexpr std::array<NameKey, size> keys = Keys(std::make_index_sequence<size>{});
  static bool Is(size_t i, std::string_view key) { return SameName(key, keys[i], names[i]); }
};

// The version of R this game knows: 1 for a record that never changed shape.
template <Record R>
int KnownVersion() {
  if constexpr (VersionedRecord<R>) return CurrentVersion<R>();
  else return 1;
}

// A "$version" above what the game knows: the text is a newer game's (noted for the reader).
void NoteStoredVersion(const Value& version, int known);

template <Record R>
void ReadRecord(const Value& v, R& out) {
  using Table = FieldTable<R>;
  Value::Cursor c;
  if (!v.BeginObject(c)) return;
  std::string_view key;
  Value member;
  // Written records name their fields in declaration order, so the field after the last one
  // matched is tried first; any other order still finds its field.
  size_t expected = 0;
  while (v.NextMember(c, key, member)) {
    size_t i = expected;
    if (i >= Table::size || !Table::Is(i, key)) {
      for (i = 0; i < Table::size && !Table::Is(i, key); ++i) {
      }
      if (i == Table::size) {  // not a field: ignored, but for a newer game's version
        if (key == VERSION_KEY) NoteStoredVersion(member, KnownVersion<R>());
        continue;
      }
    }
    Table::readers[i](member, out);  // a repeated key overwrites
    expected = i + 1;
  }
}

// The version an object was written at: its "$version", or 1 without one (or with one that is
// not a whole number from 1 up).
inline int StoredVersion(const Value& v) {
  int64_t version = 0;
  if (!v[VERSION_KEY].GetInt64(version) || version < 1) return 1;
  return version > INT32_MAX ? INT32_MAX : static_cast<int>(version);
}

// A record that changed shape: an older object is brought up to date before it is read; a newer
// one is read as far as its keys are known. Either is noted for whoever reads the text.
template <VersionedRecord R>
void ReadVersioned(const Value& v, R& out) {
  if (!v.IsObject()) return;
  const Upgrades& steps = R::JsonUpgrades();
  const int current = static_cast<int>(steps.size()) + 1;
  const int stored = StoredVersion(v);
  // The current shape, or a newer one read as far as its keys are known (and noted as it is read).
  if (stored >= current) return ReadRecord(v, out);
  ReadNotes* notes = CurrentNotes();
  std::string why;
  std::optional<std::string> text = ApplyUpgrades(v.ToJsonText(), stored, steps, &why);
  Document upgraded;
  if (!text || !upgraded.Parse(*text, &why)) {
    // Read as it stands: what the steps would have moved keeps its default.
    if (notes && notes->failure.empty()) notes->failure = why;
    return ReadRecord(v, out);
  }
  ReadRecord(upgraded.Root(), out);
  if (notes) {
    if (!notes->upgraded || stored < notes->upgradedFrom) notes->upgradedFrom = stored;
    notes->upgraded = true;
  }
}

template <Record R>
void ReadAnyRecord(const Value& v, R& out) {
  if constexpr (VersionedRecord<R>) ReadVersioned(v, out);
  else ReadRecord(v, out);
}

template <class T>
void ReadField(const Value& v, T& out) {
  if constexpr (IsTimePoint<T>::value) {
    // date-times are not carried
  } else {
    ReadValue(v, out);
  }
}

// Every value is read into its place: an element of a list is added and then read, never
// built aside and copied in.
template <class T>
void ReadValue(const Value& v, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    const Value::Scalar sc = v.GetScalar();
    bool b;
    switch (sc.type) {
      case Value::Type::Bool:
        out = sc.b;
        break;
      case Value::Type::String:
        if (ParseBool(sc.s, b)) out = b;
        break;
      case Value::Type::Int:
      case Value::Type::UInt:
      case Value::Type::Double:
        out = sc.d != 0;
        break;
      default:
        break;
    }
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
    ReadInteger(v.GetScalar(), raw);
    out = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    ReadInteger(v.GetScalar(), out);
  } else if constexpr (std::is_floating_point_v<T>) {
    const Value::Scalar sc = v.GetScalar();
    double d = 0;
    const bool number = sc.type == Value::Type::Int || sc.type == Value::Type::UInt || sc.type == Value::Type::Double;
    if (number) d = sc.d;
    // A number the field can't hold (a float past its largest, which would become infinite and
    // then be written as null) is left at the default, as an integer out of range is.
    if ((number || (sc.type == Value::Type::String && ParseDouble(sc.s, d))) && FitsFloat<T>(d))
      out = static_cast<T>(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    std::string_view s;
    if (v.GetString(s)) {
      // Mostly a fresh, empty string: appending skips assign's checks for overlapping text.
      out.clear();
      out.append(s);
    }
  } else if constexpr (IsOptional<T>::value) {
    if (v.IsNull()) {
      out.reset();
    } else {
      out.emplace();
      ReadValue(v, *out);
    }
  } else if constexpr (IsSequence<T>::value) {
    Value::Cursor c;
    if (!v.BeginArray(c)) {
      if (v.IsNull()) out.clear();
      return;
    }
    out.clear();
    if constexpr (requires { out.reserve(size_t{}); }) out.reserve(v.Size());
    Value e;
    while (v.NextElement(c, e)) {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        bool item{};
        ReadValue(e, item);
        out.push_back(item);
      } else {
        ReadValue(e, out.emplace_back());
      }
    }
  } else if constexpr (IsStdArray<T>::value) {
    Value::Cursor c;
    if (!v.BeginArray(c)) return;
    Value e;
    for (size_t i = 0; i < out.size() && v.NextElement(c, e); ++i) ReadValue(e, out[i]);
  } else if constexpr (Record<T>) {
    ReadAnyRecord(v, out);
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

// A field's key as written after an earlier value: `,"name":`, made at compile time.
template <Record R, size_t I>
struct KeyToken {
  static constexpr std::string_view name = std::get<I>(R::JsonFields()).name;
  static constexpr auto text = [] {
    std::array<char, name.size() + 4> t{};
    t[0] = ',';
    t[1] = '"';
    for (size_t i = 0; i < name.size(); ++i) t[2 + i] = name[i];
    t[name.size() + 2] = '"';
    t[name.size() + 3] = ':';
    return t;
  }();
};

template <Record R, size_t... I>
void WriteFields(Writer& w, const R& r, std::index_sequence<I...>) {
  constexpr auto fields = R::JsonFields();
  (
      [&] {
        using FT = typename std::tuple_element_t<I, std::remove_const_t<decltype(fields)>>::Type;
        if constexpr (!IsTimePoint<FT>::value) {
          w.KeyToken({KeyToken<R, I>::text.data(), KeyToken<R, I>::text.size()});
          WriteValue(w, r.*(std::get<I>(fields).member));
        }
      }(),
      ...);
}

template <Record R>
void WriteRecord(Writer& w, const R& r) {
  // Field names are identifiers, so they are written as they stand.
  static_assert(HasPlainNames<R>(), "a field name needs no escaping");
  w.BeginObject();
  if constexpr (VersionedRecord<R>) {
    // Version 1 is written without it, as records always were.
    if (const int version = CurrentVersion<R>(); version > 1) {
      w.Key(VERSION_KEY);
      w.Integer(version);
    }
  }
  WriteFields(w, r, std::make_index_sequence<std::tuple_size_v<std::remove_const_t<decltype(R::JsonFields())>>>{});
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
// `notes`, when given, learns of objects brought up to date or newer than the game knows.
template <Record R>
bool FromJsonOverwrite(std::string_view text, R& into, std::string* error = nullptr, ReadNotes* notes = nullptr) {
  Document doc;
  if (!doc.ParseObject(text, error)) return false;
  detail::NotesScope scope(notes);
  detail::ReadAnyRecord(doc.Root(), into);
  return true;
}

// A new record read from `text`; nullopt (with a message) when the text cannot be read.
template <Record R>
std::optional<R> FromJson(std::string_view text, std::string* error = nullptr, ReadNotes* notes = nullptr) {
  R out{};
  if (!FromJsonOverwrite(text, out, error, notes)) return std::nullopt;
  return out;
}

// Reads a record from an already parsed value (for documents that embed records).
template <Record R>
void ReadFrom(const Value& v, R& into) {
  detail::ReadAnyRecord(v, into);
}

}  // namespace ADVFramework::Json
