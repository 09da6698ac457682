#pragma once
// What the API server keeps: accounts (by device id, with at most one linked social id), a
// player's key-value data and the versioned cloud save. One interface, two engines: SQLite in one
// file (the embedded default) and PostgreSQL (several servers behind one database).
//
// A store object is one database connection; its calls are serialised, so one object may be shared
// by threads, and a server that wants parallel requests opens several. Writes are on disk (or
// committed by the database) when a call returns Ok. Failures are results, never exceptions.
#include <cstdint>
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

}  // namespace pellumo::api
