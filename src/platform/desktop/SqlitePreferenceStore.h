#pragma once
// The desktop preference store: one SQLite file in WAL mode with synchronous FULL. Every write,
// and every batch of writes (Commit), is one transaction, on disk when the call returns. A write
// that fails leaves memory as it was and returns false.
//
// Opening reads no record, so it costs the same whatever the store holds: a record is read the
// first time it is asked for (one lookup, by a statement prepared once) and kept in memory from
// then on, as is every write. The store reads the file as it was at open, through a read
// transaction it keeps on a second connection (which changes nothing but copies the log into the
// file): what another process commits after the open is not seen (and is written over by this
// one's writes, key by key), as when every record was read at open. That transaction is renewed
// while this store holds the write lock, once it is sure no other process has committed since the
// open, so that the log is copied into the file and started over as often as SQLite would; when
// another has, every record not yet read is read from the kept state and the second connection goes.
// A new store (nothing to read) and one held exclusively (nobody else writes) need none.
// A read that fails (a disk error, a damaged page of a record never read before) is reported,
// once for a run of failures, and answers nothing; the record is read again when next asked for.
// Until it has been read, a write to it fails (a delete goes): the caller took it for missing.
// A read waits for another connection as the opening does (only while one repairs the log).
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
#include <map>
#include <memory>
#include <variant>

#include "platform/Diagnostics.h"
#include "platform/PreferenceStore.h"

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
  bool Probe(std::string* error);
  // Keeps the store's state at open readable on the second connection; false when it cannot
  // (then every record is read now, as a store without it must).
  bool Pin(const std::string& vfs, int busyTimeoutMs);
  // Every record not yet in memory read from `from`; then nothing is read from the file again.
  bool Load(sqlite3* from, std::string* error);
  // Renews the kept read transaction (see above) and lets the log be copied and restarted.
  bool Advance(std::string* error);
  void Unpin();
  void Repin();           // after a read failed: the kept read transaction taken again if it can be
  int64_t DataVersion();  // changes when another connection commits; -1 when unknown
  struct Absent {};
  using Entry = std::variant<Absent, int, std::string>;
  static Entry ValueAt(sqlite3_stmt* q, int at);  // the kind in column `at`, the value in the next
  const Entry* Find(std::string_view key) const;  // nullptr: not known (a read failed)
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
  sqlite3* reader_ = nullptr;        // holds the state at open; null once all is in memory
  sqlite3_stmt* get_ = nullptr;      // one record, on reader_ (or db_ when nobody else can write)
  sqlite3_stmt* version_ = nullptr;  // PRAGMA data_version on db_
  int64_t openVersion_ = -1;
  int logFrames_ = 0;  // in the log after the last commit
  // What is known of the store: records read or written, and keys known absent. With
  // complete_, every key not here is absent.
  mutable std::map<std::string, Entry, std::less<>> cache_;
  bool complete_ = false;
  mutable int failedReads_ = 0;  // in the current run of read failures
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
