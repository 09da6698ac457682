#include "platform/desktop/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Diagnostics.h"

namespace platform::desktop {

namespace {
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"  // 0 integer, 1 text
    " value NOT NULL) WITHOUT ROWID;";

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  if (error) *error = msg ? msg : sqlite3_errmsg(db);
  sqlite3_free(msg);
  return false;
}

// Log frames after which the log is copied into the file and started over, as SQLite's own
// automatic checkpoint does (it cannot while a read transaction is kept).
constexpr int kCheckpointFrames = 1000;

// Starts a read transaction that lasts until COMMIT or ROLLBACK: SQLite takes it at the first read.
constexpr const char* kBeginRead = "BEGIN; SELECT 1 FROM prefs LIMIT 1;";

bool IsUnreadable(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

// What a failed call says about the disk. The system's error is asked only for I/O failures,
// where SQLite has just recorded it.
StoreProblem Classify(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  if (primary == SQLITE_FULL) return StoreProblem::DiskFull;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return StoreProblem::Locked;
  if (primary == SQLITE_READONLY) return StoreProblem::ReadOnly;
  if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
    const int sys = sqlite3_system_errno(db);
    if (sys == ENOSPC || sys == EDQUOT) return StoreProblem::DiskFull;
    if (sys == EROFS || sys == EACCES || sys == EPERM) return StoreProblem::ReadOnly;
  }
  return StoreProblem::Failed;
}

// Moves the store file and its write-ahead log and shared-memory index to an unused
// "<path>.unreadable-<time>" name, keeping their suffixes: the log holds the latest saves, so the
// moved-aside copy is whole for whoever recovers it, and a new store never replays an old log.
// The log and index move first (a new store must never find the old log); when one of the files
// cannot move, those already moved go back, so the three stay together.
// Whether anything is at `path`, a link (even one to nothing) or a folder as well as a file.
bool Present(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// With `indexOnly`, only the shared-memory index moves: it holds no saves (SQLite rebuilds it from
// the log), so the store itself stays.
bool MoveAside(const std::string& path, std::string* aside, std::string* error, bool indexOnly = false) {
  namespace fs = std::filesystem;
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string base = path + ".unreadable-" + std::to_string(stamp);
  std::error_code ec;
  std::string target = base;
  for (int n = 2; Present(target) || Present(target + "-wal") || Present(target + "-shm"); ++n)
    target = base + "-" + std::to_string(n);
  std::vector<std::string> moved;
  for (const char* suffix : {"-wal", "-shm", ""}) {
    const std::string from = path + suffix;
    if (!Present(from) || (indexOnly && std::string_view(suffix) != "-shm")) continue;
    fs::rename(from, target + suffix, ec);
    if (ec) {
      if (error) *error = from + ": " + ec.message();
      for (const std::string& back : moved) fs::rename(target + back, path + back, ec);
      return false;
    }
    moved.emplace_back(suffix);
  }
  *aside = target;
  return true;
}
// What makes the store's files unusable before SQLite is let near them: each of the database, its
// log and its index must be a plain file when it is there. A folder cannot be opened, a link may
// lead out of the data folder (or nowhere: SQLite would create its target), and a pipe or a
// device would hang or feed the reads. Empty when they are fine; `suffix` names the file.
std::string UnusableFile(const std::string& path, std::string* suffixFound) {
  namespace fs = std::filesystem;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string file = path + suffix;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) continue;
    const char* what = st.type() == fs::file_type::directory ? "a folder"
                       : st.type() == fs::file_type::symlink ? (fs::exists(file, ec) ? "a link" : "a link to nothing")
                                                             : "not a plain file";
    *suffixFound = suffix;
    return fs::path(file).filename().string() + " is " + what;
  }
  return {};
}

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& path, std::string* error,
                                                                   int busyTimeoutMs, const std::string& vfs,
                                                                   bool unsyncedWhenNew) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // New only when no part of a store is there: a log left without its database still holds saves.
  const bool isNew = unsyncedWhenNew && !Present(path) && !Present(path + "-wal");
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  // A store that cannot be used is moved aside whole (kept for recovery) and a new one started,
  // so the game starts, afresh; the player is told through SetAsidePath.
  std::string setAside;
  auto moveAside = [&](const std::string& why, bool indexOnly = false) {
    std::string aside, moveError;
    if (!MoveAside(path, &aside, &moveError, indexOnly)) {
      if (error)
        *error = "cannot open preference store " + path + ": " + why + "; moving it aside failed: " + moveError;
      return false;
    }
    if (indexOnly) {
      ReportError(ErrorCategory::Store, "preference store " + path + ": " + why + "; moved to " + aside + "-shm");
      return true;
    }
    ReportError(ErrorCategory::Store, "preference store " + path + " cannot be used (" + why + "); moved to " + aside +
                                          ", a new one is started");
    setAside = aside;
    return true;
  };
  std::string suffix;
  if (const std::string bad = UnusableFile(path, &suffix); !bad.empty()) {
    if (!moveAside(bad, suffix == "-shm")) return nullptr;
    // Another of the three may be unusable too: then the store goes aside whole.
    if (suffix == "-shm") {
      if (const std::string worse = UnusableFile(path, &suffix); !worse.empty() && !moveAside(worse)) return nullptr;
    }
  }

  std::string why;
  StoreProblem problem = StoreProblem::None;
  bool wrongShape = false;
  auto attempt = [&](Mode mode, std::string* reason, StoreProblem* found, int* code) {
    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore());
    store->path_ = path;
    store->unsynced_ = isNew && (mode == Mode::Normal || mode == Mode::Exclusive);
    *code = store->TryOpen(mode, vfs, busyTimeoutMs, reason, found, &wrongShape);
    if (*code != SQLITE_OK) store.reset();
    return store;
  };
  int rc = SQLITE_OK;
  auto store = attempt(Mode::Normal, &why, &problem, &rc);
  if (!store && (IsUnreadable(rc) || wrongShape) && Present(path)) {
    if (!moveAside(wrongShape ? "its table is not the store's: " + why : "not a readable database: " + why))
      return nullptr;
    wrongShape = false;
    store = attempt(Mode::Normal, &why, &problem, &rc);
  }
  if (store) {
    store->setAside_ = setAside;
    // A disk mounted read-only opens all the same, for reading only: said now, not at the
    // first save.
    if (sqlite3_db_readonly(store->db_, "main") == 1) {
      store->openProblem_ = store->lastProblem_ = StoreProblem::ReadOnly;
      ReportError(ErrorCategory::Store,
                  "preference store " + path +
                      ": read-only (the data folder takes no writes); the game goes on with what is saved "
                      "and saves nothing");
    }
    return store;
  }

  const std::string said = problem == StoreProblem::DiskFull   ? "disk full (the disk has no room)"
                           : problem == StoreProblem::ReadOnly ? "read-only (the data folder takes no writes)"
                           : problem == StoreProblem::Locked   ? "locked (another process holds the store)"
                                                               : "";
  if (!said.empty() && problem != StoreProblem::Locked) {
    // The game starts all the same, on what can still be read; nothing on disk is changed.
    for (Mode mode : {Mode::Exclusive, Mode::ReadOnly, Mode::Memory}) {
      std::string reason;
      StoreProblem ignored;
      int code;
      auto degraded = attempt(mode, &reason, &ignored, &code);
      if (!degraded) continue;
      degraded->openProblem_ = problem;
      degraded->lastProblem_ = problem;
      degraded->setAside_ = setAside;
      ReportError(ErrorCategory::Store,
                  "preference store " + path + ": " + said + " (" + why + "); " +
                      (mode == Mode::Memory ? "nothing saved could be read, so the game starts afresh"
                                            : "the game goes on with what is saved") +
                      " and saves nothing until the disk takes writes again");
      return degraded;
    }
  }
  if (error) *error = "cannot open preference store " + path + ": " + (said.empty() ? "" : said + ": ") + why;
  return nullptr;
}

int SqlitePreferenceStore::TryOpen(Mode mode, const std::string& vfs, int busyTimeoutMs, std::string* why,
                                   StoreProblem* problem, bool* wrongShape) {
  mode_ = mode;
  const bool memory = mode == Mode::Memory;
  const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc =
      sqlite3_open_v2(memory ? ":memory:" : path_.c_str(), &db_, flags, memory || vfs.empty() ? nullptr : vfs.c_str());
  if (rc != SQLITE_OK) {
    *why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    *problem = Classify(db_, rc);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  }
  // Opening may wait for a lock (no frame runs yet); writes later wait only as SetLockWait says.
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  // Until the store has opened, closing must not checkpoint: that would copy the log into a
  // file that may be damaged and then delete the log, the only whole copy of the latest saves.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  bool ok = true;
  // With exclusive access SQLite keeps the log's index in memory: no shared-memory file to grow.
  if (mode == Mode::Exclusive) ok = Exec(db_, "PRAGMA locking_mode=EXCLUSIVE;", why);
  // A new store unsettled: no syncs, and no checkpoint, so the database file holds only its
  // first page until Settle and everything else is in the log, whose frames are checksummed:
  // after a power cut the log gives back a whole prefix of the writes, never a torn one.
  if (ok && unsynced_) ok = Exec(db_, "PRAGMA synchronous=OFF;", why) && Exec(db_, "PRAGMA wal_autocheckpoint=0;", why);
  if (ok && (mode == Mode::Normal || mode == Mode::Exclusive))
    ok = Exec(db_, "PRAGMA journal_mode=WAL;", why) && (unsynced_ || Exec(db_, "PRAGMA synchronous=FULL;", why));
  // From here on a plain error is the file's content: a "prefs" table (or index, or view) of
  // another shape, which the statements below cannot use.
  const bool opened = ok;
  if (ok && mode != Mode::ReadOnly) ok = Exec(db_, kSchema, why);
  // The stand-in in memory holds nothing and takes no writes: it must not look like saving works.
  if (ok && memory) ok = Exec(db_, "PRAGMA query_only=1;", why);
  complete_ = memory || unsynced_;  // nothing to read: a new store holds only what is written to it
  if (ok) ok = Prepare(why) && Probe(why);
  // Nobody else can write a store held exclusively: it is read where it is written.
  if (ok && !complete_ && mode != Mode::Exclusive && !Pin(vfs, busyTimeoutMs)) ok = Load(db_, why);
  if (ok) {
    if (mode == Mode::Normal || mode == Mode::Exclusive)
      sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db_, lockWaitMs_);
    return SQLITE_OK;
  }
  rc = sqlite3_extended_errcode(db_);
  *problem = Classify(db_, rc);
  if (opened && (rc & 0xff) == SQLITE_ERROR && wrongShape) *wrongShape = true;
  return (rc & 0xff) == SQLITE_OK ? SQLITE_ERROR : rc & 0xff;
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  Settle();
  // The kept read transaction goes first, so that closing copies the whole log into the file.
  Unpin();
  for (sqlite3_stmt* s : {putText_, putInt_, del_, delAll_, begin_, commit_, get_, version_}) sqlite3_finalize(s);
  if (db_) sqlite3_close(db_);
}

bool SqlitePreferenceStore::Prepare(std::string* error) {
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK) return true;
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  };
  return prep(
             "INSERT INTO prefs(key, kind, value) VALUES(?1, 1, ?2) "
             "ON CONFLICT(key) DO UPDATE SET kind = 1, value = excluded.value;",
             &putText_) &&
         prep(
             "INSERT INTO prefs(key, kind, value) VALUES(?1, 0, ?2) "
             "ON CONFLICT(key) DO UPDATE SET kind = 0, value = excluded.value;",
             &putInt_) &&
         prep("DELETE FROM prefs WHERE key = ?1;", &del_) && prep("DELETE FROM prefs;", &delAll_) &&
         // IMMEDIATE: the write lock is taken at the start, so a batch never fails half-way for it.
         prep("BEGIN IMMEDIATE;", &begin_) && prep("COMMIT;", &commit_) &&
         prep("SELECT kind, value FROM prefs WHERE key = ?1;", &get_) && prep("PRAGMA data_version;", &version_);
}

// Reads once where every record will be read, so that a file that cannot be read is found at
// open, not at the first frame.
bool SqlitePreferenceStore::Probe(std::string* error) {
  sqlite3_bind_text(get_, 1, "", 0, SQLITE_STATIC);
  const int rc = sqlite3_step(get_);
  sqlite3_reset(get_);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
  if (error) *error = sqlite3_errmsg(db_);
  return false;
}

int64_t SqlitePreferenceStore::DataVersion() {
  const int64_t version = sqlite3_step(version_) == SQLITE_ROW ? sqlite3_column_int64(version_, 0) : -1;
  sqlite3_reset(version_);
  return version;
}

bool SqlitePreferenceStore::Pin(const std::string& vfs, int busyTimeoutMs) {
  // Read-write, so that it can copy the log into the file (see Advance); it writes nothing else.
  sqlite3* reader = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &reader, SQLITE_OPEN_READWRITE, vfs.empty() ? nullptr : vfs.c_str()) !=
          SQLITE_OK ||
      !Exec(reader, "PRAGMA query_only=1;", nullptr)) {
    sqlite3_close(reader);
    return false;
  }
  sqlite3_busy_timeout(reader, busyTimeoutMs);
  sqlite3_stmt* get = nullptr;
  for (int attempt = 0; attempt < 3 && !get; ++attempt) {
    // The state kept is the one this connection sees only when nobody committed in between.
    const int64_t before = DataVersion();
    if (before < 0 || !Exec(reader, kBeginRead, nullptr)) break;
    if (DataVersion() != before) {
      Exec(reader, "ROLLBACK;", nullptr);
      continue;
    }
    if (sqlite3_prepare_v3(reader, "SELECT kind, value FROM prefs WHERE key = ?1;", -1, SQLITE_PREPARE_PERSISTENT, &get,
                           nullptr) != SQLITE_OK)
      break;
    openVersion_ = before;
  }
  if (!get) {
    sqlite3_close(reader);  // rolls the read transaction back
    return false;
  }
  sqlite3_finalize(get_);
  get_ = get;
  reader_ = reader;
  // The log is copied by Advance from now on, in place of SQLite's automatic checkpoint.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<SqlitePreferenceStore*>(self)->logFrames_ = frames;
        return SQLITE_OK;
      },
      this);
  return true;
}

// SQLite ends a read transaction that met an I/O error. It is taken again as it was when nobody
// committed since the open (checked before and after, as at open); else the state at open is
// gone, and what was not read yet is read as the other process left it, which is said.
void SqlitePreferenceStore::Repin() {
  if (!reader_ || !sqlite3_get_autocommit(reader_)) return;
  const bool same =
      DataVersion() == openVersion_ && Exec(reader_, kBeginRead, nullptr) && DataVersion() == openVersion_;
  if (same) return;
  Exec(reader_, "ROLLBACK;", nullptr);
  ReportError(ErrorCategory::Store, "preference store " + path_ +
                                        ": another process wrote to it while it could not be read; what the game "
                                        "has not read yet is read as that process left it");
  std::string why;
  if (!Load(reader_, &why))
    ReportError(ErrorCategory::Store, "preference store " + path_ + ": reading it failed (" + why + ")");
}

void SqlitePreferenceStore::Unpin() {
  if (!reader_) return;
  sqlite3_finalize(get_);
  get_ = nullptr;
  sqlite3_close(reader_);
  reader_ = nullptr;
  if (db_) sqlite3_wal_autocheckpoint(db_, unsynced_ ? 0 : kCheckpointFrames);
}

bool SqlitePreferenceStore::Advance(std::string* error) {
  if (!reader_ || mode_ != Mode::Normal) return true;
  if (!Exec(db_, "BEGIN IMMEDIATE;", error)) return false;  // another process is writing: later
  if (DataVersion() != openVersion_) {
    // Another process committed since the open: what this store has not read is read now, from
    // the state it kept, and that state is let go.
    Exec(db_, "ROLLBACK;", nullptr);
    ReportError(ErrorCategory::Store, "preference store " + path_ +
                                          ": another process wrote to it; the game goes on with what was there "
                                          "when it started and its own saves");
    return Load(reader_, error);
  }
  // With the write lock held nobody else commits: the file's latest state is the one at open
  // with this store's own writes, which are all in memory. The log, no longer held back, is
  // copied into the file; the read transaction taken after that reads the file alone, so the
  // next write starts the log over.
  Exec(reader_, "COMMIT;", nullptr);
  bool ok = sqlite3_wal_checkpoint_v2(reader_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
  if (!ok && error) *error = sqlite3_errmsg(reader_);
  if (!Exec(reader_, kBeginRead, error)) {
    Exec(reader_, "ROLLBACK;", nullptr);
    ok = Load(db_, error) && ok;  // this connection sees the same state while it holds the lock
  }
  Exec(db_, "ROLLBACK;", nullptr);
  if (ok) logFrames_ = 0;
  return ok;
}

SqlitePreferenceStore::Entry SqlitePreferenceStore::ValueAt(sqlite3_stmt* q, int at) {
  if (sqlite3_column_int(q, at) == 0) return static_cast<int>(sqlite3_column_int64(q, at + 1));
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(q, at + 1));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(q, at + 1)));
}

namespace {
std::string_view Column(sqlite3_stmt* q, int at) {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(q, at));
  return {text ? text : "", static_cast<size_t>(sqlite3_column_bytes(q, at))};
}
}  // namespace

bool SqlitePreferenceStore::Load(sqlite3* from, std::string* error) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(from, "SELECT key, kind, value FROM prefs;", -1, &q, nullptr) != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(from);
    return false;
  }
  // Into a copy, so that a read that fails half-way leaves what is known as it was.
  auto known = cache_;
  int rc;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) known.try_emplace(std::string(Column(q, 0)), ValueAt(q, 1));
  if (rc != SQLITE_DONE) {
    if (error) *error = sqlite3_errmsg(from);
    sqlite3_finalize(q);
    return false;
  }
  sqlite3_finalize(q);
  cache_ = std::move(known);
  complete_ = true;
  Unpin();
  return true;
}

const SqlitePreferenceStore::Entry* SqlitePreferenceStore::Find(std::string_view key) const {
  static const Entry kAbsent{Absent{}};
  if (auto it = cache_.find(key); it != cache_.end()) return &it->second;
  if (complete_) return &kAbsent;
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(get_);
  Entry entry;
  if (rc == SQLITE_ROW) entry = ValueAt(get_, 0);
  const std::string message = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(sqlite3_db_handle(get_));
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  if (!message.empty()) {
    // Not remembered: the record is read again when next asked for.
    if (failedReads_++ == 0)
      ReportError(ErrorCategory::Store, "preference store " + path_ + ": reading \"" + std::string(key) +
                                            "\" failed (" + message + "); the game goes on without it");
    // Reads are all a store does through a const reference; the store itself is never const.
    const_cast<SqlitePreferenceStore*>(this)->Repin();
    return nullptr;
  }
  if (failedReads_ > 0)
    ReportError(ErrorCategory::Store,
                "preference store: reads work again, after " + std::to_string(failedReads_) + " failed");
  failedReads_ = 0;
  return &cache_.emplace(std::string(key), std::move(entry)).first->second;
}

SqlitePreferenceStore::Failure SqlitePreferenceStore::Run(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  Failure f;
  if (rc != SQLITE_DONE) {
    // Read now: a rollback after it replaces the message and the system's error.
    f.code = sqlite3_extended_errcode(db_);
    f.message = sqlite3_errmsg(db_);
    // A store opened read-only or in memory because of the disk fails for that reason.
    f.problem = (mode_ == Mode::ReadOnly || mode_ == Mode::Memory) && openProblem_ != StoreProblem::None
                    ? openProblem_
                    : Classify(db_, rc);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return f;
}

void SqlitePreferenceStore::Succeeded() {
  if (failedWrites_ > 0)
    ReportError(ErrorCategory::Store,
                "preference store: writes work again, after " + std::to_string(failedWrites_) + " failed");
  failedWrites_ = 0;
  lastProblem_ = StoreProblem::None;
  ++commits_;
}

bool SqlitePreferenceStore::Failed(const Failure& f, const char* what, std::string_view key) {
  // A run of failures of one kind is one line: each save retries, and a full disk stays full.
  if (failedWrites_ == 0 || f.problem != lastProblem_)
    ReportError(ErrorCategory::Store, std::string("preference store: ") + what + " of \"" + std::string(key) +
                                          "\" failed (" + StoreProblemText(f.problem) + "): " + f.message);
  ++failedWrites_;
  lastProblem_ = f.problem;
  return false;
}

bool SqlitePreferenceStore::Step(sqlite3_stmt* stmt, const char* what, std::string_view key) {
  const Failure f = Run(stmt);
  if (f.code != SQLITE_OK) return Failed(f, what, key);
  Succeeded();
  return true;
}

sqlite3_stmt* SqlitePreferenceStore::Bind(const PreferenceChange& change) {
  const std::string& key = change.key;
  sqlite3_stmt* stmt = change.kind == PreferenceChange::Kind::Text  ? putText_
                       : change.kind == PreferenceChange::Kind::Int ? putInt_
                                                                    : del_;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (change.kind == PreferenceChange::Kind::Text)
    sqlite3_bind_text(stmt, 2, change.text.data(), static_cast<int>(change.text.size()), SQLITE_STATIC);
  else if (change.kind == PreferenceChange::Kind::Int) sqlite3_bind_int(stmt, 2, change.number);
  return stmt;
}

void SqlitePreferenceStore::Remember(const PreferenceChange& change) {
  switch (change.kind) {
    case PreferenceChange::Kind::Text:
      cache_.insert_or_assign(change.key, Entry(change.text));
      break;
    case PreferenceChange::Kind::Int:
      cache_.insert_or_assign(change.key, Entry(change.number));
      break;
    case PreferenceChange::Kind::Delete:
      cache_.insert_or_assign(change.key, Entry(Absent{}));
      break;
  }
}

int64_t SqlitePreferenceStore::RowsWritten() const { return sqlite3_total_changes64(db_); }

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
  const Entry* e = Find(key);
  return e && !std::holds_alternative<Absent>(*e);
}
std::optional<std::string> SqlitePreferenceStore::GetString(std::string_view key) const {
  const Entry* e = Find(key);
  if (!e || !std::holds_alternative<std::string>(*e)) return std::nullopt;
  return std::get<std::string>(*e);
}
std::optional<int> SqlitePreferenceStore::GetInt(std::string_view key) const {
  const Entry* e = Find(key);
  if (!e || !std::holds_alternative<int>(*e)) return std::nullopt;
  return std::get<int>(*e);
}

bool SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  PreferenceChange c{PreferenceChange::Kind::Text, std::string(key), std::string(value), 0};
  return Commit({&c, 1});
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int value) {
  PreferenceChange c{PreferenceChange::Kind::Int, std::string(key), {}, value};
  return Commit({&c, 1});
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
  PreferenceChange c{PreferenceChange::Kind::Delete, std::string(key), {}, 0};
  return Commit({&c, 1});
}

bool SqlitePreferenceStore::DeleteAll() {
  if (logFrames_ >= kCheckpointFrames && !unsynced_) Advance(nullptr);
  if (!Step(delAll_, "delete", "*")) return false;
  cache_.clear();
  complete_ = true;  // nothing left to read
  Unpin();
  return true;
}

bool SqlitePreferenceStore::Commit(std::span<const PreferenceChange> changes) {
  if (changes.empty()) return true;
  // A record that could not be read is not written over: the caller took it for missing and
  // would replace the player's progress with a default. A delete is meant, and goes.
  for (const PreferenceChange& change : changes) {
    if (change.kind == PreferenceChange::Kind::Delete || complete_ || cache_.contains(change.key)) continue;
    if (Find(change.key) == nullptr)
      return Failed(
          {SQLITE_IOERR_READ, "the stored record could not be read, so it is not replaced", StoreProblem::Failed},
          "write", change.key);
  }
  // A failure here is the checkpoint's, which SQLite's own leaves unsaid too: it is tried again.
  if (logFrames_ >= kCheckpointFrames && !unsynced_) Advance(nullptr);
  const char* what = changes.front().kind == PreferenceChange::Kind::Delete ? "delete" : "write";
  if (changes.size() == 1) {
    // One statement is its own transaction.
    if (!Step(Bind(changes.front()), what, changes.front().key)) return false;
    Remember(changes.front());
    return true;
  }
  if (Failure f = Run(begin_); f.code != SQLITE_OK) return Failed(f, "write", changes.front().key);
  auto undo = [this](const Failure& f, std::string_view key) {
    // Some failures end the transaction themselves; whatever is left of it goes.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return Failed(f, "write", key);
  };
  for (const PreferenceChange& change : changes)
    if (Failure f = Run(Bind(change)); f.code != SQLITE_OK) return undo(f, change.key);
  if (Failure f = Run(commit_); f.code != SQLITE_OK) return undo(f, changes.front().key);
  for (const PreferenceChange& change : changes) Remember(change);
  Succeeded();
  return true;
}

void SqlitePreferenceStore::SetLockWait(int milliseconds) {
  lockWaitMs_ = std::max(0, milliseconds);
  if (db_) sqlite3_busy_timeout(db_, lockWaitMs_);
}

bool SqlitePreferenceStore::Flush() { return true; }

bool SqlitePreferenceStore::Settle() {
  if (!unsynced_ || !db_) return true;
  unsynced_ = false;
  std::string why;
  // With FULL set, the checkpoint syncs the log before it copies it and the database after.
  bool ok = Exec(db_, "PRAGMA synchronous=FULL;", &why) && Exec(db_, "PRAGMA wal_autocheckpoint=1000;", &why);
  if (ok && sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db_);
    ok = false;
  }
  if (!ok)
    ReportError(ErrorCategory::Store, "preference store " + path_ + ": the first saves could not be synced: " + why);
  return ok;
}

std::vector<std::string> SqlitePreferenceStore::Keys() const {
  std::set<std::string, std::less<>> keys;
  if (!complete_) {
    // Not on a frame's path: the keys are listed from the file each time.
    sqlite3* from = sqlite3_db_handle(get_);
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(from, "SELECT key FROM prefs;", -1, &q, nullptr);
    if (rc == SQLITE_OK)
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) keys.emplace(Column(q, 0));
    if (rc != SQLITE_DONE)
      ReportError(ErrorCategory::Store,
                  "preference store " + path_ + ": listing the keys failed (" + sqlite3_errmsg(from) + ")");
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) const_cast<SqlitePreferenceStore*>(this)->Repin();  // as in Find
  }
  for (const auto& [key, entry] : cache_) {
    if (std::holds_alternative<Absent>(entry)) {
      if (auto it = keys.find(key); it != keys.end()) keys.erase(it);
    } else {
      keys.insert(key);
    }
  }
  return {keys.begin(), keys.end()};
}

}  // namespace platform::desktop
