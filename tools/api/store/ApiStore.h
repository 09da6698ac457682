#pragma once
// What the API server keeps: accounts (by device id, with at most one linked social id), a
// player's key-value data and the versioned cloud save. One interface, two engines: SQLite in one
// file (the embedded default) and PostgreSQL (several servers behind one database).
//
// A store object is one database connection; its calls are serialised, so one object may be shared
// by threads, and a server that wants parallel requests opens several (or one group-commit store,
// below, whose calls run in parallel). Writes are on disk (or
// committed by the database) when a call returns Ok. Failures are results, never exceptions.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::api {

using AccountId = std::int64_t;

enum class StoreStatus {
  Ok,
  NotFound,  // no such account, key or save version
  Taken,     // the device or social id belongs to another account
  Conflict,  // the write was based on an old version (or the account is linked to another id)
  Failed,    // the database could not do it; `error` says why
};

template <class T>
struct StoreResult {
  StoreStatus status = StoreStatus::Failed;
  T value{};
  std::string error;  // set when Failed
  bool Ok() const { return status == StoreStatus::Ok; }
};

struct Account {
  AccountId id = 0;
  std::string deviceId;
  std::string socialId;  // "" when none is linked
  std::int64_t createdAt = 0;
};

// One stored version of a player's cloud save. Versions count up from 1; 0 means "no save yet".
struct SaveVersion {
  std::int64_t version = 0;
  std::int64_t savedAt = 0;  // server time, Unix seconds
  std::int64_t size = 0;     // bytes
};

struct SaveDocument {
  SaveVersion version;
  std::string body;
};

struct StoreOptions {
  int keepVersions = 10;     // a player's newest versions kept; older ones go with each write
  int busyTimeoutMs = 5000;  // SQLite: how long a writer waits for another connection's write
  std::string sqliteVfs;     // SQLite: the VFS the file is opened through, by name ("": the default)
};

class ApiStore {
 public:
  virtual ~ApiStore() = default;

  // A new account for this device id; Taken when an account already has it.
  virtual StoreResult<Account> CreateAccount(std::string_view deviceId, std::int64_t nowSec) = 0;
  virtual StoreResult<Account> FindByDevice(std::string_view deviceId) = 0;
  virtual StoreResult<Account> FindBySocial(std::string_view socialId) = 0;
  // Links the social id to the account (again linking the one it has is Ok). Taken when another
  // account holds the id; Conflict when this account is linked to a different one; NotFound when
  // the account does not exist.
  virtual StoreResult<Account> LinkSocial(AccountId account, std::string_view socialId) = 0;

  // The player's value under the key; NotFound when none was set.
  virtual StoreResult<std::string> GetData(AccountId account, std::string_view key) = 0;
  // NotFound when the account does not exist.
  virtual StoreResult<bool> SetData(AccountId account, std::string_view key, std::string_view value) = 0;

  // Stores a new version of the save when `basedOn` is the current version (0 for the first
  // save), and keeps only the newest `keepVersions`, in one transaction. Ok: the new version.
  // Conflict: nothing written, and `value` is the current version, for the client to merge with.
  // NotFound when the account does not exist. Of writers racing on one version, one wins.
  virtual StoreResult<SaveVersion> WriteSave(AccountId account, std::int64_t basedOn, std::string_view body,
                                             std::int64_t nowSec) = 0;
  // The current version (`version` empty) or a listed one; NotFound when there is none.
  virtual StoreResult<SaveDocument> ReadSave(AccountId account, std::optional<std::int64_t> version) = 0;
  // The kept versions, newest first.
  virtual StoreResult<std::vector<SaveVersion>> ListSaves(AccountId account) = 0;
};

// The schema version this server writes; a store at a newer one is refused at open.
inline constexpr int kStoreSchemaVersion = 1;

struct OpenedStore {
  std::unique_ptr<ApiStore> store;  // null when opening failed
  std::string error;
};

// Opens (creating and migrating in one transaction as needed) a SQLite file.
OpenedStore OpenSqliteStore(const std::string& path, const StoreOptions& options = {});
// Opens a PostgreSQL database from a libpq connection string ("host=/run/pg dbname=api" or a
// "postgresql://" address), migrating it as needed.
OpenedStore OpenPostgresStore(const std::string& conninfo, const StoreOptions& options = {});
// "postgresql://..." or "postgres://..." or "postgresql:CONNINFO" is PostgreSQL; "sqlite:PATH" or a
// plain path is a SQLite file.
OpenedStore OpenStore(const std::string& location, const StoreOptions& options = {});
// The location as it may be shown or logged: a PostgreSQL connection's password left out (of an
// address or of a connection string), everything else as given.
std::string StoreLocationForLog(const std::string& location);
std::string PostgresConninfoForLog(const std::string& conninfo);

struct GroupCommitOptions {
  int maxWrites = 64;  // writes in one transaction at most
  // How long the first write of a group waits for others (up to maxWrites) before the group
  // commits. 0: at once, as soon as the writer is free; the group is what queued meanwhile.
  int maxWaitMicros = 0;
  int readers = 4;  // connections for reads, which never queue behind the writes
  // Run by the writer after a group's writes, before their commit (tests cut the database here).
  std::function<void()> beforeCommit;
};

// A store for many threads at once whose writes share commits: each write waits in a queue for the
// one writer connection, which runs what queued (up to maxWrites) in one transaction, each write in
// a savepoint of its own, and commits them with one flush to disk. A write's result is as the
// plain store's would be, one at a time in queue order; a write that is refused (Taken, Conflict,
// NotFound) or fails leaves the others of its group alone. A call returns only after the commit
// that holds its write: when that commit fails, every write of the group is Failed, and none of
// them is kept. Reads go to their own connections and see every write returned before them.
OpenedStore OpenGroupCommitStore(const std::string& location, const StoreOptions& options = {},
                                 const GroupCommitOptions& group = {});

}  // namespace pellumo::api
