#pragma once
// The desktop preference store: one SQLite file in WAL mode with synchronous FULL. Every write
// is its own transaction, so it is on disk when the call returns; reads are served from a copy
// in memory loaded at open. A write that fails leaves memory as it was and returns false.
//
// A file that SQLite cannot read as a database is moved aside (".unreadable-<time>", with its
// "-wal" and "-shm" files, which may hold the latest saves) and a new store is started, so the
// game still starts; the old files are kept together for recovery.
#include <memory>

#include "platform/Diagnostics.h"
#include "platform/PreferenceStore.h"
#include "platform/PreferenceValues.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::desktop {

class SqlitePreferenceStore final : public IPreferenceStore {
 public:
  // Opens or creates the store at `path`; nullptr with a reason when it cannot. A write waits
  // up to `busyTimeoutMs` for another connection's lock before it fails.
  static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path, std::string* error,
                                                     int busyTimeoutMs = 2000);
  ~SqlitePreferenceStore() override;

  bool HasKey(std::string_view key) const override;
  std::optional<std::string> GetString(std::string_view key) const override;
  std::optional<int> GetInt(std::string_view key) const override;
  bool SetString(std::string_view key, std::string_view value) override;
  bool SetInt(std::string_view key, int value) override;
  bool DeleteKey(std::string_view key) override;
  bool DeleteAll() override;
  bool Flush() override;  // writes are durable already; nothing is pending
  std::vector<std::string> Keys() const override;

  const std::string& Path() const { return path_; }

 private:
  SqlitePreferenceStore() = default;
  bool Prepare(std::string* error);
  bool Load(std::string* error);
  bool Step(sqlite3_stmt* stmt, const char* what, std::string_view key);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* putText_ = nullptr;
  sqlite3_stmt* putInt_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* delAll_ = nullptr;
  PreferenceValues cache_;  // what is on disk
};

}  // namespace platform::desktop
