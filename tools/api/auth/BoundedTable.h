#pragma once
// A table of per-client state that never holds more than a set number of entries: past the cap,
// the entry touched longest ago is dropped. A flood of new addresses costs old entries, never
// unbounded memory.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace pellumo::api {

template <typename Value>
class BoundedTable {
 public:
  explicit BoundedTable(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // The entry for `key`, made from `fresh` when missing, and marked as the most recent.
  Value& Touch(std::string_view key, const Value& fresh) {
    std::string name(key);
    auto found = index_.find(name);
    if (found != index_.end()) {
      order_.splice(order_.begin(), order_, found->second);
      return found->second->second;
    }
    if (order_.size() >= capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(name, fresh);
    index_.emplace(std::move(name), order_.begin());
    return order_.front().second;
  }

  void Erase(std::string_view key) {
    auto found = index_.find(std::string(key));
    if (found == index_.end()) return;
    order_.erase(found->second);
    index_.erase(found);
  }

  size_t Size() const { return order_.size(); }

 private:
  using Entry = std::pair<std::string, Value>;
  size_t capacity_;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace pellumo::api
