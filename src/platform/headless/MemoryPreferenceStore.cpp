#include "platform/headless/MemoryPreferenceStore.h"

namespace platform::headless {

bool MemoryPreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<std::string> MemoryPreferenceStore::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

std::optional<int> MemoryPreferenceStore::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
  return std::get<int>(it->second);
}

bool MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
  if (failWrites_) return false;
  values_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

bool MemoryPreferenceStore::SetInt(std::string_view key, int value) {
  if (failWrites_) return false;
  values_.insert_or_assign(std::string(key), value);
  return true;
}

bool MemoryPreferenceStore::DeleteKey(std::string_view key) {
  if (failWrites_) return false;
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  return true;
}

bool MemoryPreferenceStore::DeleteAll() {
  if (failWrites_) return false;
  values_.clear();
  return true;
}

bool MemoryPreferenceStore::Flush() {
  ++flushes_;
  return !failWrites_;
}

std::vector<std::string> MemoryPreferenceStore::Keys() const {
  std::vector<std::string> out;
  for (auto& [k, v] : values_) out.push_back(k);
  return out;
}

}  // namespace platform::headless
