#pragma once
// An in-memory preference store for tests and headless runs. It counts flushes so tests can see
// which operations flush, and can be told to fail writes, to exercise the failure paths.
#include "platform/PreferenceStore.h"
#include "platform/PreferenceValues.h"

namespace platform::headless {

class MemoryPreferenceStore final : public IPreferenceStore {
 public:
  bool HasKey(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  std::optional<int> GetInt(std::string_view key) const override;
  bool SetString(std::string_view key, std::string_view value) override;
  bool SetInt(std::string_view key, int value) override;
  bool DeleteKey(std::string_view key) override;
  bool DeleteAll() override;
  bool Commit(std::span<const PreferenceChange> changes) override;
  bool Flush() override;
  std::vector<std::string> Keys() const override;

  StoreProblem LastWriteProblem() const override { return lastProblem_; }

  int FlushCount() const { return flushes_; }
  // Batches written (a Commit of changes, or one Set or Delete).
  int CommitCount() const { return commits_; }
  // Writes fail (reported as `as`) until told otherwise.
  void SetFailWrites(bool fail, StoreProblem as = StoreProblem::Failed) {
    failWrites_ = fail;
    failAs_ = as;
  }

 private:
  bool Writable();
  PreferenceValues values_;
  int flushes_ = 0;
  int commits_ = 0;
  bool failWrites_ = false;
  StoreProblem failAs_ = StoreProblem::Failed;
  StoreProblem lastProblem_ = StoreProblem::None;
};

}  // namespace platform::headless
