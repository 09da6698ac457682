#include "platform/desktop/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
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

bool IsUnreadable(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

// What a failed call says about the disk. The system's error is asked only for I/O failures,
// where SQLite has just recorded it.
StoreProblem Classify(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  if (primary == SQLITE_FULL) return StoreProblem::DiskFull;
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
bool MoveAside(const std::string& path, std::string* aside, std::string* error) {
  namespace fs = std::filesystem;
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string base = path + ".unreadable-" + std::to_string(stamp);
  std::error_code ec;
  std::string target = base;
  for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec) || fs::exists(target + "-shm", ec); ++n)
    target = base + "-" + std::to_string(n);
  std::vector<std::string> moved;
  for (const char* suffix : {"-wal", "-shm", ""}) {
    const std::string from = path + suffix;
    if (suffix[0] && !fs::exists(from, ec)) continue;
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
}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& path, std::string* error,
                                                                    int busyTimeoutMs, const std::string& vfs,
                                                                    bool unsyncedWhenNew) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // New only when no part of a store is there: a log left without its database still holds saves.
  const bool isNew = unsyncedWhenNew && !fs::exists(path, ec) && !fs::exists(path + "-wal", ec) && !ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  std::string why;
  StoreProblem problem = StoreProblem::None;
  auto attempt = [&](Mode mode, std::string* reason, StoreProblem* found, int* code) {
    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore());
    store->path_ = path;
    store->unsynced_ = isNew && (mode == Mode::Normal || mode == Mode::Exclusive);
    *code = store->TryOpen(mode, vfs, busyTimeoutMs, reason, found);
    if (*code != SQLITE_OK) store.reset();
    return store;
  };
  int rc = SQLITE_OK;
  auto store = attempt(Mode::Normal, &why, &problem, &rc);
  if (!store && IsUnreadable(rc) && fs::exists(path)) {
    std::string aside, moveError;
    if (!MoveAside(path, &aside, &moveError)) {
      if (error) *error = "cannot open preference store " + path + ": " + why + "; moving it aside failed: " + moveError;
      return nullptr;
    }
    ReportError(ErrorCategory::Store,
                "preference store " + path + " is not a readable database (" + why + "); moved to " + aside);
    store = attempt(Mode::Normal, &why, &problem, &rc);
  }
  if (store) {
    // A disk mounted read-only opens all the same, for reading only: said now, not at the
    // first save.
    if (sqlite3_db_readonly(store->db_, "main") == 1) {
      store->openProblem_ = store->lastProblem_ = StoreProblem::ReadOnly;
      ReportError(ErrorCategory::Store, "preference store " + path +
                                            ": read-only (the data folder takes no writes); the game goes on with what is saved "
                                            "and saves nothing");
    }
    return store;
  }

  const std::string said = problem == StoreProblem::DiskFull   ? "disk full (the disk has no room)"
                           : problem == StoreProblem::ReadOnly ? "read-only (the data folder takes no writes)"
                                                               : "";
  if (!said.empty()) {
    // The game starts all the same, on what can still be read; nothing on disk is changed.
    for (Mode mode : {Mode::Exclusive, Mode::ReadOnly, Mode::Memory}) {
      std::string reason;
      StoreProblem ignored;
      int code;
      auto degraded = attempt(mode, &reason, &ignored, &code);
      if (!degraded) continue;
      degraded->openProblem_ = problem;
      degraded->lastProblem_ = problem;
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
                                   StoreProblem* problem) {
  mode_ = mode;
  const bool memory = mode == Mode::Memory;
  const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(memory ? ":memory:" : path_.c_str(), &db_, flags,
                           memory || vfs.empty() ? nullptr : vfs.c_str());
  if (rc != SQLITE_OK) {
    *why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    *problem = Classify(db_, rc);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  }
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
  if (ok && mode != Mode::ReadOnly) ok = Exec(db_, kSchema, why);
  // The stand-in in memory holds nothing and takes no writes: it must not look like saving works.
  if (ok && memory) ok = Exec(db_, "PRAGMA query_only=1;", why);
  if (ok) ok = Prepare(why) && Load(why);
  if (ok) {
    if (mode == Mode::Normal || mode == Mode::Exclusive)
      sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return SQLITE_OK;
  }
  rc = sqlite3_extended_errcode(db_);
  *problem = Classify(db_, rc);
  return (rc & 0xff) == SQLITE_OK ? SQLITE_ERROR : rc & 0xff;
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  Settle();
  for (sqlite3_stmt* s : {putText_, putInt_, del_, delAll_}) sqlite3_finalize(s);
  if (db_) sqlite3_close(db_);
}

bool SqlitePreferenceStore::Prepare(std::string* error) {
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK) return true;
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  };
  return prep("INSERT INTO prefs(key, kind, value) VALUES(?1, 1, ?2) "
              "ON CONFLICT(key) DO UPDATE SET kind = 1, value = excluded.value;", &putText_) &&
         prep("INSERT INTO prefs(key, kind, value) VALUES(?1, 0, ?2) "
              "ON CONFLICT(key) DO UPDATE SET kind = 0, value = excluded.value;", &putInt_) &&
         prep("DELETE FROM prefs WHERE key = ?1;", &del_) && prep("DELETE FROM prefs;", &delAll_);
}

bool SqlitePreferenceStore::Load(std::string* error) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs;", -1, &q, nullptr) != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), sqlite3_column_bytes(q, 0));
    if (sqlite3_column_int(q, 1) == 0) {
      cache_.Put(key, static_cast<int>(sqlite3_column_int64(q, 2)));
    } else {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
      cache_.Put(key, std::string(text ? text : "", sqlite3_column_bytes(q, 2)));
    }
  }
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) {
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool SqlitePreferenceStore::Step(sqlite3_stmt* stmt, const char* what, std::string_view key) {
  const int rc = sqlite3_step(stmt);
  const std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc == SQLITE_DONE) {
    if (failedWrites_ > 0)
      ReportError(ErrorCategory::Store,
                  "preference store: writes work again, after " + std::to_string(failedWrites_) + " failed");
    failedWrites_ = 0;
    lastProblem_ = StoreProblem::None;
    return true;
  }
  // A store opened read-only or in memory because of the disk fails for that reason.
  const StoreProblem problem =
      (mode_ == Mode::ReadOnly || mode_ == Mode::Memory) && openProblem_ != StoreProblem::None ? openProblem_
                                                                                              : Classify(db_, rc);
  // A run of failures of one kind is one line: each save retries, and a full disk stays full.
  if (failedWrites_ == 0 || problem != lastProblem_)
    ReportError(ErrorCategory::Store, std::string("preference store: ") + what + " of \"" + std::string(key) +
                                          "\" failed (" + StoreProblemText(problem) + "): " + message);
  ++failedWrites_;
  lastProblem_ = problem;
  return false;
}

int64_t SqlitePreferenceStore::RowsWritten() const { return sqlite3_total_changes64(db_); }

bool SqlitePreferenceStore::HasKey(std::string_view key) const { return cache_.Has(key); }
std::optional<std::string> SqlitePreferenceStore::GetString(std::string_view key) const { return cache_.Text(key); }
std::optional<int> SqlitePreferenceStore::GetInt(std::string_view key) const { return cache_.Int(key); }

bool SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  sqlite3_bind_text(putText_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_text(putText_, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  if (!Step(putText_, "write", key)) return false;
  cache_.Put(key, std::string(value));
  return true;
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int value) {
  sqlite3_bind_text(putInt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(putInt_, 2, value);
  if (!Step(putInt_, "write", key)) return false;
  cache_.Put(key, value);
  return true;
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
  sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (!Step(del_, "delete", key)) return false;
  cache_.Erase(key);
  return true;
}

bool SqlitePreferenceStore::DeleteAll() {
  if (!Step(delAll_, "delete", "*")) return false;
  cache_.Clear();
  return true;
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
  if (!ok) ReportError(ErrorCategory::Store, "preference store " + path_ + ": the first saves could not be synced: " + why);
  return ok;
}

std::vector<std::string> SqlitePreferenceStore::Keys() const { return cache_.Keys(); }

}  // namespace platform::desktop
