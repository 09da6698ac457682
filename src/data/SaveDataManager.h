#pragma once
// The one place where the game persists anything between launches: records as JSON text and
// plain values under string keys, over the platform's preference store. Every write is flushed
// to disk before the call returns; there is no batching. A value the store already holds under
// its key is not written again.
//
// A write the store cannot take (a full or read-only disk) is kept in memory: reads see it, and
// it is written again, before anything else, at the next write or Flush. So the game goes on
// with what it holds, and what was saved before is never replaced by less.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json/Record.h"
#include "framework/log/Logger.h"
#include "platform/PreferenceStore.h"

namespace ADVFramework::Utilities {

class SaveDataManager {
 public:
  // Where the text of a record that could not be read is kept: the key followed by this.
  static constexpr std::string_view CORRUPT_SUFFIX = ".corrupt";

  explicit SaveDataManager(platform::IPreferenceStore& store) : store_(&store) {}

  void Init() {}

  // Each Set/Remove returns false when the value did not reach the store; the store has logged
  // why. Callers that cannot act on it may ignore the result.
  bool SetInteger(std::string_view keyword, int val);
  int GetInteger(std::string_view keyword) const;
  bool HasKey(std::string_view keyword) const;
  bool SetString(std::string_view keyword, std::string_view value);
  std::string GetString(std::string_view keyword) const;

  template <Json::Record T>
  bool SetData(std::string_view keyword, const T& data) {
    return SetString(keyword, Json::ToJson(data));
  }

  // The record stored under `keyword`, or no record when the key is absent or holds "{}".
  // A text that cannot be read is no record too: it is logged and moved under the key
  // followed by ".corrupt", so that nothing is lost and the next start is not stopped by it.
  template <Json::Record T>
  std::optional<T> GetData(std::string_view keyword) {
    if (!HasKey(keyword)) return std::nullopt;
    std::string text = GetString(keyword);
    if (text == "{}") return std::nullopt;
    std::string error;
    std::optional<T> out = Json::FromJson<T>(text, &error);
    if (!out) KeepUnreadable(keyword, text, error);
    return out;
  }

  void Remove(std::string_view keyword);
  void RemoveAll();
  void ResetAllData();

  // Writes the saves that failed before; true when none is left waiting.
  bool Flush();
  // Keys whose last save has not reached the store yet.
  size_t PendingCount() const { return pending_.size(); }
  // Why saves are not reaching the store (None while they do).
  platform::StoreProblem Problem() const { return problem_; }
  // Called when saves start failing (with the problem) and when they reach the store again (None);
  // not for each failed save.
  std::function<void(platform::StoreProblem)> onProblemChanged;

  platform::IPreferenceStore& Store() const { return *store_; }

 private:
  struct Pending {
    enum class Kind { Text, Int, Deleted } kind = Kind::Text;
    std::string text;
    int number = 0;
  };
  bool Apply(std::string_view key, const Pending& value);
  bool Write(std::string_view key, Pending value);
  // The store's copy of `key` is that value already.
  bool Holds(std::string_view key, const Pending& value) const;
  void RetryPending(std::string_view except);
  void UpdateProblem();
  const Pending* FindPending(std::string_view key) const;
  void KeepUnreadable(std::string_view keyword, const std::string& text, const std::string& error);

  platform::IPreferenceStore* store_;
  std::map<std::string, Pending, std::less<>> pending_;
  platform::StoreProblem problem_ = platform::StoreProblem::None;
};

}  // namespace ADVFramework::Utilities
