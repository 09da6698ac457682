#pragma once
// The one place where the game persists anything between launches: records as JSON text and
// plain values under string keys, over the platform's preference store. Every write reaches the
// disk before the call returns. A value the store already holds under its key is not written
// again.
//
// Saves that belong together are one transaction: the writes made while a Transaction is open
// are held and committed together when the outermost one closes, so a kill leaves all of them
// or none (a gift's id and its coins, a question's level and its pay, a pack and its price).
//
// A write the store cannot take (a full or read-only disk, a store another process holds
// locked) is kept in memory: reads see it, and it is written again, with everything else kept
// back, in the same transaction as the next write, at Flush, or when RetryDue finds its time
// has come. So the game goes on with what it holds, what was saved before is never replaced by
// less, and what belongs together still lands together.
//
// Records that changed shape (see framework/json/Upgrade.h) are brought up to date as they are
// read and saved back at once in their new shape. A record written by a newer game than this one
// is read as far as this game knows its fields and is never saved over (nor removed) while the
// game runs: playing an older build for a while must not throw away what the newer one saved.
#include <functional>
#include <map>
#include <optional>
#include <set>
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
  // Seconds between two tries of saves kept back: a lock usually goes soon; a full or
  // read-only disk seldom does.
  static constexpr double RETRY_LOCKED_SECONDS = 1;
  static constexpr double RETRY_OTHER_SECONDS = 5;

  explicit SaveDataManager(platform::IPreferenceStore& store) : store_(&store) {}

  void Init() {}

  // Writes made while one is open are committed together when the outermost one ends (or at
  // its Commit). Nested ones join the outer one.
  class Transaction {
   public:
    explicit Transaction(SaveDataManager& save) : save_(&save) { save_->Begin(); }
    ~Transaction() { Commit(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Ends it now. True when its writes reached the store (or, nested, will with the outer one).
    bool Commit() {
      if (!save_) return ok_;
      SaveDataManager* save = save_;
      save_ = nullptr;
      ok_ = save->End();
      return ok_;
    }

   private:
    SaveDataManager* save_;
    bool ok_ = true;
  };

  // Each Set/Remove returns false when the value did not reach the store; the store has logged
  // why (or the key holds a newer game's record, see IsHeld). Inside a transaction they hold the value and answer true;
  // the commit tells. Callers that cannot act on it may ignore the result.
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
  // An older shape is brought up to date and saved back; a newer one is held (see above).
  template <Json::Record T>
  std::optional<T> GetData(std::string_view keyword) {
    if (!HasKey(keyword)) return std::nullopt;
    std::string text = GetString(keyword);
    if (text == "{}") return std::nullopt;
    std::string error;
    Json::ReadNotes notes;
    std::optional<T> out = Json::FromJson<T>(text, &error, &notes);
    if (!out) KeepUnreadable(keyword, text, error);
    else if (notes.newerVersion > 0) HoldNewer(keyword, notes);
    else if (notes.upgraded || !notes.failure.empty()) SaveUpgraded(keyword, text, notes, Json::ToJson(*out));
    return out;
  }

  // Whether the record under `keyword` was written by a newer game and is not saved over.
  bool IsHeld(std::string_view keyword) const { return held_.find(keyword) != held_.end(); }

  // Keeps `text` under the key followed by ".corrupt" and logs why, leaving the record itself
  // in place: for a record that was read, but only after a value of it was mended.
  void KeepOriginal(std::string_view keyword, const std::string& text, const std::string& why);

  void Remove(std::string_view keyword);
  void RemoveAll();
  void ResetAllData();

  // Writes the saves kept back; true when none is left waiting.
  bool Flush();
  // Flushes when saves are kept back and their next try is due at `nowSeconds` (any steady
  // clock); cheap when nothing waits. The game calls it every frame.
  void RetryDue(double nowSeconds);
  // Keys whose last save has not reached the store yet.
  size_t PendingCount() const { return pending_.size(); }
  bool InTransaction() const { return depth_ > 0; }
  // Why saves are not reaching the store (None while they do).
  platform::StoreProblem Problem() const { return problem_; }
  // Called when saves start failing (with the problem) and when they reach the store again (None);
  // not for each failed save.
  std::function<void(platform::StoreProblem)> onProblemChanged;

  platform::IPreferenceStore& Store() const { return *store_; }

 private:
  using Kind = platform::PreferenceChange::Kind;
  struct Pending {
    Kind kind = Kind::Text;
    std::string text;
    int number = 0;
  };
  void Begin() { ++depth_; }
  bool End();
  bool Write(std::string_view key, Pending value);
  // Commits what is kept back and what the transaction holds, together.
  bool CommitAll();
  // The store's copy of `key` is that value already.
  bool Holds(std::string_view key, const Pending& value) const;
  void UpdateProblem();
  const Pending* FindPending(std::string_view key) const;
  void KeepUnreadable(std::string_view keyword, const std::string& text, const std::string& error);
  void HoldNewer(std::string_view keyword, const Json::ReadNotes& notes);
  void SaveUpgraded(std::string_view keyword, const std::string& text, const Json::ReadNotes& notes,
                    const std::string& upgraded);

  platform::IPreferenceStore* store_;
  std::map<std::string, Pending, std::less<>> pending_;  // failed before: written first, again
  std::map<std::string, Pending, std::less<>> staged_;   // the open transaction's writes
  int depth_ = 0;
  platform::StoreProblem problem_ = platform::StoreProblem::None;
  double nextRetry_ = -1;                    // < 0: at the first RetryDue
  std::set<std::string, std::less<>> held_;  // records of a newer game: never written over
};

}  // namespace ADVFramework::Utilities
