#pragma once
// A multicast event. The list of handlers is immutable and replaced as a whole on every change
// (compare-and-swap), so subscribing is safe from any thread, and a raise calls the handlers
// that were subscribed when it began, in subscription order, even if one of them subscribes or
// unsubscribes others meanwhile.
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "framework/events/Delegate.h"

namespace ADVFramework {

template <class... Args>
class Event {
 public:
  using Handler = Delegate<Args...>;
  using List = std::vector<Handler>;

  // The same handler added twice runs twice.
  void Add(Handler h) {
    auto cur = list_.load();
    for (;;) {
      auto next = std::make_shared<List>(cur ? *cur : List{});
      next->push_back(h);
      if (list_.compare_exchange_weak(cur, std::shared_ptr<const List>(std::move(next)))) return;
    }
  }

  // Takes one registration away: the most recent one of that handler.
  void Remove(const Handler& h) {
    auto cur = list_.load();
    for (;;) {
      if (!cur) return;
      auto it = std::find(cur->rbegin(), cur->rend(), h);
      if (it == cur->rend()) return;
      std::shared_ptr<const List> next;
      if (cur->size() > 1) {
        auto copy = std::make_shared<List>(*cur);
        copy->erase(copy->begin() + (std::distance(it, cur->rend()) - 1));
        next = std::move(copy);
      }
      if (list_.compare_exchange_weak(cur, next)) return;
    }
  }

  void Raise(Args... args) const {
    auto snapshot = list_.load();
    if (!snapshot) return;
    for (const Handler& h : *snapshot) h(args...);
  }

  size_t Count() const {
    auto cur = list_.load();
    return cur ? cur->size() : 0;
  }
  void Clear() { list_.store(nullptr); }

 private:
  std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace ADVFramework
