#pragma once
// Field lists for records. A record names its serialisable fields once, in declaration order:
//
//   struct Question {
//     int id = 0;
//     std::string answer;
//     ADV_FIELDS(Question, id, answer)
//   };
//
// The list may name private fields (the macro expands inside the class). Fields of a
// date-time type may be listed but are never carried: the JSON reader and writer skip them.
#include <chrono>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace ADVFramework::Json {

template <class C, class T>
struct FieldDesc {
  using Owner = C;
  using Type = T;
  std::string_view name;
  T C::*member;
};

template <class C, class T>
constexpr FieldDesc<C, T> MakeField(std::string_view name, T C::*member) {
  return {name, member};
}

template <class T>
concept Record = requires {
  T::JsonFields();
};

template <class T>
struct IsTimePoint : std::false_type {};
template <class Clock, class Dur>
struct IsTimePoint<std::chrono::time_point<Clock, Dur>> : std::true_type {};

}  // namespace ADVFramework::Json

namespace ADVFramework {
// The date-time type of records; the JSON serializer does not carry it.
using DateTime = std::chrono::system_clock::time_point;
}  // namespace ADVFramework

// Macro plumbing: apply a macro to each argument (up to 256).
#define ADV_JSON_PARENS ()
#define ADV_JSON_EXPAND(...) ADV_JSON_EXPAND4(ADV_JSON_EXPAND4(ADV_JSON_EXPAND4(ADV_JSON_EXPAND4(__VA_ARGS__))))
#define ADV_JSON_EXPAND4(...) ADV_JSON_EXPAND3(ADV_JSON_EXPAND3(ADV_JSON_EXPAND3(ADV_JSON_EXPAND3(__VA_ARGS__))))
#define ADV_JSON_EXPAND3(...) ADV_JSON_EXPAND2(ADV_JSON_EXPAND2(ADV_JSON_EXPAND2(ADV_JSON_EXPAND2(__VA_ARGS__))))
#define ADV_JSON_EXPAND2(...) ADV_JSON_EXPAND1(ADV_JSON_EXPAND1(ADV_JSON_EXPAND1(ADV_JSON_EXPAND1(__VA_ARGS__))))
#define ADV_JSON_EXPAND1(...) __VA_ARGS__
#define ADV_JSON_FOR_EACH(macro, ...) __VA_OPT__(ADV_JSON_EXPAND(ADV_JSON_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define ADV_JSON_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(, ADV_JSON_FOR_EACH_AGAIN ADV_JSON_PARENS(macro, __VA_ARGS__))
#define ADV_JSON_FOR_EACH_AGAIN() ADV_JSON_FOR_EACH_HELPER
#define ADV_JSON_FIELD(f) ::ADVFramework::Json::MakeField(#f, &AdvJsonSelf::f)

// Declares the record's serialisable fields, in declaration order.
#define ADV_FIELDS(Type, ...)                                               \
 public:                                                                    \
  static constexpr auto JsonFields() {                                      \
    using AdvJsonSelf = Type;                                               \
    return std::make_tuple(ADV_JSON_FOR_EACH(ADV_JSON_FIELD, __VA_ARGS__)); \
  }
