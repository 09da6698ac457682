/*
 * Keeps preferences in values_ and counts the writes and flushes made. The setters, the deletes
 * and a Commit with changes ask Writable() before touching anything, so a failing write leaves the
 * values and the commit count as they were. Reads do not ask, and go on working while writes fail.
 */
#include "platform/headless/MemoryPreferenceStore.h"

namespace platform::headless {

bool MemoryPreferenceStore::HasKey(std::string_view key) const { return values_.Has(key); }
std::optional<std::string> MemoryPreferenceStore::GetString(std::string_view key) const { return values_.Text(key); }
std::optional<int> MemoryPreferenceStore::GetInt(std::string_view key) const { return values_.Int(key); }

// Also records the outcome, clearing an earlier problem when writes work again, so call it once
// per write attempt.
bool MemoryPreferenceStore::Writable() {
  lastProblem_ = failWrites_ ? failAs_ : StoreProblem::None;
  return !failWrites_;
}

bool MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
  if (!Writable()) return false;
  values_.Put(key, std::string(value));
  ++commits_;
  return true;
}

bool MemoryPreferenceStore::SetInt(std::string_view key, int value) {
  if (!Writable()) return false;
  values_.Put(key, value);
  ++commits_;
  return true;
}

bool MemoryPreferenceStore::DeleteKey(std::string_view key) {
  if (!Writable()) return false;
  values_.Erase(key);
  ++commits_;
  return true;
}

bool MemoryPreferenceStore::Commit(std::span<const PreferenceChange> changes) {
  // An empty batch succeeds even while writes are set to fail, and leaves the count and the last
  // problem alone.
  if (changes.empty()) return true;
  if (!Writable()) return false;
  // Applied in the order given, after the one check above; three changes add one to commits_, not
  // three.
  for (const PreferenceChange& c : changes) {
    switch (c.kind) {
      case PreferenceChange::Kind::Text:
        values_.Put(c.key, c.text);
        break;
      case PreferenceChange::Kind::Int:
        values_.Put(c.key, c.number);
        break;
      case PreferenceChange::Kind::Delete:
        values_.Erase(c.key);
        break;
    }
  }
  ++commits_;
  return true;
}

bool MemoryPreferenceStore::DeleteAll() {
  if (!Writable()) return false;
  values_.Clear();
  return true;
}

bool MemoryPreferenceStore::Flush() {
  // Counted before the result is known, so failed flushes count too.
  ++flushes_;
  return !failWrites_;
}

std::vector<std::string> MemoryPreferenceStore::Keys() const { return values_.Keys(); }

}  // namespace platform::headless
