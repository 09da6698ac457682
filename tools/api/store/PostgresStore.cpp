// The engine for when players outgrow one machine: PostgreSQL (or a database that speaks its
// protocol) through libpq. Every statement is sent with its values as parameters. Values and save
// bodies travel as binary bytea, so any bytes round-trip.
#include <endian.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "ApiStore.h"
#include "StoreEngine.h"
#include "StoreSchema.h"

namespace pellumo::api {
namespace {

// The schema, one step per version: step i takes a store from version i to i + 1.
const char* const kSteps[] = {
    "CREATE TABLE accounts ("
    " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " device_id TEXT NOT NULL UNIQUE,"
    " social_id TEXT UNIQUE,"
    " created_at BIGINT NOT NULL,"
    " save_version BIGINT NOT NULL DEFAULT 0);"
    "CREATE TABLE player_data ("
    " account_id BIGINT NOT NULL REFERENCES accounts(id),"
    " key TEXT NOT NULL,"
    " value BYTEA NOT NULL,"
    " PRIMARY KEY (account_id, key));"
    "CREATE TABLE saves ("
    " account_id BIGINT NOT NULL REFERENCES accounts(id),"
    " version BIGINT NOT NULL,"
    " saved_at BIGINT NOT NULL,"
    " size BIGINT NOT NULL,"
    " body BYTEA NOT NULL,"
    " PRIMARY KEY (account_id, version));",
};
// Migration indexes kSteps by version up to kStoreSchemaVersion, so a step added without raising
// the version, or the reverse, must not build.
static_assert(std::size(kSteps) == kStoreSchemaVersion);

// Migrations of servers starting side by side take this lock (held to the end of the transaction).
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7031975)";

// A statement's parameters: text, or binary for bytea (format 1).
struct Params {
  // Parallel lists: index 0 in both is $1, index 1 is $2.
  std::vector<std::string> values;
  std::vector<int> formats;
  // The order of the chained calls is the parameter numbering: Params().Int(account).Text(key)
  // makes the account $1 and the key $2. Values are copied, so the views need not outlive the
  // call.
  Params& Text(std::string_view v) {
    values.emplace_back(v);
    formats.push_back(0);
    return *this;
  }
  // Integers travel as decimal text; the ::bigint casts in the SQL give them their type.
  Params& Int(std::int64_t v) { return Text(std::to_string(v)); }
  Params& Bytes(std::string_view v) {
    values.emplace_back(v);
    formats.push_back(1);
    return *this;
  }
};

// A result, cleared at scope end. Rows come back in binary when asked for (int8 and bytea columns).
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  // A copy would clear the same PGresult twice. Run can still return one by value, because it is
  // built in place.
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  bool Ok() const {
    ExecStatusType s = PQresultStatus(r_);
    // The first status is for statements without rows, the second for SELECT and RETURNING. A null
    // result, as when memory runs out, reads as a fatal error and so is not Ok.
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  bool UniqueViolation() const {
    const char* state = PQresultErrorField(r_, PG_DIAG_SQLSTATE);
    // 23505 is the SQLSTATE for a unique violation; the field is null when the result carries no
    // error.
    return state && std::strcmp(state, "23505") == 0;
  }
  int Rows() const { return PQntuples(r_); }
  // libpq gives the count as text, empty for commands that have none, which reads as 0.
  long long Affected() const { return std::atoll(PQcmdTuples(r_)); }
  std::string Bytes(int row, int col) const {
    // The length comes from libpq rather than from a terminator, since a bytea may hold zero
    // bytes.
    return std::string(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
  }
  // A binary int8 column.
  std::int64_t Int(int row, int col) const {
    // Binary int8 is eight bytes, most significant first: 00 00 00 00 00 00 01 02 is 258. Any
    // other length, such as the 0 of a NULL, gives 0, so a column read this way has to be BIGINT.
    std::uint64_t v = 0;
    if (PQgetlength(r_, row, col) == 8) std::memcpy(&v, PQgetvalue(r_, row, col), 8);
    return static_cast<std::int64_t>(be64toh(v));
  }
  std::string Error() const { return PQresultErrorMessage(r_); }
  const char* CommandStatus() const { return PQcmdStatus(r_); }

 private:
  PGresult* r_;
};

template <class T>
StoreResult<T> Done(T value) {
  return {StoreStatus::Ok, std::move(value), {}};
}
template <class T>
StoreResult<T> Status(StoreStatus s) {
  return {s, T{}, {}};
}
template <class T>
StoreResult<T> Fail(const char* what, const std::string& why) {
  return {StoreStatus::Failed, T{}, std::string(what) + ": " + why};
}

// A value or a save travels with a length of int.
constexpr size_t kMaxBytes = 1u << 30;

// AccountAt reads these by position, so the two change together. The coalesce turns an unlinked
// account's NULL into the "" that Account uses.
constexpr const char* kAccountColumns = "id, device_id, coalesce(social_id, ''), created_at";

Account AccountAt(const Result& r, int row) { return {r.Int(row, 0), r.Bytes(row, 1), r.Bytes(row, 2), r.Int(row, 3)}; }

// One connection behind one mutex: the public data calls lock it, and the private helpers count on
// it being held. Migrate does not lock, as it runs before the store is handed to anyone. Writes
// that need several statements go through Begin and Finish, which step aside when a group already
// holds the transaction.
class PostgresStore final : public StoreEngine {
 public:
  // Takes over the connection; the destructor closes it.
  PostgresStore(PGconn* conn, StoreOptions options) : conn_(conn), options_(std::move(options)) {}
  ~PostgresStore() override { PQfinish(conn_); }
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  // The version check and all steps share one transaction, so a failure at any point leaves the
  // schema as it was found.
  std::string Migrate() {
    if (!Begin()) return "starting the schema check: " + Why();
    std::string err = MigrateInTransaction();
    if (!err.empty()) {
      Finish(false);
      return err;
    }
    return Finish(true) ? "" : "committing the schema: " + Why();
  }

  StoreResult<Account> CreateAccount(std::string_view deviceId, std::int64_t nowSec) override {
    std::lock_guard lock(mutex_);
    // A device id already in use gives no row rather than an error, so Taken does not spoil a
    // surrounding transaction. The refused insert may still use up an id, so ids can have gaps.
    Result r =
        Run("INSERT INTO accounts (device_id, created_at) VALUES ($1, $2::bigint) ON CONFLICT DO NOTHING"
            " RETURNING id",
            Params().Text(deviceId).Int(nowSec));
    if (!r.Ok()) return Fail<Account>("creating an account", r.Error());
    if (r.Rows() == 0) return Status<Account>(StoreStatus::Taken);
    return Done(Account{r.Int(0, 0), std::string(deviceId), {}, nowSec});
  }

  StoreResult<Account> FindByDevice(std::string_view deviceId) override {
    std::lock_guard lock(mutex_);
    return FindOne(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE device_id = $1",
                   Params().Text(deviceId));
  }

  StoreResult<Account> FindBySocial(std::string_view socialId) override {
    std::lock_guard lock(mutex_);
    return FindOne(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE social_id = $1",
                   Params().Text(socialId));
  }

  StoreResult<Account> LinkSocial(AccountId account, std::string_view socialId) override {
    std::lock_guard lock(mutex_);
    // The row is locked for the check and the link; the unique index settles a race between two
    // accounts linking the same id.
    if (!Begin()) return Fail<Account>("linking", Why());
    StoreResult<Account> r = LinkInTransaction(account, socialId);
    // Anything but Ok is rolled back and keeps its status. When the commit or rollback itself
    // fails, the result becomes Failed, so an Ok never stands for a link that was not kept.
    if (!Finish(r.Ok())) r = Fail<Account>("linking", Why());
    return r;
  }

  StoreResult<std::string> GetData(AccountId account, std::string_view key) override {
    std::lock_guard lock(mutex_);
    Result r = Run("SELECT value FROM player_data WHERE account_id = $1::bigint AND key = $2",
                   Params().Int(account).Text(key));
    if (!r.Ok()) return Fail<std::string>("reading player data", r.Error());
    // A missing account and a missing key look the same here.
    if (r.Rows() == 0) return Status<std::string>(StoreStatus::NotFound);
    return Done(r.Bytes(0, 0));
  }

  StoreResult<bool> SetData(AccountId account, std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    // Run passes lengths as int, and 1 << 30 fits in one.
    if (value.size() > kMaxBytes) return Fail<bool>("writing player data", "larger than the store takes");
    // Selecting from accounts makes a missing account insert nothing, which shows as 0 affected
    // rows and becomes NotFound, where a plain insert would break the foreign key. Overwriting an
    // existing key counts as 1 row, like a new one.
    Result r = Run(
        "INSERT INTO player_data (account_id, key, value) SELECT id, $2, $3::bytea FROM accounts WHERE id = $1::bigint"
        " ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value",
        Params().Int(account).Text(key).Bytes(value));
    if (!r.Ok()) return Fail<bool>("writing player data", r.Error());
    if (r.Affected() == 0) return Status<bool>(StoreStatus::NotFound);
    return Done(true);
  }

  StoreResult<SaveVersion> WriteSave(AccountId account, std::int64_t basedOn, std::string_view body,
                                     std::int64_t nowSec) override {
    std::lock_guard lock(mutex_);
    // Checked before Begin, so a refusal leaves no transaction open.
    if (body.size() > kMaxBytes) return Fail<SaveVersion>("storing a save", "larger than the store takes");
    if (!Begin()) return Fail<SaveVersion>("starting a save", Why());
    StoreResult<SaveVersion> r = WriteInTransaction(account, basedOn, body, nowSec);
    if (!Finish(r.Ok())) r = Fail<SaveVersion>("committing a save", Why());
    return r;
  }

  StoreResult<SaveDocument> ReadSave(AccountId account, std::optional<std::int64_t> version) override {
    std::lock_guard lock(mutex_);
    Params p;
    p.Int(account);
    // Added only when the query has a $2, since PostgreSQL rejects a parameter count that does not
    // match the statement.
    if (version) p.Int(*version);
    // Without a version, the account's save_version picks the row. An account that has not saved
    // is at 0, which no stored save has, so the join is empty and the result is NotFound.
    Result r = Run(version ? "SELECT version, saved_at, size, body FROM saves WHERE account_id = $1::bigint"
                             " AND version = $2::bigint"
                           : "SELECT s.version, s.saved_at, s.size, s.body FROM saves s JOIN accounts a"
                             " ON a.id = s.account_id AND a.save_version = s.version WHERE a.id = $1::bigint",
                   p);
    if (!r.Ok()) return Fail<SaveDocument>("reading a save", r.Error());
    if (r.Rows() == 0) return Status<SaveDocument>(StoreStatus::NotFound);
    return Done(SaveDocument{{r.Int(0, 0), r.Int(0, 1), r.Int(0, 2)}, r.Bytes(0, 3)});
  }

  std::string InOneTransaction(const std::vector<std::function<bool()>>& writes,
                               const std::function<void()>& beforeCommit) override {
    std::lock_guard lock(mutex_);
    if (!Begin()) return "starting a group of writes: " + Why();
    // Set after Begin and cleared before Finish, because both do nothing while it is true: the
    // group's own BEGIN and COMMIT must really be sent, and those of the writes inside must not.
    grouped_ = true;
    std::string err = RunGroup(writes);
    grouped_ = false;
    // Runs with the transaction still open, and only when every savepoint was handled without
    // error.
    if (err.empty() && beforeCommit) beforeCommit();
    if (!err.empty()) {
      Finish(false);
      return err;
    }
    return Finish(true) ? "" : "committing a group of writes: " + Why();
  }

  StoreResult<std::vector<SaveVersion>> ListSaves(AccountId account) override {
    std::lock_guard lock(mutex_);
    Result r = Run("SELECT version, saved_at, size FROM saves WHERE account_id = $1::bigint ORDER BY version DESC",
                   Params().Int(account));
    // An unknown account is not told apart from one without saves: both give Ok and an empty list.
    if (!r.Ok()) return Fail<std::vector<SaveVersion>>("listing saves", r.Error());
    std::vector<SaveVersion> list;
    list.reserve(static_cast<size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) list.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2)});
    return Done(std::move(list));
  }

 private:
  // A broken connection (the database restarted) is opened again before the next statement, but
  // never inside a transaction: the rest of it would run on its own, outside one.
  Result Run(const std::string& sql, const Params& p) {
    // A failed reset needs no check of its own: the statement below then fails and carries the
    // error. BEGIN may reconnect, since inTransaction_ is set only after it succeeds.
    if (!inTransaction_ && PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string& v : p.values) {
      // The pointers lead into `p`, which outlives the call. An empty string still has a non-null
      // pointer, so it is sent as an empty value and not as NULL.
      values.push_back(v.data());
      lengths.push_back(static_cast<int>(v.size()));
    }
    // The null type list leaves parameter types to the server and the casts in the SQL. The final
    // 1 asks for every column in binary, which is what Result::Int decodes.
    return Result(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               lengths.data(), p.formats.data(), 1));
  }
  bool Command(const char* sql) {
    Result r = Run(sql, Params());
    // The message is copied because the result is cleared on return; Why reads it later.
    if (!r.Ok()) lastError_ = r.Error();
    return r.Ok();
  }
  // Each write in its savepoint (a failed statement spoils the whole transaction otherwise); ""
  // or why the group cannot go on.
  std::string RunGroup(const std::vector<std::function<bool()>>& writes) {
    for (const std::function<bool()>& write : writes) {
      // Of three writes whose second is Taken, the first and third stay: only what followed the
      // second's savepoint is undone.
      if (!Command("SAVEPOINT w")) return "starting a write of a group: " + Why();
      bool keep = write();
      if (!keep && !Command("ROLLBACK TO SAVEPOINT w")) return "undoing a write of a group: " + Why();
      // ROLLBACK TO keeps the savepoint in place, so it is released in both cases; otherwise the
      // savepoints would pile up through a long group.
      if (!Command("RELEASE SAVEPOINT w")) return "ending a write of a group: " + Why();
    }
    return "";
  }
  // Inside a group, the group's transaction (and the write's savepoint) is the transaction.
  bool Begin() {
    // A grouped LinkSocial or WriteSave therefore runs its statements directly in the group's
    // transaction.
    if (grouped_) return true;
    if (!Command("BEGIN")) return false;
    inTransaction_ = true;
    return true;
  }
  // Commits (when `commit`) or rolls back; false when it did not commit as asked. A transaction
  // that failed part way answers COMMIT with a rollback, which is no commit.
  bool Finish(bool commit) {
    // Nothing is undone here for a refused write in a group: its result is not Ok, so its job
    // returns false and RunGroup goes back to the savepoint.
    if (grouped_) return true;
    Result r = Run(commit ? "COMMIT" : "ROLLBACK", Params());
    // Cleared only after the statement ran. Cleared earlier, Run could reconnect and send the
    // COMMIT to a fresh session that never held the writes.
    inTransaction_ = false;
    if (!r.Ok()) lastError_ = r.Error();
    bool committed = r.Ok() && std::strcmp(r.CommandStatus(), "COMMIT") == 0;
    // To libpq a COMMIT answered with ROLLBACK is a success without a message, so one is supplied
    // for Why.
    if (commit && r.Ok() && !committed) lastError_ = "the transaction was rolled back";
    return commit ? committed : r.Ok();
  }
  // Meant to be called right after a failed Command or Finish. The stored text is empty when libpq
  // had no result to give, and then the connection's own message serves.
  std::string Why() const { return lastError_.empty() ? PQerrorMessage(conn_) : lastError_; }

  std::string MigrateInTransaction() {
    // Taken before the table is created, since two servers running CREATE TABLE IF NOT EXISTS
    // together can still collide. The second one waits here, then reads the version the first
    // committed.
    Result lock = Run(kMigrationLock, Params());
    if (!lock.Ok()) return "locking the schema: " + lock.Error();
    if (!Command("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)")) {
      return "creating the schema version table: " + Why();
    }
    Result read = Run("SELECT version FROM schema_version", Params());
    if (!read.Ok()) return "reading the schema version: " + read.Error();
    // A new store has no row and counts as version 0, so every step runs.
    std::int64_t at = read.Rows() > 0 ? read.Int(0, 0) : 0;
    // The UPDATE at the end needs a row to change.
    if (read.Rows() == 0 && !Command("INSERT INTO schema_version (version) VALUES (0)")) {
      return "recording the schema version: " + Why();
    }
    // Returned before any step runs; Migrate then rolls back, which bears out the message's
    // "nothing was changed".
    if (at > kStoreSchemaVersion) return NewerSchemaMessage(at);
    // A store at 0 with kStoreSchemaVersion at 1 runs kSteps[0] alone; a store already at 1 runs
    // none.
    for (std::int64_t v = at; v < kStoreSchemaVersion; ++v) {
      // Several statements in one step: the simple protocol, with nothing from outside in it.
      Result step(PQexec(conn_, kSteps[v]));
      if (!step.Ok()) return "migrating the schema to version " + std::to_string(v + 1) + ": " + step.Error();
    }
    Result write = Run("UPDATE schema_version SET version = $1::bigint", Params().Int(kStoreSchemaVersion));
    return write.Ok() ? "" : "recording the schema version: " + write.Error();
  }

  StoreResult<Account> FindOne(const std::string& sql, const Params& p) {
    Result r = Run(sql, p);
    if (!r.Ok()) return Fail<Account>("finding an account", r.Error());
    // Both callers search a unique column, so there is at most one row.
    if (r.Rows() == 0) return Status<Account>(StoreStatus::NotFound);
    return Done(AccountAt(r, 0));
  }

  StoreResult<Account> LinkInTransaction(AccountId account, std::string_view socialId) {
    // FOR UPDATE makes two links of the same account take turns: the second waits, then sees the
    // id the first one set and answers Ok or Conflict by it.
    Result find = Run(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = $1::bigint FOR UPDATE",
                      Params().Int(account));
    if (!find.Ok()) return Fail<Account>("finding an account", find.Error());
    if (find.Rows() == 0) return Status<Account>(StoreStatus::NotFound);
    Account a = AccountAt(find, 0);
    // Tested before the Conflict check, so that linking the same id again is Ok and writes
    // nothing.
    if (a.socialId == socialId) return Done(std::move(a));
    if (!a.socialId.empty()) return Status<Account>(StoreStatus::Conflict);
    Result link = Run("UPDATE accounts SET social_id = $2 WHERE id = $1::bigint", Params().Int(account).Text(socialId));
    // Tested before Ok, since a violation is a failed statement too. The transaction accepts
    // nothing more after it, so the function returns at once and leaves the undoing to Finish or
    // the group's savepoint.
    if (link.UniqueViolation()) return Status<Account>(StoreStatus::Taken);
    if (!link.Ok()) return Fail<Account>("linking", link.Error());
    a.socialId = std::string(socialId);
    return Done(std::move(a));
  }

  StoreResult<SaveVersion> WriteInTransaction(AccountId account, std::int64_t basedOn, std::string_view body,
                                              std::int64_t nowSec) {
    // A base that no save can have (so no next version) is stale whatever is stored.
    const bool possible = basedOn >= 0 && basedOn < std::numeric_limits<std::int64_t>::max();
    // A first save is based on 0 and becomes version 1; one based on 3 becomes 4. For a negative
    // base or the largest int64, next stays 0, which avoids overflow, and the claim looks for -1,
    // which no account's save_version holds.
    const std::int64_t next = possible ? basedOn + 1 : 0;
    // A racing writer's UPDATE of the same row waits for this transaction and then finds the
    // version moved on: it changes nothing and is refused.
    Result claim =
        Run("UPDATE accounts SET save_version = $3::bigint WHERE id = $1::bigint AND save_version = $2::bigint",
            Params().Int(account).Int(possible ? basedOn : -1).Int(next));
    if (!claim.Ok()) return Fail<SaveVersion>("claiming a save version", claim.Error());
    // No row changed means either a missing account or another current version, and this second
    // query tells which. The LEFT JOIN keeps an account without saves: a write based on 2 there is
    // a Conflict carrying version 0, time 0 and size 0.
    if (!possible || claim.Affected() == 0) {
      Result cur =
          Run("SELECT a.save_version, coalesce(s.saved_at, 0), coalesce(s.size, 0) FROM accounts a LEFT JOIN saves s"
              " ON s.account_id = a.id AND s.version = a.save_version WHERE a.id = $1::bigint",
              Params().Int(account));
      if (!cur.Ok()) return Fail<SaveVersion>("reading the current save", cur.Error());
      if (cur.Rows() == 0) return Status<SaveVersion>(StoreStatus::NotFound);
      return {StoreStatus::Conflict, {cur.Int(0, 0), cur.Int(0, 1), cur.Int(0, 2)}, {}};
    }
    SaveVersion saved{next, nowSec, static_cast<std::int64_t>(body.size())};
    // The claim above already moved save_version, so a failure here or in the pruning must undo
    // both; returning Failed makes the caller roll back.
    Result insert =
        Run("INSERT INTO saves (account_id, version, saved_at, size, body)"
            " VALUES ($1::bigint, $2::bigint, $3::bigint, $4::bigint, $5::bytea)",
            Params().Int(account).Int(saved.version).Int(saved.savedAt).Int(saved.size).Bytes(body));
    if (!insert.Ok()) return Fail<SaveVersion>("storing a save", insert.Error());
    // With 10 kept, writing version 12 deletes versions up to 2 and leaves 3 to 12. Writing
    // version 4 gives a limit of -6 and deletes nothing.
    Result prune = Run("DELETE FROM saves WHERE account_id = $1::bigint AND version <= $2::bigint",
                       Params().Int(account).Int(next - options_.keepVersions));
    if (!prune.Ok()) return Fail<SaveVersion>("removing old saves", prune.Error());
    return Done(saved);
  }

  PGconn* conn_;
  StoreOptions options_;
  // Recursive: a group's writes are this connection's own calls, made while the group holds it.
  std::recursive_mutex mutex_;
  // The last failed statement's message. It is not cleared on success, so it means something only
  // just after a failure.
  std::string lastError_;
  // True from a successful BEGIN until its COMMIT or ROLLBACK has been sent; it keeps Run from
  // reconnecting in between.
  bool inTransaction_ = false;
  bool grouped_ = false;
};

}  // namespace

// The text is rebuilt from libpq's own parse, so an address and a keyword string both come out as
// keyword=value pairs, and a password is found wherever it was written.
std::string PostgresConninfoForLog(const std::string& conninfo) {
  char* why = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), &why);
  if (!parsed) {
    // Not one libpq reads: nothing of it is shown, as it may hold the password anywhere.
    PQfreemem(why);
    return "(a connection string libpq cannot read)";
  }
  std::string shown;
  for (const PQconninfoOption* o = parsed; o->keyword; ++o) {
    // Options that were not given, or were given empty, are left out.
    if (!o->val || !*o->val) continue;
    if (!shown.empty()) shown += ' ';
    // libpq marks the fields to be masked with "*", so other secret options are hidden along with
    // the password.
    const bool secret = std::string_view(o->keyword) == "password" || std::string_view(o->dispchar) == "*";
    shown += std::string(o->keyword) + "=" + (secret ? "(hidden)" : o->val);
  }
  PQconninfoFree(parsed);
  return shown;
}

OpenedEngine OpenPostgresEngine(const std::string& conninfo, const StoreOptions& options) {
  // With 0 kept, the pruning limit would equal the new version, and each save would delete itself.
  if (options.keepVersions < 1) return {nullptr, "at least one save version must be kept"};
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (!conn) return {nullptr, "connecting to PostgreSQL: out of memory"};
  // A failed connection still returns an object, which must be closed; null means only that memory
  // ran out.
  if (PQstatus(conn) != CONNECTION_OK) {
    // Copied before PQfinish, which frees the message.
    std::string err = std::string("connecting to PostgreSQL: ") + PQerrorMessage(conn);
    PQfinish(conn);
    return {nullptr, err};
  }
  // The store owns the connection from here on, so a failed migration closes it when the store is
  // destroyed.
  auto store = std::make_unique<PostgresStore>(conn, options);
  std::string err = store->Migrate();
  if (!err.empty()) return {nullptr, err};
  return {std::move(store), {}};
}

OpenedStore OpenPostgresStore(const std::string& conninfo, const StoreOptions& options) {
  OpenedEngine opened = OpenPostgresEngine(conninfo, options);
  return {std::move(opened.engine), std::move(opened.error)};
}

}  // namespace pellumo::api
