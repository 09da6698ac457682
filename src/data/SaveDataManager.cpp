#include "data/SaveDataManager.h"

#include <vector>

namespace ADVFramework::Utilities {

using platform::StoreProblem;

const SaveDataManager::Pending* SaveDataManager::FindPending(std::string_view key) const {
  if (auto it = staged_.find(key); it != staged_.end()) return &it->second;
  if (auto it = pending_.find(key); it != pending_.end()) return &it->second;
  return nullptr;
}

bool SaveDataManager::Holds(std::string_view key, const Pending& value) const {
  switch (value.kind) {
    case Kind::Text:
      return store_->GetString(key) == value.text;
    case Kind::Int:
      return store_->GetInt(key) == value.number;
    case Kind::Delete:
      return !store_->HasKey(key);
  }
  return false;
}

bool SaveDataManager::Write(std::string_view key, Pending value) {
  if (IsHeld(key)) return false;  // said so when it was read
  staged_.insert_or_assign(std::string(key), std::move(value));
  return depth_ > 0 || CommitAll();
}

bool SaveDataManager::End() {
  if (depth_ == 0) return true;
  return --depth_ > 0 || CommitAll();
}

bool SaveDataManager::CommitAll() {
  // What failed before goes with this transaction, the newer value of a key winning: saves that
  // failed together are written together, and nothing older ever lands after something newer.
  std::map<std::string, Pending, std::less<>> all = std::move(pending_);
  pending_.clear();
  for (auto& [key, value] : staged_) all.insert_or_assign(key, std::move(value));
  staged_.clear();
  std::vector<platform::PreferenceChange> changes;
  changes.reserve(all.size());
  for (auto it = all.begin(); it != all.end();) {
    // A save of what the store already holds writes nothing: every record is saved again at each
    // save of the game, most of them unchanged, and each transaction costs a sync of the disk.
    if (Holds(it->first, it->second)) {
      it = all.erase(it);
      continue;
    }
    changes.push_back({it->second.kind, it->first, it->second.text, it->second.number});
    ++it;
  }
  auto commit = [&] { return store_->Commit(changes) && store_->Flush(); };
  // One failure of the disk may be passing: the transaction is tried once more at once. A lock
  // is not: another process holds it for as long as it does, and it is tried again later.
  const bool ok = changes.empty() || commit() || (store_->LastWriteProblem() != StoreProblem::Locked && commit());
  if (!ok) pending_ = std::move(all);
  UpdateProblem();
  return ok;
}

void SaveDataManager::UpdateProblem() {
  StoreProblem now = StoreProblem::None;
  if (!pending_.empty()) {
    now = store_->LastWriteProblem();
    if (now == StoreProblem::None) now = StoreProblem::Failed;  // an older save is still waiting
  }
  const bool changed = (now == StoreProblem::None) != (problem_ == StoreProblem::None);
  problem_ = now;
  if (changed && onProblemChanged) onProblemChanged(now);
}

bool SaveDataManager::Flush() {
  // Inside a transaction what is kept back goes with it, at its end.
  if (depth_ > 0) return pending_.empty();
  if (!pending_.empty()) CommitAll();
  else UpdateProblem();
  return pending_.empty();
}

void SaveDataManager::RetryDue(double nowSeconds) {
  if (pending_.empty() || depth_ > 0) {
    nextRetry_ = -1;
    return;
  }
  if (nextRetry_ < 0) {
    // The save that just failed was the first try: the next is a wait away.
    nextRetry_ = nowSeconds + (problem_ == StoreProblem::Locked ? RETRY_LOCKED_SECONDS : RETRY_OTHER_SECONDS);
    return;
  }
  if (nowSeconds < nextRetry_) return;
  Flush();
  nextRetry_ = pending_.empty()
                   ? -1
                   : nowSeconds + (problem_ == StoreProblem::Locked ? RETRY_LOCKED_SECONDS : RETRY_OTHER_SECONDS);
}

bool SaveDataManager::SetInteger(std::string_view keyword, int val) {
  return Write(keyword, Pending{Kind::Int, {}, val});
}

int SaveDataManager::GetInteger(std::string_view keyword) const {
  if (const Pending* p = FindPending(keyword)) return p->kind == Kind::Int ? p->number : 0;
  return store_->GetInt(keyword).value_or(0);
}

bool SaveDataManager::HasKey(std::string_view keyword) const {
  if (const Pending* p = FindPending(keyword)) return p->kind != Kind::Delete;
  return store_->HasKey(keyword);
}

bool SaveDataManager::SetString(std::string_view keyword, std::string_view value) {
  return Write(keyword, Pending{Kind::Text, std::string(value), 0});
}

std::string SaveDataManager::GetString(std::string_view keyword) const {
  if (const Pending* p = FindPending(keyword)) return p->kind == Kind::Text ? p->text : std::string();
  return store_->GetString(keyword).value_or(std::string());
}

void SaveDataManager::Remove(std::string_view keyword) {
  if (!HasKey(keyword)) return;
  if (!store_->HasKey(keyword)) {
    // Only a save that never arrived: it is dropped, and the store has nothing to delete.
    if (auto it = staged_.find(keyword); it != staged_.end()) staged_.erase(it);
    if (auto it = pending_.find(keyword); it != pending_.end()) pending_.erase(it);
    UpdateProblem();
    return;
  }
  Write(keyword, Pending{Kind::Delete, {}, 0});
}

void SaveDataManager::RemoveAll() {
  // Wiping everything is asked for by name: the records of a newer game go too.
  held_.clear();
  pending_.clear();
  staged_.clear();
  if (store_->DeleteAll()) store_->Flush();
  UpdateProblem();
}

void SaveDataManager::ResetAllData() {
  held_.clear();
  pending_.clear();
  staged_.clear();
  store_->DeleteAll();
  UpdateProblem();
}

void SaveDataManager::KeepUnreadable(std::string_view keyword, const std::string& text, const std::string& error) {
  std::string side(keyword);
  side += CORRUPT_SUFFIX;
  // Keep the text first; only once it is safe is the damaged record taken away.
  bool kept = SetString(side, text);
  if (kept) Remove(keyword);
  Logger::Error(platform::ErrorCategory::Store, "saved record \"{0}\" could not be read ({1}); {2}", keyword, error,
                kept ? "its text is kept under \"" + side + "\"" : std::string("it is left in place"));
}

void SaveDataManager::KeepOriginal(std::string_view keyword, const std::string& text, const std::string& why) {
  std::string side(keyword);
  side += CORRUPT_SUFFIX;
  const bool kept = SetString(side, text);
  Logger::Error(platform::ErrorCategory::Store, "saved record \"{0}\": {1}; {2}", keyword, why,
                kept ? "its text as it was is kept under \"" + side + "\"" : std::string("its text could not be kept"));
}

void SaveDataManager::HoldNewer(std::string_view keyword, const Json::ReadNotes& notes) {
  if (!held_.emplace(keyword).second) return;
  Logger::Error(platform::ErrorCategory::Store,
                "saved record \"{0}\" was written by a newer game (version {1}; this one knows {2}): read as far "
                "as its fields are known, and not saved over while this game runs",
                keyword, notes.newerVersion, notes.knownVersion);
}

void SaveDataManager::SaveUpgraded(std::string_view keyword, const std::string& text, const Json::ReadNotes& notes,
                                   const std::string& upgraded) {
  Transaction together(*this);
  if (!notes.failure.empty()) {
    // What the steps would have moved is lost to this reading; the text as it was is kept.
    KeepOriginal(keyword, text, "could not be brought up to date (" + notes.failure + "), read as it stood");
  } else {
    Logger::Write(ADVLogType::GameDebug,
                  Format("saved record \"{0}\" brought up to date from version {1}", keyword, notes.upgradedFrom));
  }
  SetString(keyword, upgraded);
}

}  // namespace ADVFramework::Utilities
