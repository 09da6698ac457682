#pragma once
// Several connections to one store behind the one ApiStore the server takes: each call borrows a
// free connection and waits when none is. The bench's measure of what a pool would give the API
// server (on PostgreSQL, commits from several connections share the log's flushes and requests
// overlap their round trips); the server itself keeps one connection.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ApiStore.h"

namespace apibench {

class PooledStore final : public pellumo::api::ApiStore {
 public:
  explicit PooledStore(std::vector<std::unique_ptr<pellumo::api::ApiStore>> stores) : stores_(std::move(stores)) {
    for (auto& s : stores_) free_.push_back(s.get());
  }

  using AccountId = pellumo::api::AccountId;
  template <class T>
  using Result = pellumo::api::StoreResult<T>;

  Result<pellumo::api::Account> CreateAccount(std::string_view deviceId, std::int64_t nowSec) override {
    return With([&](ApiStore& s) { return s.CreateAccount(deviceId, nowSec); });
  }
  Result<pellumo::api::Account> FindByDevice(std::string_view deviceId) override {
    return With([&](ApiStore& s) { return s.FindByDevice(deviceId); });
  }
  Result<pellumo::api::Account> FindBySocial(std::string_view socialId) override {
    return With([&](ApiStore& s) { return s.FindBySocial(socialId); });
  }
  Result<pellumo::api::Account> LinkSocial(AccountId account, std::string_view socialId) override {
    return With([&](ApiStore& s) { return s.LinkSocial(account, socialId); });
  }
  Result<std::string> GetData(AccountId account, std::string_view key) override {
    return With([&](ApiStore& s) { return s.GetData(account, key); });
  }
  Result<bool> SetData(AccountId account, std::string_view key, std::string_view value) override {
    return With([&](ApiStore& s) { return s.SetData(account, key, value); });
  }
  Result<pellumo::api::SaveVersion> WriteSave(AccountId account, std::int64_t basedOn, std::string_view body,
                                              std::int64_t nowSec) override {
    return With([&](ApiStore& s) { return s.WriteSave(account, basedOn, body, nowSec); });
  }
  Result<pellumo::api::SaveDocument> ReadSave(AccountId account, std::optional<std::int64_t> version) override {
    return With([&](ApiStore& s) { return s.ReadSave(account, version); });
  }
  Result<std::vector<pellumo::api::SaveVersion>> ListSaves(AccountId account) override {
    return With([&](ApiStore& s) { return s.ListSaves(account); });
  }

 private:
  template <class F>
  auto With(F&& call) -> decltype(call(std::declval<ApiStore&>())) {
    ApiStore* store = nullptr;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !free_.empty(); });
      store = free_.back();
      free_.pop_back();
    }
    auto result = call(*store);
    {
      std::lock_guard lock(mutex_);
      free_.push_back(store);
    }
    ready_.notify_one();
    return result;
  }

  std::vector<std::unique_ptr<ApiStore>> stores_;
  std::vector<ApiStore*> free_;
  std::mutex mutex_;
  std::condition_variable ready_;
};

}  // namespace apibench
