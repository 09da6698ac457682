#pragma once
// Frame tasks: coroutines that a behaviour runs across frames.
//
//   FrameTask FadeIn(Node& n) {
//     for (float t = 0; t < 1; t += 0.1f) { n.alpha = t; co_await NextFrame(); }
//     co_await Wait(0.5f);
//     co_await Until([&] { return n.alpha >= 1; });
//     co_await OtherTask();   // runs inline; continues when it completes
//   }
//
// A task does nothing until Behaviour::StartTask runs its first step (up to its first wait); the
// frame loop resumes it after that. Waits count simulated time (the durations of the frames the
// loop ran), so headless runs are deterministic. Every wait resumes in a later frame than the one
// it began in, except EndOfFrame(), which resumes at the end of the current frame if that has
// not been reached yet.
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace ADVFramework {

// When in the frame a waiting task is resumed: after behaviours' Update, or after rendering.
enum class TaskPhase { Update, EndOfFrame };

// What a suspended task waits for; read by the task list.
struct TaskWait {
  enum class Kind { Frame, Time, Until };
  Kind kind = Kind::Frame;
  TaskPhase phase = TaskPhase::Update;
  float seconds = 0;
  std::function<bool()> until;
  std::exception_ptr error;  // thrown by `until`; rethrown inside the task
};

class [[nodiscard]] FrameTask {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    promise_type* root = this;             // the outermost task of a nested chain
    std::coroutine_handle<> current;       // root only: the innermost frame to resume
    std::coroutine_handle<> continuation;  // nested only: the parent awaiting this one
    TaskWait wait;                         // root only
    std::exception_ptr error;
  };

  FrameTask() = default;
  FrameTask(FrameTask&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  FrameTask& operator=(FrameTask&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~FrameTask() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  // Runs the task (its innermost nested frame) up to its next wait or its end.
  void Resume() {
    auto& p = handle_.promise();
    (p.current ? p.current : handle_).resume();
  }
  TaskWait& Pending() const { return handle_.promise().wait; }
  // The exception that ended the task, if any.
  std::exception_ptr Error() const { return handle_ ? handle_.promise().error : nullptr; }
  // Destroys the frame (and the frames of nested tasks it awaits).
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  // Awaiting a task runs it inline; an exception ending it is rethrown in the awaiting task.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      auto& c = child.promise();
      c.root = parent.promise().root;
      c.continuation = parent;
      c.root->current = child;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  NestedAwaiter operator co_await() && noexcept { return {handle_}; }

 private:
  explicit FrameTask(Handle h) : handle_(h) {}
  Handle handle_;
};

inline std::coroutine_handle<> FrameTask::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (!p.continuation) return std::noop_coroutine();
  p.root->current = p.continuation;
  return p.continuation;
}

// The awaitable behind every wait below: hands its wait to the task's root and suspends.
struct WaitAwaiter {
  TaskWait wait;
  bool ready = false;
  FrameTask::promise_type* root = nullptr;

  bool await_ready() const noexcept { return ready; }
  void await_suspend(FrameTask::Handle h) {
    root = h.promise().root;
    root->current = h;
    root->wait = std::move(wait);
  }
  void await_resume() {
    if (!root) return;
    // Drop the predicate now so whatever it captured is not kept alive by the task.
    std::exception_ptr error = std::exchange(root->wait, TaskWait{}).error;
    if (error) std::rethrow_exception(error);
  }
};

// Waits `seconds` of simulated time; Wait(0) waits one frame.
inline WaitAwaiter Wait(float seconds) {
  return {TaskWait{TaskWait::Kind::Time, TaskPhase::Update, seconds < 0 ? 0 : seconds, {}, {}}};
}
// Continues in the next frame, after behaviours' Update.
inline WaitAwaiter NextFrame() { return {TaskWait{}}; }
// Continues after this frame's render (the next frame's, if that point has passed).
inline WaitAwaiter EndOfFrame() { return {TaskWait{TaskWait::Kind::Frame, TaskPhase::EndOfFrame, 0, {}, {}}}; }
// Continues in the first frame the predicate is true, checked once a frame; no wait if it is
// true already.
inline WaitAwaiter Until(std::function<bool()> pred) {
  bool now = pred();
  return {TaskWait{TaskWait::Kind::Until, TaskPhase::Update, 0, std::move(pred), {}}, now};
}

template <class T>
concept Completable = requires(const T& op) {
  { op.IsDone() } -> std::convertible_to<bool>;
};

// Waits for an operation (a web request, a worker job); `op` must outlive the wait.
template <Completable T>
WaitAwaiter WaitFor(const T& op) {
  return Until([&op] { return static_cast<bool>(op.IsDone()); });
}

}  // namespace ADVFramework
