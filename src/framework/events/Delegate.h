#pragma once
// A callable that can be compared, so that a handler added to an event can be taken away
// again: two delegates are equal when they call the same function on the same object.
#include <functional>
#include <utility>

namespace ADVFramework {

namespace detail {
template <auto Fn>
inline constexpr char kDelegateTag = 0;  // one address per bound function
}

template <class... Args>
class Delegate {
 public:
  Delegate() = default;

  // A member function of `obj`.
  template <auto Method, class C>
  static Delegate Bind(C* obj) {
    Delegate d;
    d.target_ = obj;
    d.id_ = &detail::kDelegateTag<Method>;
    d.fn_ = [obj](Args... args) { (obj->*Method)(std::forward<Args>(args)...); };
    return d;
  }
  // A free or static function.
  template <auto Fn>
  static Delegate Bind() {
    Delegate d;
    d.id_ = &detail::kDelegateTag<Fn>;
    d.fn_ = [](Args... args) { Fn(std::forward<Args>(args)...); };
    return d;
  }
  // Any callable, identified by `key` (delegates with the same key are equal).
  static Delegate FromCallable(const void* key, std::function<void(Args...)> fn) {
    Delegate d;
    d.target_ = key;
    d.fn_ = std::move(fn);
    return d;
  }

  void operator()(Args... args) const {
    if (fn_) fn_(std::forward<Args>(args)...);
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  friend bool operator==(const Delegate& a, const Delegate& b) { return a.target_ == b.target_ && a.id_ == b.id_; }

 private:
  const void* target_ = nullptr;
  const void* id_ = nullptr;
  std::function<void(Args...)> fn_;
};

}  // namespace ADVFramework
