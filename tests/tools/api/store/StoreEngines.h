#pragma once
// The two engines the API store tests run on, each a fresh empty database: a SQLite file in a temp
// folder, or a schema of its own in the PostgreSQL cluster ctest starts for the run (the cluster's
// connection string is in the file PELLUMO_PG_CONNINFO_FILE names). Each also runs raw SQL on its
// database, for setting up stores as an older or newer server left them.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include "ApiStore.h"
#include "support/TempDir.h"

namespace storetest {

enum class Engine { Sqlite, Postgres };

inline std::string EngineName(Engine e) { return e == Engine::Sqlite ? "Sqlite" : "Postgres"; }
inline void PrintTo(Engine e, std::ostream* out) { *out << EngineName(e); }

class EngineDb {
 public:
  virtual ~EngineDb() = default;
  // "" when the database is ready, else what is missing and how to get it.
  virtual std::string Problem() const = 0;
  // The location OpenStore takes.
  virtual std::string Location() const = 0;
  // Runs SQL on the database; "" or the error.
  virtual std::string Exec(const std::string& sql) = 0;
  // The first column of the first row as text ("<none>" when no row, "<error: ...>" on failure).
  virtual std::string QueryOne(const std::string& sql) = 0;
  pellumo::api::OpenedStore Open(const pellumo::api::StoreOptions& options = {}) const {
    return pellumo::api::OpenStore(Location(), options);
  }
};

class SqliteDb final : public EngineDb {
 public:
  std::string Problem() const override { return {}; }
  std::string Location() const override { return "sqlite:" + dir_.File("api.sqlite"); }
  std::string Exec(const std::string& sql) override {
    sqlite3* db = nullptr;
    std::string err;
    if (sqlite3_open(dir_.File("api.sqlite").c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      err = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return err;
  }
  std::string QueryOne(const std::string& sql) override {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_open(dir_.File("api.sqlite").c_str(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      out = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else if (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    } else {
      out = "<none>";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

 private:
  testsupport::TempDir dir_;
};

class PostgresDb final : public EngineDb {
 public:
  PostgresDb() {
    std::ifstream in(PELLUMO_PG_CONNINFO_FILE);
    std::getline(in, conninfo_);
    if (conninfo_.empty()) {
      problem_ = std::string("no PostgreSQL cluster for the tests (") + PELLUMO_PG_CONNINFO_FILE +
                 " is missing): run the tests through ctest, which starts one, or start one by hand with " +
                 PELLUMO_PG_CLUSTER_SCRIPT + " start " + PELLUMO_PG_STATE_DIR;
      return;
    }
    admin_ = PQconnectdb(conninfo_.c_str());
    if (PQstatus(admin_) != CONNECTION_OK) {
      problem_ = std::string("the tests' PostgreSQL cluster does not answer (") + PQerrorMessage(admin_) +
                 "): start it again with " + PELLUMO_PG_CLUSTER_SCRIPT + " start " + PELLUMO_PG_STATE_DIR;
      return;
    }
    std::random_device rd;
    schema_ = "t_" + std::to_string(rd()) + "_" + std::to_string(rd());
    problem_ = Exec("CREATE SCHEMA " + schema_);
  }
  ~PostgresDb() override {
    if (!schema_.empty()) Exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    PQfinish(admin_);
  }
  PostgresDb(const PostgresDb&) = delete;
  PostgresDb& operator=(const PostgresDb&) = delete;

  std::string Problem() const override { return problem_; }
  std::string Location() const override {
    // Named for the schema, so a test can find its own connections among those of the others.
    return "postgresql:" + conninfo_ + " application_name=" + schema_ + " options='-csearch_path=" + schema_ + "'";
  }
  std::string Exec(const std::string& sql) override {
    PGresult* r = Run(sql);
    std::string err = Ok(r) ? "" : PQresultErrorMessage(r);
    PQclear(r);
    return err;
  }
  std::string QueryOne(const std::string& sql) override {
    PGresult* r = Run(sql);
    std::string out = !Ok(r)              ? std::string("<error: ") + PQresultErrorMessage(r) + ">"
                      : PQntuples(r) == 0 ? "<none>"
                                          : PQgetvalue(r, 0, 0);
    PQclear(r);
    return out;
  }

 private:
  PGresult* Run(const std::string& sql) {
    PQclear(PQexec(admin_, ("SET search_path TO " + schema_).c_str()));
    return PQexec(admin_, sql.c_str());
  }
  static bool Ok(PGresult* r) {
    ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }

  std::string conninfo_;
  std::string schema_;
  std::string problem_;
  PGconn* admin_ = nullptr;
};

inline std::unique_ptr<EngineDb> MakeDb(Engine e) {
  if (e == Engine::Sqlite) return std::make_unique<SqliteDb>();
  return std::make_unique<PostgresDb>();
}

}  // namespace storetest
