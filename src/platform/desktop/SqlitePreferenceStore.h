#pragma once
// The desktop preference store: one SQLite file in WAL mode with synchronous FULL. Every write,
// and every batch of writes (Commit), is one transaction, on disk when the call returns; reads
// are served from a copy in memory loaded at open. A write that fails leaves memory as it was
// and returns false.
//
// A store that cannot be used is moved aside (".unreadable-<time>", with its "-wal" and "-shm"
// files, which may hold the latest saves) and a new store is started, so the game still starts;
// the old files are kept together for recovery. Unusable: a file SQLite cannot read as a
// database, a "prefs" table of another shape, or a database or log that is not a plain file (a
// folder, a link, a pipe). An index ("-shm") that is not a plain file is moved aside alone: it
// holds no saves.
//
// Another process holding the store locked fails a write at once (Locked), unless SetLockWait
// allows a wait: a frame never waits out someone else's transaction.
//
// A disk that is full or read-only does not stop the start: the store is opened as far as it
// can be (taking exclusive access, so SQLite needs no shared-memory file; else read-only; else
// empty, in memory), the reason is reported in those words ("disk full", "read-only"),
// and writes fail with that problem until the disk takes them again. A write that fails is
// reported once for a run of failures of the same kind, and again when writes work again.
#include <cstdint>
#include <memory>

#include "platform/Diagnostics.h"
#include "platform/PreferenceStore.h"
#include "platform/PreferenceValues.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::desktop {

class SqlitePreferenceStore final : public IPreferenceStore {
 public:
  // Opens or creates the store at `path`; nullptr with a reason when it cannot. The opening
  // waits up to `busyTimeoutMs` for another connection's lock; writes then wait only as long as
  // SetLockWait says (not at all by default).
  // `vfs` names a registered SQLite VFS (tests inject faults through one); empty: the default.
  // `unsyncedWhenNew`: a store this call creates (no file at `path`) is written without syncing
  // the disk until Settle(): a first start's saves, none of them the player's yet, cost one sync
  // at the end instead of one each. A crash of the process loses nothing (the writes are with
  // the system); a power cut before Settle can lose them, which leaves a first start to redo.
  static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path, std::string* error,
                                                     int busyTimeoutMs = 2000, const std::string& vfs = {},
                                                     bool unsyncedWhenNew = false);
  ~SqlitePreferenceStore() override;

  bool HasKey(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  std::optional<int> GetInt(std::string_view key) const override;
  bool SetString(std::string_view key, std::string_view value) override;
  bool SetInt(std::string_view key, int value) override;
  bool DeleteKey(std::string_view key) override;
  bool DeleteAll() override;
  bool Commit(std::span<const PreferenceChange> changes) override;
  bool Flush() override;  // writes are durable already (or, unsettled, wait for Settle)
  std::vector<std::string> Keys() const override;
  StoreProblem LastWriteProblem() const override { return lastProblem_; }
  void SetLockWait(int milliseconds) override;
  std::string SetAsidePath() const override { return setAside_; }

  const std::string& Path() const { return path_; }
  // Makes every write so far durable and every later one durable when it returns (the log
  // synced, copied into the database and that synced); nothing to do for a settled store.
  // False, reported, when the disk refused; writes are synced from then on all the same.
  bool Settle();
  bool Unsettled() const { return unsynced_; }
  // Rows written since the store opened (each Set or Delete of one key is one).
  int64_t RowsWritten() const;
  // Transactions committed since the store opened (a single write or a whole batch is one).
  int64_t Commits() const { return commits_; }
  // Why the store could not be opened for writing at start; None when it was.
  StoreProblem OpenProblem() const { return openProblem_; }

 private:
  enum class Mode { Normal, Exclusive, ReadOnly, Memory };
  SqlitePreferenceStore() = default;
  // One attempt to open in that mode; the SQLite result code and the problem it shows.
  // `wrongShape` is set when the file opened as a database but its "prefs" table is not ours.
  int TryOpen(Mode mode, const std::string& vfs, int busyTimeoutMs, std::string* why, StoreProblem* problem,
              bool* wrongShape);
  bool Prepare(std::string* error);
  bool Load(std::string* error);
  struct Failure {
    int code = 0;  // SQLITE_OK: none
    std::string message;
    StoreProblem problem = StoreProblem::None;
  };
  Failure Run(sqlite3_stmt* stmt);  // steps and resets it
  bool Step(sqlite3_stmt* stmt, const char* what, std::string_view key);
  void Succeeded();
  bool Failed(const Failure& failure, const char* what, std::string_view key);  // false
  sqlite3_stmt* Bind(const PreferenceChange& change);
  void Remember(const PreferenceChange& change);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* putText_ = nullptr;
  sqlite3_stmt* putInt_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* delAll_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  PreferenceValues cache_;  // what is on disk
  Mode mode_ = Mode::Normal;
  StoreProblem openProblem_ = StoreProblem::None;
  StoreProblem lastProblem_ = StoreProblem::None;
  int failedWrites_ = 0;   // in the current run of failures
  bool unsynced_ = false;  // a new store's writes, not yet synced
  int lockWaitMs_ = 0;
  int64_t commits_ = 0;
  std::string setAside_;
};

}  // namespace platform::desktop
