#pragma once
// The values of a preference store held in memory: each key holds an integer or a text.
// Stores keep one of these as their readable copy, so reads never touch the disk.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class PreferenceValues {
 public:
  bool Has(std::string_view key) const { return values_.find(key) != values_.end(); }
  std::optional<std::string> Text(std::string_view key) const { return Get<std::string>(key); }
  std::optional<int> Int(std::string_view key) const { return Get<int>(key); }
  void Put(std::string_view key, std::string value) { values_.insert_or_assign(std::string(key), std::move(value)); }
  void Put(std::string_view key, int value) { values_.insert_or_assign(std::string(key), value); }
  void Erase(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  }
  void Clear() { values_.clear(); }
  std::vector<std::string> Keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& entry : values_) out.push_back(entry.first);
    return out;
  }

 private:
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
};

}  // namespace platform
