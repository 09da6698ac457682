/*
 * Runs SqlitePreferenceStore against real files in temporary folders, covering reopening, sudden
 * process death, unusable files and locks held by others. Tests typically write through one store,
 * end it by closing it or by ending its process, then open the same path again so that the values
 * come from disk and not from memory. Raw sqlite3 connections play the other program: they hold
 * the write lock, build odd databases or look inside a file. The error handler is shared through
 * platform::SetErrorHandler, so tests that install one set it back to nullptr before the vector it
 * captures goes out of scope.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/TempDir.h"

using platform::desktop::SqlitePreferenceStore;

namespace {

// The EXPECT records a failed open with the store's own message but does not stop the test,
// because an ASSERT cannot be used in a function that returns a value. The caller then gets a null
// pointer, which is why several tests assert on the result again before using it.
std::unique_ptr<SqlitePreferenceStore> OpenOrFail(const std::string& path, int busyMs = 2000) {
  std::string error;
  auto s = SqlitePreferenceStore::Open(path, &error, busyMs);
  EXPECT_TRUE(s) << error;
  return s;
}

TEST(SqlitePreferenceStore, ValuesSurviveReopen) {
  testsupport::TempDir dir;
  std::string path = dir.File("sub/prefs.db");  // the folder is made when missing
  {
    auto s = OpenOrFail(path);
    ASSERT_TRUE(s->SetString("userData", "{\"coins\":600}"));
    ASSERT_TRUE(s->SetInt("n", -7));
    ASSERT_TRUE(s->SetString("gone", "x"));
    ASSERT_TRUE(s->DeleteKey("gone"));
    // The explicit length of 3 keeps the zero byte and the "b" after it; built from the bare
    // literal, the string would end at "a". The value only comes back equal if the store carries
    // lengths instead of relying on a terminator.
    ASSERT_TRUE(s->SetString("bin", std::string("a\0b", 3)));
    // The same key is written first as a number and then as text. The second write must replace
    // the kind as well as the value, so after the reopen GetInt finds nothing under "swap".
    ASSERT_TRUE(s->SetInt("swap", 1));
    ASSERT_TRUE(s->SetString("swap", "now text"));
  }
  auto s = OpenOrFail(path);
  // The file is in write-ahead-log mode, which is what makes each write cheap and durable.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode;", -1, &q, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  // The text belongs to the statement and is gone after sqlite3_finalize, so the comparison has to
  // come first.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "wal");
  sqlite3_finalize(q);
  sqlite3_close(raw);
  EXPECT_EQ(s->GetString("userData"), "{\"coins\":600}");
  EXPECT_EQ(s->GetInt("n"), -7);
  EXPECT_FALSE(s->HasKey("gone"));
  EXPECT_EQ(s->GetString("bin"), std::string("a\0b", 3));
  EXPECT_EQ(s->GetString("swap"), "now text");
  EXPECT_FALSE(s->GetInt("swap").has_value());
  // Four keys are left: userData, n, bin and swap. "gone" was deleted, and the two writes to
  // "swap" count once.
  EXPECT_EQ(s->Keys().size(), 4u);
}

// A write is on disk when the call returns: a process killed right after keeps it.
TEST(SqlitePreferenceStore, WriteIsDurableWhenTheCallReturns) {
  testsupport::TempDir dir;
  std::string path = dir.File("prefs.db");
  // The pipe carries one byte from child to parent, sent only after SetString has returned. That
  // order makes sure the kill cannot come before the write has finished.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    std::string error;
    auto s = SqlitePreferenceStore::Open(path, &error);
    bool ok = s && s->SetString("userData", "{\"coins\":600,\"tutorialState\":1}");
    char c = ok ? 'y' : 'n';
    // The child leaves through _exit, here and below, so that it runs neither the destructors of
    // objects copied by fork, such as dir, nor the exit handlers of the test program.
    if (write(ready[1], &c, 1) != 1) _exit(3);
    pause();  // wait to be killed, with the connection still open
    _exit(0);
  }
  // The parent gives up its own copy of the writing end. Otherwise a child that died without
  // reporting would leave the read below waiting forever instead of returning 0.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by signal shows that the child never left its scope, so the store's destructor had no
  // chance to finish the write. Only then does the value read below say something about SetString
  // alone.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(c, 'y');

  auto s = OpenOrFail(path);
  EXPECT_EQ(s->GetString("userData"), "{\"coins\":600,\"tutorialState\":1}");
}

TEST(SqlitePreferenceStore, AFileThatIsNotADatabaseIsMovedAsideAndANewStoreStarts) {
  testsupport::TempDir dir;
  std::string path = dir.File("prefs.db");
  {
    std::ofstream f(path, std::ios::binary);
    f << "this is not a database, it is a story about a cat" << std::string(4096, 'x');
  }
  auto s = OpenOrFail(path);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Keys().empty());
  EXPECT_TRUE(s->SetString("k", "v"));
  int kept = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().filename().string().starts_with("prefs.db.unreadable-")) ++kept;
  EXPECT_EQ(kept, 1);
}

// The latest saves live in the write-ahead log until a checkpoint: a store moved aside takes its
// log along, so the moved copy, once its damaged header is mended, opens with those saves, and the
// new store does not pick the old log up.
TEST(SqlitePreferenceStore, AStoreMovedAsideKeepsItsWriteAheadLog) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  std::string path = dir.File("prefs.db");
  // A process that saves; one that closes the store moves its log into the file, one that ends
  // without closing it leaves its saves in the log only.
  auto session = [&](const std::string& coins, bool close) {
    // Each session runs in a process of its own because _exit ends it without the destructor of s,
    // which leaves the log unmerged when close is false. The exit code carries whether the save
    // worked. If fork fails, status stays 0 and would read as a normal exit, hence the check for
    // child > 0.
    pid_t child = fork();
    if (child == 0) {
      std::string error;
      auto s = SqlitePreferenceStore::Open(path, &error);
      bool ok = s && s->SetString("userData", "{\"coin\":" + coins + "}");
      if (close) s.reset();
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_TRUE(session("600", true));
  // The clean close has merged the log and removed it. The database file now holds 600, and any
  // log seen after the next session comes from that session alone.
  ASSERT_FALSE(fs::exists(path + "-wal"));
  ASSERT_TRUE(session("950", false));
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);

  // The file's header is damaged (the first 16 bytes), so SQLite cannot read it as a database.
  char header[16];
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // The original 16 bytes are kept so that they can be put back into the moved copy further
    // down.
    f.read(header, sizeof header);
    // A file stream needs a repositioning between reading and writing, and the damage has to land
    // at offset 0, not after the bytes just read.
    f.seekp(0);
    f.write("not a database!!", 16);
  }
  std::vector<std::string> errors;
  platform::SetErrorHandler([&](std::string_view m) { errors.emplace_back(m); });
  auto fresh = OpenOrFail(path);
  platform::SetErrorHandler(nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->Keys().empty());
  ASSERT_EQ(errors.size(), 1u);

  std::string aside;
  for (auto& e : fs::directory_iterator(dir.Path())) {
    std::string name = e.path().filename().string();
    // The log and index moved along share the prefix, so they are filtered out by their endings.
    // What remains is the database file, whatever order the folder is listed in.
    if (name.starts_with("prefs.db.unreadable-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
      aside = e.path().string();
  }
  ASSERT_FALSE(aside.empty());
  EXPECT_NE(errors[0].find(aside), std::string::npos) << errors[0];
  EXPECT_TRUE(fs::exists(aside + "-wal"));
  EXPECT_TRUE(fs::exists(aside + "-shm"));
  fresh.reset();

  {
    // Opening for both reading and writing keeps the rest of the file; opening for output alone
    // would empty it.
    std::fstream f(aside, std::ios::in | std::ios::out | std::ios::binary);
    f.write(header, sizeof header);
  }
  // SQLite looks for a log under the database's name plus "-wal", so the log is found only if it
  // was moved under the matching name. The database file was left at 600 by the first session, so
  // reading 950 proves that the log was found and replayed.
  auto recovered = OpenOrFail(aside);
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->GetString("userData"), "{\"coin\":950}");
}

TEST(SqlitePreferenceStore, AWriteThatCannotReachTheFileIsReportedAndMemoryUnchanged) {
  testsupport::TempDir dir;
  std::string path = dir.File("prefs.db");
  auto s = OpenOrFail(path, 50);
  ASSERT_TRUE(s->SetString("k", "before"));

  // Another connection holds the write lock, so our write cannot commit.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would take none until its
  // first write. In write-ahead-log mode readers are not held up by it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

  std::vector<std::string> errors;
  platform::SetErrorHandler([&](std::string_view m) { errors.emplace_back(m); });
  // Three different operations fail in a row for the same reason. They produce one error line,
  // which names the first key "k", and they are the 3 counted in the message once writes work
  // again.
  EXPECT_FALSE(s->SetString("k", "after"));
  EXPECT_FALSE(s->SetInt("n", 1));
  EXPECT_FALSE(s->DeleteKey("k"));
  platform::SetErrorHandler(nullptr);
  EXPECT_EQ(s->GetString("k"), "before");
  EXPECT_FALSE(s->HasKey("n"));
  // One line for the run of failures of one kind, naming the first key and the lock.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"k\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("(locked)"), std::string::npos) << errors[0];
  EXPECT_EQ(s->LastWriteProblem(), platform::StoreProblem::Locked);

  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The handler adds to the same vector, so the line about the recovery is errors[1], after the
  // one from the run of failures.
  platform::SetErrorHandler([&](std::string_view m) { errors.emplace_back(m); });
  EXPECT_TRUE(s->SetString("k", "after"));
  platform::SetErrorHandler(nullptr);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("work again, after 3 failed"), std::string::npos) << errors[1];
  EXPECT_EQ(s->LastWriteProblem(), platform::StoreProblem::None);
  // The second store is opened while s is still open, so it sees "after" only if the write was
  // committed and not merely kept in the memory of s.
  EXPECT_EQ(OpenOrFail(path)->GetString("k"), "after");
}

}  // namespace

namespace {

// A batch is one transaction: a failure in its middle leaves the disk and memory as they were,
// and the whole batch lands at the next try.
TEST(SqlitePreferenceStore, ABatchIsWrittenWholeOrNotAtAll) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  auto s = OpenOrFail(path);
  ASSERT_TRUE(s->SetString("userData", "before"));
  ASSERT_TRUE(s->SetString("gone", "x"));
  using Kind = platform::PreferenceChange::Kind;
  // The batch mixes a replaced text, a new number, a deletion and a new long text, so a partial
  // write would show in different ways. Each entry gives kind, key, text and number, and the field
  // its kind does not use is left empty or 0. The 20000 bytes of pack_1 do not fit in one SQLite
  // page of the default 4096 bytes, so the transaction covers several pages.
  const std::vector<platform::PreferenceChange> batch = {{Kind::Text, "userData", "after", 0},
                                                         {Kind::Int, "count", "", 7},
                                                         {Kind::Delete, "gone", "", 0},
                                                         {Kind::Text, "pack_1", std::string(20000, 'p'), 0}};
  // Taken before the failed attempt, so the later check for exactly one more shows two things: the
  // failed commit is not counted, and four changes count as one commit.
  const int64_t commits = s->Commits();
  // Another connection takes the write lock: the batch fails at once, as locked.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
  platform::SetErrorHandler([](std::string_view) {});
  EXPECT_FALSE(s->Commit(batch));
  platform::SetErrorHandler(nullptr);
  EXPECT_EQ(s->LastWriteProblem(), platform::StoreProblem::Locked);
  // Memory is checked against the replaced, the added and the deleted key in turn: the old text is
  // still there, the number never appeared and the deleted key is back in place or was never
  // removed.
  EXPECT_EQ(s->GetString("userData"), "before");
  EXPECT_FALSE(s->HasKey("count"));
  EXPECT_TRUE(s->HasKey("gone"));
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  ASSERT_TRUE(s->Commit(batch));
  EXPECT_EQ(s->Commits(), commits + 1);
  // Closing the store first means that the checks below read what reached the file.
  s.reset();
  auto reopened = OpenOrFail(path);
  EXPECT_EQ(reopened->GetString("userData"), "after");
  EXPECT_EQ(reopened->GetInt("count"), 7);
  EXPECT_FALSE(reopened->HasKey("gone"));
  EXPECT_EQ(reopened->GetString("pack_1")->size(), 20000u);
}

// Writes do not wait for another process's lock unless told they may: with no wait a write
// fails while the lock is held; allowed to wait, the same write lands once it is let go.
TEST(SqlitePreferenceStore, AWriteWaitsForALockOnlyWhenAllowedTo) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  auto s = OpenOrFail(path);
  ASSERT_TRUE(s->SetString("k", "0"));
  // The lock is held for about one second in both rounds. A wait of 0 gives up while it is held,
  // and 5000 milliseconds outlasts it, so that write lands and "5000" is read back.
  for (int wait : {0, 5000}) {
    SCOPED_TRACE(wait);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Let go a second later, from another thread.
    std::thread release([other] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
      sqlite3_close(other);
    });
    s->SetLockWait(wait);
    platform::SetErrorHandler([](std::string_view) {});
    const bool written = s->SetString("k", std::to_string(wait));
    platform::SetErrorHandler(nullptr);
    // Joining here ensures the lock is gone before the next round opens its own connection. It
    // also has to happen before release goes out of scope, since destroying a thread that is still
    // joinable ends the program.
    release.join();
    EXPECT_EQ(written, wait > 0);
    EXPECT_EQ(s->GetString("k"), wait > 0 ? "5000" : "0");
  }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A store left by a run that saved one key and closed.
void SavedStore(const std::string& path) {
  std::string error;
  auto s = SqlitePreferenceStore::Open(path, &error);
  ASSERT_TRUE(s) << error;
  ASSERT_TRUE(s->SetString("userData", "{\"coin\":950}"));
}

// Runs one or more statements in a single call, creating the database if it is missing. A failed
// ASSERT here returns from this helper only, and the calling test goes on.
void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Opens read-only so that asking cannot create or change the file. The lookup is by name alone, so
// a view or index of that name counts too, and a database that cannot be opened or queried gives
// false.
bool HasTable(const std::string& path, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = ?1;", -1, &q, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, table, -1, SQLITE_STATIC);
    found = sqlite3_step(q) == SQLITE_ROW;
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return found;
}

// One way of spoiling a store's place on disk. make runs before the store is opened and gets the
// store's path plus the temporary folder, where targets outside the store's own folder can be put.
// The name becomes part of the test's name, so it must consist of letters, digits or underscores.
struct UnusableStore {
  const char* name;
  std::function<void(const std::string& path, const fs::path& dir)> make;
  // Only the index was unusable: it goes aside alone and what was saved is still there.
  bool keepsTheSaves = false;
  // GoogleTest finds this by argument type and prints the case's name; without it the parameter
  // would be shown as raw bytes.
  friend void PrintTo(const UnusableStore& u, std::ostream* os) { *os << u.name; }
};

class UnusableStores : public ::testing::TestWithParam<UnusableStore> {};

// The store is set aside whole, kept for recovery, and a new one starts: the game is never
// refused its start by what lies in its data folder, and never writes through it elsewhere.
TEST_P(UnusableStores, IsSetAsideAndANewStoreStarts) {
  testsupport::TempDir dir;
  const std::string path = dir.File("data/prefs.db");
  // make places things directly at the path or beside it, so the folder has to exist before it
  // runs.
  fs::create_directories(dir.Path() / "data");
  GetParam().make(path, dir.Path());
  std::vector<std::string> errors;
  platform::SetErrorHandler([&](std::string_view m) { errors.emplace_back(m); });
  std::string error;
  auto s = SqlitePreferenceStore::Open(path, &error);
  platform::SetErrorHandler(nullptr);
  ASSERT_TRUE(s) << error;
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("moved to"), std::string::npos) << errors[0];
  if (GetParam().keepsTheSaves) {
    // The store itself never moved, so there is no path to report, and the value SavedStore wrote
    // is still readable.
    EXPECT_EQ(s->SetAsidePath(), "");
    EXPECT_EQ(s->GetString("userData"), "{\"coin\":950}");
  } else {
    ASSERT_NE(s->SetAsidePath(), "");
    EXPECT_TRUE(s->SetAsidePath().starts_with(path + ".unreadable-")) << s->SetAsidePath();
    std::error_code ec;
    // symlink_status looks at the entry itself. For a moved link whose target does not exist,
    // following it would report not_found although the link was kept.
    EXPECT_NE(fs::symlink_status(s->SetAsidePath(), ec).type(), fs::file_type::not_found) << "the old store is kept";
    EXPECT_TRUE(s->Keys().empty());
  }
  // Again without following links: a link to a perfectly good database at this path would pass a
  // plain check but must fail this one.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  ASSERT_TRUE(s->SetString("pack_1", "{}"));
  s.reset();
  auto reopened = OpenOrFail(path);
  EXPECT_EQ(reopened->GetString("pack_1"), "{}");
  EXPECT_EQ(reopened->SetAsidePath(), "");  // a store that works is left where it is
}

// Only the last case passes true for keepsTheSaves. The others expect an empty store afterwards,
// even where SavedStore had written a key first.
INSTANTIATE_TEST_SUITE_P(Kinds, UnusableStores,
                         ::
                             testing::Values(UnusableStore{"TheStoreIsAFolder",
                                                           [](const std::string& path, const fs::path&) {
                                                             // Creating the inner folder makes the path itself a
                                                             // folder with something in it, so it cannot be
                                                             // removed as a plain file or an empty folder could.
                                                             fs::create_directories(path + "/inside");
                                                           }},
                                             UnusableStore{"TheLogIsAFolder",
                                                           [](const std::string& path, const fs::path&) {
                                                             SavedStore(path);
                                                             fs::create_directories(path + "-wal");
                                                           }},
                                             UnusableStore{"TheStoreIsALinkToNothing",
                                                           [](const std::string& path, const fs::path& dir) {
                                                             // The target's parent folder does not exist either,
                                                             // so the database cannot be created through the
                                                             // link.
                                                             fs::create_symlink(dir / "nowhere" / "prefs.db", path);
                                                           }},
                                             UnusableStore{
                                                 "TheStoreIsALinkToADatabaseElsewhere",
                                                 [](const std::string& path, const fs::path& dir) {
                                                   // Another program's database must not gain the game's table.
                                                   const std::string other = (dir / "other.db").string();
                                                   Sql(other, "CREATE TABLE theirs(x); INSERT INTO theirs VALUES(1);");
                                                   fs::create_symlink(other, path);
                                                 }},
                                             UnusableStore{"TheLogIsALinkToNothing",
                                                           [](const std::string& path, const fs::path& dir) {
                                                             SavedStore(path);
                                                             fs::create_symlink(dir / "nowhere" / "prefs.db-wal",
                                                                                path + "-wal");
                                                           }},
                                             UnusableStore{"TheStoreIsAPipe",
                                                           [](const std::string& path, const fs::path&) {
                                                             // Nothing opens the other end of the pipe, and a
                                                             // plain blocking open for reading would wait for a
                                                             // writer. The case therefore also requires Open to
                                                             // return at all.
                                                             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                                                           }},
                                             UnusableStore{"ThePrefsTableHasAnotherShape",
                                                           [](const std::string& path, const fs::path&) {
                                                             // The table has the expected name but not the
                                                             // columns, so a check by name alone would accept it.
                                                             Sql(path,
                                                                 "CREATE TABLE prefs(a, b); INSERT INTO prefs "
                                                                 "VALUES('userData', 1);");
                                                           }},
                                             UnusableStore{"ThePrefsTableHasNoKey",
                                                           [](const std::string& path, const fs::path&) {
                                                             // The column names fit, but nothing makes key
                                                             // unique, so the table could hold several rows for
                                                             // one key.
                                                             Sql(path,
                                                                 "CREATE TABLE prefs(key TEXT, kind INTEGER, value);");
                                                           }},
                                             UnusableStore{"PrefsIsAView",
                                                           [](const std::string& path, const fs::path&) {
                                                             // The view offers the right name and columns and can
                                                             // be read, but SQLite refuses to write to a view
                                                             // that has no trigger for it.
                                                             Sql(path,
                                                                 "CREATE TABLE t(key, kind, value); CREATE VIEW prefs "
                                                                 "AS SELECT * FROM t;");
                                                           }},
                                             UnusableStore{"TheIndexIsAFolder",
                                                           [](const std::string& path, const fs::path&) {
                                                             SavedStore(path);
                                                             // The index holds nothing of its own: SQLite can
                                                             // rebuild it from the log. That is why it can go
                                                             // aside alone and the saves stay.
                                                             fs::create_directories(path + "-shm");
                                                           },
                                                           true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Looks at the far end of the link, which the parameterised test does not do. Setting the store
// aside must move the link and not its target, and the new store's table must be created in the
// new file.
TEST(UnusableStoresElsewhere, ALinkedDatabaseIsLeftAsItWas) {
  testsupport::TempDir dir;
  const std::string other = dir.File("other.db");
  Sql(other, "CREATE TABLE theirs(x);");
  fs::create_directories(dir.Path() / "data");
  fs::create_symlink(other, dir.File("data/prefs.db"));
  platform::SetErrorHandler([](std::string_view) {});
  auto s = OpenOrFail(dir.File("data/prefs.db"));
  platform::SetErrorHandler(nullptr);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->SetString("userData", "{}"));
  s.reset();
  // Finding "theirs" also shows that the database can still be read, which gives the missing
  // "prefs" below its meaning, since HasTable returns false for an unreadable file as well.
  EXPECT_TRUE(HasTable(other, "theirs"));
  EXPECT_FALSE(HasTable(other, "prefs"));
  EXPECT_TRUE(fs::is_regular_file(other));
}

}  // namespace
