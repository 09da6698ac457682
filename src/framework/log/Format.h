#pragma once
// Positional formatting: "{0} has {1} coins" with arguments of any printable kind.
// "{{" and "}}" stand for literal braces; a placeholder whose index has no argument is kept as
// written, so a bad format never loses the rest of the line.
#include <charconv>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ADVFramework {

namespace detail {
void AppendDouble(std::string& out, double v);

template <class T>
void AppendArg(std::string& out, const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    out += v ? "True" : "False";
  } else if constexpr (std::is_same_v<D, char>) {
    out += v;
  } else if constexpr (std::is_integral_v<D>) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  } else if constexpr (std::is_enum_v<D>) {
    AppendArg(out, static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (std::is_floating_point_v<D>) {
    AppendDouble(out, static_cast<double>(v));
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    out += std::string_view(v);
  } else if constexpr (std::is_pointer_v<D>) {
    out += v ? "<ptr>" : "null";
  } else {
    static_assert(sizeof(D) == 0, "no log form for this argument type");
  }
}

void FormatInto(std::string& out, std::string_view format, const std::function<void(std::string&, size_t)>* args,
                size_t count);
}  // namespace detail

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  std::string out;
  out.reserve(format.size() + 16 * sizeof...(Args));
  if constexpr (sizeof...(Args) == 0) {
    detail::FormatInto(out, format, nullptr, 0);
  } else {
    const std::function<void(std::string&, size_t)> appenders[] = {
        [&args](std::string& o, size_t) { detail::AppendArg(o, args); }...};
    detail::FormatInto(out, format, appenders, sizeof...(Args));
  }
  return out;
}

}  // namespace ADVFramework
