// The embedded engine: one SQLite file in WAL mode, so readers never wait for the writer, and
// writers in other connections or processes wait up to the busy timeout for each other.
#include <sqlite3.h>

#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "ApiStore.h"
#include "StoreEngine.h"
#include "StoreSchema.h"

namespace pellumo::api {
namespace {

// The schema, one step per version: step i takes a store from version i to i + 1.
const char* const kSteps[] = {
    "CREATE TABLE accounts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " device_id TEXT NOT NULL UNIQUE,"
    " social_id TEXT UNIQUE,"
    " created_at INTEGER NOT NULL,"
    " save_version INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE player_data ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " key TEXT NOT NULL,"
    " value BLOB NOT NULL,"
    " PRIMARY KEY (account_id, key));"
    "CREATE TABLE saves ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " version INTEGER NOT NULL,"
    " saved_at INTEGER NOT NULL,"
    " size INTEGER NOT NULL,"
    " body BLOB NOT NULL,"
    " PRIMARY KEY (account_id, version));",
};
static_assert(std::size(kSteps) == kStoreSchemaVersion);

// A connection's prepared statements, kept for its life: preparing again at every call costs the
// one writer of a group as much as running them.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  ~StatementCache() { Clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  struct Entry {
    sqlite3_stmt* stmt;
    bool inUse;
  };

  // The statement for the SQL, ready to bind, and its entry when it is the cached one (given back
  // with Release); null when it did not prepare. One already in use is prepared afresh.
  sqlite3_stmt* Take(std::string_view sql, Entry** entry) {
    *entry = nullptr;
    auto it = kept_.find(sql);
    if (it != kept_.end() && !it->second.inUse) {
      it->second.inUse = true;
      *entry = &it->second;
      return it->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    if (it == kept_.end()) *entry = &kept_.emplace(std::string(sql), Entry{stmt, true}).first->second;
    return stmt;
  }
  static void Release(sqlite3_stmt* stmt, Entry* entry) {
    if (!entry) {
      sqlite3_finalize(stmt);
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    entry->inUse = false;
  }
  void Clear() {
    for (auto& [sql, entry] : kept_) sqlite3_finalize(entry.stmt);
    kept_.clear();
  }

 private:
  sqlite3* db_;
  std::map<std::string, Entry, std::less<>> kept_;
};

// One prepared statement, its parameters bound by position from 1, given back at scope end. One
// that did not prepare fails at its first step, with the database's message.
class Statement {
 public:
  Statement(StatementCache& cache, std::string_view sql) : stmt_(cache.Take(sql, &entry_)) {}
  ~Statement() {
    if (stmt_) StatementCache::Release(stmt_, entry_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& BindText(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, std::string_view v) {
    // A zero-length blob still binds as a blob, never NULL.
    sqlite3_bind_blob(stmt_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) const {
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  StatementCache::Entry* entry_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A value or a save is bound with a length of int.
constexpr size_t kMaxBytes = 1u << 30;

template <class T>
StoreResult<T> Done(T value) {
  return {StoreStatus::Ok, std::move(value), {}};
}
template <class T>
StoreResult<T> Status(StoreStatus s) {
  return {s, T{}, {}};
}

class SqliteStore final : public StoreEngine {
 public:
  SqliteStore(sqlite3* db, StoreOptions options) : db_(db), options_(std::move(options)), cache_(db) {}
  ~SqliteStore() override {
    cache_.Clear();
    sqlite3_close_v2(db_);
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // Brings the schema up to date in one transaction; "" or why it could not.
  std::string Migrate() {
    if (!Exec("BEGIN IMMEDIATE")) return Error("starting the schema check");
    std::string err = MigrateInTransaction();
    if (!err.empty()) {
      Finish(false);
      return err;
    }
    err = Finish(true);
    return err.empty() ? "" : "committing the schema: " + err;
  }

  StoreResult<Account> CreateAccount(std::string_view deviceId, std::int64_t nowSec) override {
    std::lock_guard lock(mutex_);
    Statement s(cache_, "INSERT INTO accounts (device_id, created_at) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    s.BindText(1, deviceId).Bind(2, nowSec);
    if (s.Step() != SQLITE_DONE) return Fail<Account>("creating an account");
    if (sqlite3_changes(db_) == 0) return Status<Account>(StoreStatus::Taken);
    return Done(Account{sqlite3_last_insert_rowid(db_), std::string(deviceId), {}, nowSec});
  }

  StoreResult<Account> FindByDevice(std::string_view deviceId) override {
    std::lock_guard lock(mutex_);
    return FindWhere("device_id", deviceId);
  }

  StoreResult<Account> FindBySocial(std::string_view socialId) override {
    std::lock_guard lock(mutex_);
    return FindWhere("social_id", socialId);
  }

  StoreResult<Account> LinkSocial(AccountId account, std::string_view socialId) override {
    std::lock_guard lock(mutex_);
    if (!Begin()) return Fail<Account>("linking");
    StoreResult<Account> r = LinkInTransaction(account, socialId);
    if (std::string err = Finish(r.Ok()); !err.empty()) r = {StoreStatus::Failed, {}, "linking: " + err};
    return r;
  }

  StoreResult<std::string> GetData(AccountId account, std::string_view key) override {
    std::lock_guard lock(mutex_);
    Statement s(cache_, "SELECT value FROM player_data WHERE account_id = ?1 AND key = ?2");
    s.Bind(1, account).BindText(2, key);
    int rc = s.Step();
    if (rc == SQLITE_ROW) return Done(s.Text(0));
    if (rc == SQLITE_DONE) return Status<std::string>(StoreStatus::NotFound);
    return Fail<std::string>("reading player data");
  }

  StoreResult<bool> SetData(AccountId account, std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    if (value.size() > kMaxBytes)
      return {StoreStatus::Failed, false, "writing player data: larger than the store takes"};
    Statement s(cache_,
                "INSERT INTO player_data (account_id, key, value) SELECT id, ?2, ?3 FROM accounts WHERE id = ?1 "
                "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value");
    s.Bind(1, account).BindText(2, key).BindBlob(3, value);
    if (s.Step() != SQLITE_DONE) return Fail<bool>("writing player data");
    if (sqlite3_changes(db_) == 0) return Status<bool>(StoreStatus::NotFound);
    return Done(true);
  }

  StoreResult<SaveVersion> WriteSave(AccountId account, std::int64_t basedOn, std::string_view body,
                                     std::int64_t nowSec) override {
    std::lock_guard lock(mutex_);
    if (body.size() > kMaxBytes) return {StoreStatus::Failed, {}, "storing a save: larger than the store takes"};
    if (!Begin()) return Fail<SaveVersion>("starting a save");
    StoreResult<SaveVersion> r = WriteInTransaction(account, basedOn, body, nowSec);
    if (std::string err = Finish(r.Ok()); !err.empty()) r = {StoreStatus::Failed, {}, "committing a save: " + err};
    return r;
  }

  StoreResult<SaveDocument> ReadSave(AccountId account, std::optional<std::int64_t> version) override {
    std::lock_guard lock(mutex_);
    Statement s(cache_, version
                            ? "SELECT version, saved_at, size, body FROM saves WHERE account_id = ?1 AND version = ?2"
                            : "SELECT s.version, s.saved_at, s.size, s.body FROM saves s JOIN accounts a"
                              " ON a.id = s.account_id AND a.save_version = s.version WHERE a.id = ?1");
    s.Bind(1, account);
    if (version) s.Bind(2, *version);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return Status<SaveDocument>(StoreStatus::NotFound);
    if (rc != SQLITE_ROW) return Fail<SaveDocument>("reading a save");
    return Done(SaveDocument{{s.Int(0), s.Int(1), s.Int(2)}, s.Text(3)});
  }

  std::string InOneTransaction(const std::vector<std::function<bool()>>& writes,
                               const std::function<void()>& beforeCommit) override {
    std::lock_guard lock(mutex_);
    if (!Exec("BEGIN IMMEDIATE")) return Error("starting a group of writes");
    grouped_ = true;
    std::string err = RunGroup(writes);
    grouped_ = false;
    if (err.empty() && beforeCommit) beforeCommit();
    if (!err.empty()) {
      Finish(false);
      return err;
    }
    err = Finish(true);
    return err.empty() ? "" : "committing a group of writes: " + err;
  }

  StoreResult<std::vector<SaveVersion>> ListSaves(AccountId account) override {
    std::lock_guard lock(mutex_);
    Statement s(cache_, "SELECT version, saved_at, size FROM saves WHERE account_id = ?1 ORDER BY version DESC");
    s.Bind(1, account);
    std::vector<SaveVersion> list;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) list.push_back({s.Int(0), s.Int(1), s.Int(2)});
    if (rc != SQLITE_DONE) return Fail<std::vector<SaveVersion>>("listing saves");
    return Done(std::move(list));
  }

 private:
  // One statement, from the cache.
  bool Exec(const char* sql) {
    Statement s(cache_, sql);
    return s.Step() == SQLITE_DONE;
  }
  // Several statements, run once.
  bool ExecScript(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // IMMEDIATE takes the write lock first, so a racing writer waits here and then sees the version
  // this one wrote. Inside a group the group's transaction (and the write's savepoint) holds it.
  bool Begin() { return grouped_ || Exec("BEGIN IMMEDIATE"); }
  // Each write in its savepoint; "" or why the group cannot go on (SQLite may have rolled the
  // whole transaction back after an I/O error, and then no savepoint is left to return to).
  std::string RunGroup(const std::vector<std::function<bool()>>& writes) {
    for (const std::function<bool()>& write : writes) {
      if (!Exec("SAVEPOINT w")) return Error("starting a write of a group");
      bool keep = write();
      if (!keep && !Exec("ROLLBACK TO w")) return Error("undoing a write of a group");
      if (!Exec("RELEASE w")) return Error("ending a write of a group");
    }
    return "";
  }
  // Commits (when `commit`) or rolls back; "" or why it did not do as asked. A commit that fails
  // is rolled back, so the connection is never left inside a transaction. Inside a group, the
  // group commits or rolls back.
  std::string Finish(bool commit) {
    if (grouped_) return "";
    if (commit && Exec("COMMIT")) return "";
    std::string err = commit ? sqlite3_errmsg(db_) : "";
    if (!Exec("ROLLBACK") && !sqlite3_get_autocommit(db_) && err.empty()) err = sqlite3_errmsg(db_);
    return err;
  }
  std::string Error(const char* what) const { return std::string(what) + ": " + sqlite3_errmsg(db_); }
  template <class T>
  StoreResult<T> Fail(const char* what) const {
    return {StoreStatus::Failed, T{}, Error(what)};
  }

  std::string MigrateInTransaction() {
    if (!Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
      return Error("creating the schema version table");
    }
    Statement read(cache_, "SELECT version FROM schema_version");
    int rc = read.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Error("reading the schema version");
    std::int64_t at = rc == SQLITE_ROW ? read.Int(0) : 0;
    if (rc == SQLITE_DONE && !Exec("INSERT INTO schema_version (version) VALUES (0)")) {
      return Error("recording the schema version");
    }
    if (at > kStoreSchemaVersion) return NewerSchemaMessage(at);
    for (std::int64_t v = at; v < kStoreSchemaVersion; ++v) {
      if (!ExecScript(kSteps[v])) return Error(("migrating the schema to version " + std::to_string(v + 1)).c_str());
    }
    Statement write(cache_, "UPDATE schema_version SET version = ?1");
    write.Bind(1, kStoreSchemaVersion);
    return write.Step() == SQLITE_DONE ? "" : Error("recording the schema version");
  }

  StoreResult<Account> FindWhere(const char* column, std::string_view id) {
    std::string sql = std::string("SELECT id, device_id, coalesce(social_id, ''), created_at FROM accounts WHERE ") +
                      column + " = ?1";
    Statement s(cache_, sql.c_str());
    s.BindText(1, id);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return Status<Account>(StoreStatus::NotFound);
    if (rc != SQLITE_ROW) return Fail<Account>("finding an account");
    return Done(Account{s.Int(0), s.Text(1), s.Text(2), s.Int(3)});
  }

  StoreResult<Account> LinkInTransaction(AccountId account, std::string_view socialId) {
    Statement find(cache_, "SELECT id, device_id, coalesce(social_id, ''), created_at FROM accounts WHERE id = ?1");
    find.Bind(1, account);
    int rc = find.Step();
    if (rc == SQLITE_DONE) return Status<Account>(StoreStatus::NotFound);
    if (rc != SQLITE_ROW) return Fail<Account>("finding an account");
    Account a{find.Int(0), find.Text(1), find.Text(2), find.Int(3)};
    if (a.socialId == socialId) return Done(std::move(a));
    if (!a.socialId.empty()) return Status<Account>(StoreStatus::Conflict);
    Statement held(cache_, "SELECT 1 FROM accounts WHERE social_id = ?1");
    held.BindText(1, socialId);
    rc = held.Step();
    if (rc == SQLITE_ROW) return Status<Account>(StoreStatus::Taken);
    if (rc != SQLITE_DONE) return Fail<Account>("checking a social id");
    Statement link(cache_, "UPDATE accounts SET social_id = ?2 WHERE id = ?1");
    link.Bind(1, account).BindText(2, socialId);
    if (link.Step() != SQLITE_DONE) return Fail<Account>("linking");
    a.socialId = std::string(socialId);
    return Done(std::move(a));
  }

  StoreResult<SaveVersion> CurrentSave(AccountId account) {
    Statement s(cache_,
                "SELECT a.save_version, coalesce(s.saved_at, 0), coalesce(s.size, 0) FROM accounts a LEFT JOIN saves s"
                " ON s.account_id = a.id AND s.version = a.save_version WHERE a.id = ?1");
    s.Bind(1, account);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return Status<SaveVersion>(StoreStatus::NotFound);
    if (rc != SQLITE_ROW) return Fail<SaveVersion>("reading the current save");
    return Done(SaveVersion{s.Int(0), s.Int(1), s.Int(2)});
  }

  StoreResult<SaveVersion> WriteInTransaction(AccountId account, std::int64_t basedOn, std::string_view body,
                                              std::int64_t nowSec) {
    // A base that no save can have (so no next version) is stale whatever is stored.
    if (basedOn < 0 || basedOn == std::numeric_limits<std::int64_t>::max()) {
      StoreResult<SaveVersion> current = CurrentSave(account);
      if (current.Ok()) current.status = StoreStatus::Conflict;
      return current;
    }
    const std::int64_t next = basedOn + 1;
    Statement claim(cache_, "UPDATE accounts SET save_version = ?3 WHERE id = ?1 AND save_version = ?2");
    claim.Bind(1, account).Bind(2, basedOn).Bind(3, next);
    if (claim.Step() != SQLITE_DONE) return Fail<SaveVersion>("claiming a save version");
    if (sqlite3_changes(db_) == 0) {
      StoreResult<SaveVersion> current = CurrentSave(account);
      if (current.Ok()) current.status = StoreStatus::Conflict;
      return current;
    }
    SaveVersion saved{next, nowSec, static_cast<std::int64_t>(body.size())};
    Statement insert(cache_,
                     "INSERT INTO saves (account_id, version, saved_at, size, body) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, account).Bind(2, saved.version).Bind(3, saved.savedAt).Bind(4, saved.size).BindBlob(5, body);
    if (insert.Step() != SQLITE_DONE) return Fail<SaveVersion>("storing a save");
    Statement prune(cache_, "DELETE FROM saves WHERE account_id = ?1 AND version <= ?2");
    prune.Bind(1, account).Bind(2, next - options_.keepVersions);
    if (prune.Step() != SQLITE_DONE) return Fail<SaveVersion>("removing old saves");
    return Done(saved);
  }

  sqlite3* db_;
  StoreOptions options_;
  StatementCache cache_;
  // Recursive: a group's writes are this connection's own calls, made while the group holds it.
  std::recursive_mutex mutex_;
  bool grouped_ = false;
};

}  // namespace

OpenedEngine OpenSqliteEngine(const std::string& path, const StoreOptions& options) {
  if (options.keepVersions < 1) return {nullptr, "at least one save version must be kept"};
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           options.sqliteVfs.empty() ? nullptr : options.sqliteVfs.c_str());
  if (rc != SQLITE_OK) {
    std::string err = "opening " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return {nullptr, err};
  }
  auto store = std::make_unique<SqliteStore>(db, options);
  sqlite3_busy_timeout(db, options.busyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // WAL with a full sync at each commit: an acknowledged write survives a crash of the machine.
  const char* setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return {nullptr, "setting up " + path + ": " + sqlite3_errmsg(db)};
  }
  std::string err = store->Migrate();
  if (!err.empty()) return {nullptr, path + ": " + err};
  return {std::move(store), {}};
}

OpenedStore OpenSqliteStore(const std::string& path, const StoreOptions& options) {
  OpenedEngine opened = OpenSqliteEngine(path, options);
  return {std::move(opened.engine), std::move(opened.error)};
}

}  // namespace pellumo::api
