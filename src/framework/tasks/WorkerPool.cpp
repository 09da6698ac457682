/*
 * Runs posted callables on a fixed set of threads that share one queue. Posting appends under the
 * mutex and wakes one thread, which takes the oldest item.
 */
#include "framework/tasks/WorkerPool.h"

#include <algorithm>

namespace ADVFramework {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Dropped items never reach the decrement in Run, so they are subtracted here.
    inFlight_.fetch_sub(queue_.size(), std::memory_order_acq_rel);
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    inFlight_.fetch_add(1, std::memory_order_acq_rel);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

WorkerPool& WorkerPool::Shared() {
  // hardware_concurrency may report 0, which clamps to 1; 6 gives 3 and 16 gives 4.
  static WorkerPool pool(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
  return pool;
}

void WorkerPool::Run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked so other threads can post and take work meanwhile.
    work();
    inFlight_.fetch_sub(1, std::memory_order_acq_rel);
  }
}

}  // namespace ADVFramework
