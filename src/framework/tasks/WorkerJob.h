#pragma once
// Work run on a worker thread whose result the main thread picks up:
//
//   WorkerJob<Image> job([bytes] { return Decode(bytes); });
//   Image img = co_await job;           // inside a frame task: continues on the main thread
//   ... or: co_await WaitFor(job); use job.Result();
//
// Awaiting continues in the first frame whose task pass sees the job done (at once if it is
// done already). Dropping the job does not cancel the work; its result is discarded.
#include <atomic>
#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "framework/tasks/FrameTask.h"
#include "framework/tasks/WorkerPool.h"

namespace ADVFramework {

template <class T>
class WorkerJob {
 public:
  WorkerJob() = default;  // no work: never done

  template <std::invocable F>
  requires(std::is_void_v<T> ||
           std::convertible_to<std::invoke_result_t<F&>, T>) explicit WorkerJob(F work,
                                                                                WorkerPool& pool = WorkerPool::Shared())
      : state_(std::make_shared<State>()) {
    // Held by pointer so move-only callables can travel through the pool's queue.
    auto fn = std::make_shared<F>(std::move(work));
    pool.Post([s = state_, fn] {
      try {
        if constexpr (std::is_void_v<T>) (*fn)();
        else s->value.emplace((*fn)());
      } catch (...) {
        s->error = std::current_exception();
      }
      s->done.store(true, std::memory_order_release);
    });
  }

  // Safe from any thread.
  bool IsDone() const { return state_ && state_->done.load(std::memory_order_acquire); }
  bool Failed() const { return IsDone() && state_->error; }
  // Main thread, once done: the result, or the work's exception rethrown.
  decltype(auto) Result() {
    if (!IsDone()) throw std::logic_error("worker job result read before the job finished");
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (std::is_void_v<T>) return;
    else return (*state_->value);
  }

  struct Awaiter : WaitAwaiter {
    WorkerJob* job;
    decltype(auto) await_resume() {
      WaitAwaiter::await_resume();
      return job->Result();
    }
  };
  Awaiter operator co_await() { return Awaiter{WaitFor(*this), this}; }

 private:
  struct State {
    std::atomic<bool> done{false};
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
  };
  std::shared_ptr<State> state_;
};

}  // namespace ADVFramework
