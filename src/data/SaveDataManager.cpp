#include "data/SaveDataManager.h"

namespace ADVFramework::Utilities {

using platform::StoreProblem;

const SaveDataManager::Pending* SaveDataManager::FindPending(std::string_view key) const {
  auto it = pending_.find(key);
  return it == pending_.end() ? nullptr : &it->second;
}

bool SaveDataManager::Apply(std::string_view key, const Pending& value) {
  switch (value.kind) {
    case Pending::Kind::Text: return store_->SetString(key, value.text) && store_->Flush();
    case Pending::Kind::Int: return store_->SetInt(key, value.number) && store_->Flush();
    case Pending::Kind::Deleted: return store_->DeleteKey(key) && store_->Flush();
  }
  return false;
}

void SaveDataManager::RetryPending(std::string_view except) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->first != except && Apply(it->first, it->second)) it = pending_.erase(it);
    else ++it;
  }
}

bool SaveDataManager::Holds(std::string_view key, const Pending& value) const {
  switch (value.kind) {
    case Pending::Kind::Text: return store_->GetString(key) == value.text;
    case Pending::Kind::Int: return store_->GetInt(key) == value.number;
    case Pending::Kind::Deleted: return !store_->HasKey(key);
  }
  return false;
}

bool SaveDataManager::Write(std::string_view key, Pending value) {
  RetryPending(key);
  // A save of what the store already holds writes nothing: every record is saved again at each
  // save of the game, most of them unchanged, and each write costs a sync of the disk.
  if (!FindPending(key) && Holds(key, value)) {
    UpdateProblem();
    return true;
  }
  const bool ok = Apply(key, value);
  if (ok) {
    if (auto it = pending_.find(key); it != pending_.end()) pending_.erase(it);
  } else {
    pending_.insert_or_assign(std::string(key), std::move(value));
  }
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
  RetryPending({});
  UpdateProblem();
  return pending_.empty();
}

bool SaveDataManager::SetInteger(std::string_view keyword, int val) {
  return Write(keyword, Pending{Pending::Kind::Int, {}, val});
}

int SaveDataManager::GetInteger(std::string_view keyword) const {
  if (const Pending* p = FindPending(keyword)) return p->kind == Pending::Kind::Int ? p->number : 0;
  return store_->GetInt(keyword).value_or(0);
}

bool SaveDataManager::HasKey(std::string_view keyword) const {
  if (const Pending* p = FindPending(keyword)) return p->kind != Pending::Kind::Deleted;
  return store_->HasKey(keyword);
}

bool SaveDataManager::SetString(std::string_view keyword, std::string_view value) {
  return Write(keyword, Pending{Pending::Kind::Text, std::string(value), 0});
}

std::string SaveDataManager::GetString(std::string_view keyword) const {
  if (const Pending* p = FindPending(keyword)) return p->kind == Pending::Kind::Text ? p->text : std::string();
  return store_->GetString(keyword).value_or(std::string());
}

void SaveDataManager::Remove(std::string_view keyword) {
  if (!HasKey(keyword)) return;
  if (!store_->HasKey(keyword)) {
    // Only a save that never arrived: it is dropped, and the store has nothing to delete.
    pending_.erase(pending_.find(keyword));
    UpdateProblem();
    return;
  }
  Write(keyword, Pending{Pending::Kind::Deleted, {}, 0});
}

void SaveDataManager::RemoveAll() {
  pending_.clear();
  if (store_->DeleteAll()) store_->Flush();
  UpdateProblem();
}

void SaveDataManager::ResetAllData() {
  pending_.clear();
  store_->DeleteAll();
  UpdateProblem();
}

void SaveDataManager::KeepUnreadable(std::string_view keyword, const std::string& text,
                                     const std::string& error) {
  std::string side(keyword);
  side += CORRUPT_SUFFIX;
  // Keep the text first; only once it is safe is the damaged record taken away.
  bool kept = SetString(side, text);
  if (kept) Remove(keyword);
  Logger::Error(platform::ErrorCategory::Store, "saved record \"{0}\" could not be read ({1}); {2}", keyword, error,
                kept ? "its text is kept under \"" + side + "\"" : std::string("it is left in place"));
}

}  // namespace ADVFramework::Utilities
