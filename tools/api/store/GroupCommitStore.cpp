// Group commit: the writes of many threads, queued for one writer connection, committed together,
// so that they wait for one flush to disk between them rather than one each. The reads have their
// own connections, so none waits behind a flush.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ApiStore.h"
#include "StoreEngine.h"

namespace pellumo::api {
namespace {

// One queued write: run by the writer inside its group's transaction.
struct Job {
  std::function<bool()> run;  // does the write; whether its changes stand
  bool done = false;
  std::string groupError;  // why the group's transaction did not commit; "" when it did
};

// The read connections, each lent to one call at a time.
class ReaderPool {
 public:
  explicit ReaderPool(std::vector<std::unique_ptr<ApiStore>> readers) : all_(std::move(readers)) {
    for (auto& r : all_) free_.push_back(r.get());
  }

  template <class F>
  auto With(F&& read) {
    ApiStore* store = nullptr;
    {
      std::unique_lock lock(mutex_);
      returned_.wait(lock, [this] { return !free_.empty(); });
      store = free_.back();
      free_.pop_back();
    }
    struct Return {
      ReaderPool& pool;
      ApiStore* store;
      ~Return() {
        {
          std::lock_guard lock(pool.mutex_);
          pool.free_.push_back(store);
        }
        pool.returned_.notify_one();
      }
    } giveBack{*this, store};
    return read(*store);
  }

 private:
  std::vector<std::unique_ptr<ApiStore>> all_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<ApiStore*> free_;
};

class GroupCommitStore final : public ApiStore {
 public:
  GroupCommitStore(std::unique_ptr<StoreEngine> writer, std::vector<std::unique_ptr<ApiStore>> readers,
                   GroupCommitOptions options)
      : writer_(std::move(writer)), readers_(std::move(readers)), options_(std::move(options)) {
    options_.maxWrites = std::max(1, options_.maxWrites);
    thread_ = std::thread([this] { RunWriter(); });
  }
  // What is queued is still written (its callers are waiting for it) before the writer stops.
  ~GroupCommitStore() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    thread_.join();
  }
  GroupCommitStore(const GroupCommitStore&) = delete;
  GroupCommitStore& operator=(const GroupCommitStore&) = delete;

  StoreResult<Account> CreateAccount(std::string_view deviceId, std::int64_t nowSec) override {
    return Write<Account>([&] { return writer_->CreateAccount(deviceId, nowSec); });
  }
  StoreResult<Account> FindByDevice(std::string_view deviceId) override {
    return readers_.With([&](ApiStore& s) { return s.FindByDevice(deviceId); });
  }
  StoreResult<Account> FindBySocial(std::string_view socialId) override {
    return readers_.With([&](ApiStore& s) { return s.FindBySocial(socialId); });
  }
  StoreResult<Account> LinkSocial(AccountId account, std::string_view socialId) override {
    return Write<Account>([&] { return writer_->LinkSocial(account, socialId); });
  }
  StoreResult<std::string> GetData(AccountId account, std::string_view key) override {
    return readers_.With([&](ApiStore& s) { return s.GetData(account, key); });
  }
  StoreResult<bool> SetData(AccountId account, std::string_view key, std::string_view value) override {
    return Write<bool>([&] { return writer_->SetData(account, key, value); });
  }
  StoreResult<SaveVersion> WriteSave(AccountId account, std::int64_t basedOn, std::string_view body,
                                     std::int64_t nowSec) override {
    return Write<SaveVersion>([&] { return writer_->WriteSave(account, basedOn, body, nowSec); });
  }
  StoreResult<SaveDocument> ReadSave(AccountId account, std::optional<std::int64_t> version) override {
    return readers_.With([&](ApiStore& s) { return s.ReadSave(account, version); });
  }
  StoreResult<std::vector<SaveVersion>> ListSaves(AccountId account) override {
    return readers_.With([&](ApiStore& s) { return s.ListSaves(account); });
  }

 private:
  // Queues the write and waits for the commit of its group.
  template <class T, class F>
  StoreResult<T> Write(F&& write) {
    StoreResult<T> result{StoreStatus::Failed, T{}, "the write was not run"};
    Job job;
    job.run = [&] {
      result = write();
      return result.Ok();
    };
    std::unique_lock lock(mutex_);
    queue_.push_back(&job);
    queued_.notify_one();
    committed_.wait(lock, [&] { return job.done; });
    if (!job.groupError.empty()) return {StoreStatus::Failed, T{}, job.groupError};
    return result;
  }

  // Waits for a first write, then (with a wait set) for more, and takes the group.
  std::vector<Job*> NextGroup() {
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return {};
    if (options_.maxWaitMicros > 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(options_.maxWaitMicros);
      queued_.wait_until(lock, until,
                         [this] { return stopping_ || queue_.size() >= static_cast<size_t>(options_.maxWrites); });
    }
    size_t n = std::min(queue_.size(), static_cast<size_t>(options_.maxWrites));
    std::vector<Job*> group(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    return group;
  }

  void RunWriter() {
    for (;;) {
      std::vector<Job*> group = NextGroup();
      if (group.empty()) return;  // stopping, and nothing left
      std::vector<std::function<bool()>> writes;
      writes.reserve(group.size());
      for (Job* job : group) writes.emplace_back(std::ref(job->run));
      std::string err = writer_->InOneTransaction(writes, options_.beforeCommit);
      {
        std::lock_guard lock(mutex_);
        for (Job* job : group) {
          job->groupError = err;
          job->done = true;
        }
      }
      committed_.notify_all();
    }
  }

  std::unique_ptr<StoreEngine> writer_;
  ReaderPool readers_;
  GroupCommitOptions options_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable committed_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

OpenedStore OpenGroupCommitStore(const std::string& location, const StoreOptions& options,
                                 const GroupCommitOptions& group) {
  if (group.readers < 1) return {nullptr, "a group-commit store needs at least one read connection"};
  OpenedEngine writer = OpenEngine(location, options);
  if (!writer.engine) return {nullptr, std::move(writer.error)};
  std::vector<std::unique_ptr<ApiStore>> readers;
  for (int i = 0; i < group.readers; ++i) {
    OpenedStore reader = OpenStore(location, options);
    if (!reader.store) return {nullptr, std::move(reader.error)};
    readers.push_back(std::move(reader.store));
  }
  return {std::make_unique<GroupCommitStore>(std::move(writer.engine), std::move(readers), group), {}};
}

}  // namespace pellumo::api
