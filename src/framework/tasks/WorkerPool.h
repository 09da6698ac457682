#pragma once
// A few threads that run work off the main thread (decoding, hashing, file scans).
// Work must not touch the scene; it hands its result back through a WorkerJob.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ADVFramework {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 2);
  // Work already running finishes; work still queued is dropped.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Post(std::function<void()> work);
  // Work posted and not finished yet (queued or running). Safe from any thread.
  size_t InFlight() const { return inFlight_.load(std::memory_order_acquire); }
  // The pool shared by the game, created on first use.
  static WorkerPool& Shared();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::atomic<size_t> inFlight_{0};
  std::vector<std::thread> threads_;
};

}  // namespace ADVFramework
