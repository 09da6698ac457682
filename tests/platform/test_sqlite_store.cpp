/*
 * Exercises the preference store against real database files in temporary folders, checking what
 * is on disk as well as what the open store answers. Stores are opened through one helper, except
 * in the forked child, which opens its own. Persistence is shown by opening the same path again,
 * after the first store is destroyed, after its process is killed, or while it is still open. The
 * failure cases use a file of plain text and a second SQLite connection that holds the write lock.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/TempDir.h"

using platform::desktop::SqlitePreferenceStore;

namespace {

// A failed open is recorded with its message but does not stop the test, since gtest's ASSERT
// macros cannot be used in a function that returns a value. The pointer may then be null.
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
    // The explicit length keeps the zero byte and the "b"; built from the literal alone, the
    // string would end after "a".
    ASSERT_TRUE(s->SetString("bin", std::string("a\0b", 3)));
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
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "wal");
  sqlite3_finalize(q);
  sqlite3_close(raw);
  EXPECT_EQ(s->GetString("userData"), "{\"coins\":600}");
  EXPECT_EQ(s->GetInt("n"), -7);
  EXPECT_FALSE(s->HasKey("gone"));
  EXPECT_EQ(s->GetString("bin"), std::string("a\0b", 3));
  EXPECT_EQ(s->GetString("swap"), "now text");
  EXPECT_FALSE(s->GetInt("swap").has_value());
  // Five keys were written and "gone" was deleted, leaving userData, n, bin and swap; changing
  // swap from int to text must not leave two entries.
  EXPECT_EQ(s->Keys().size(), 4u);
}

// A write is on disk when the call returns: a process killed right after keeps it.
TEST(SqlitePreferenceStore, WriteIsDurableWhenTheCallReturns) {
  testsupport::TempDir dir;
  std::string path = dir.File("prefs.db");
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
    if (write(ready[1], &c, 1) != 1) _exit(3);
    pause();  // wait to be killed, with the connection still open
    _exit(0);
  }
  // With the parent's write end closed, a child that dies before reporting makes read return 0
  // instead of blocking forever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by signal shows that the child never left pause(), so no destructor of the store ran to
  // finish the write.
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

TEST(SqlitePreferenceStore, AWriteThatCannotReachTheFileIsReportedAndMemoryUnchanged) {
  testsupport::TempDir dir;
  std::string path = dir.File("prefs.db");
  auto s = OpenOrFail(path, 50);
  ASSERT_TRUE(s->SetString("k", "before"));

  // Another connection holds the write lock, so our write cannot commit.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would wait until its first write and
  // block nothing.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

  std::vector<std::string> errors;
  platform::SetErrorHandler([&](std::string_view m) { errors.emplace_back(m); });
  EXPECT_FALSE(s->SetString("k", "after"));
  EXPECT_FALSE(s->SetInt("n", 1));
  EXPECT_FALSE(s->DeleteKey("k"));
  // The handler holds a reference to the local errors vector, so it is removed before that goes
  // out of scope.
  platform::SetErrorHandler(nullptr);
  EXPECT_EQ(s->GetString("k"), "before");
  EXPECT_FALSE(s->HasKey("n"));
  EXPECT_EQ(errors.size(), 3u);

  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(s->SetString("k", "after"));
  EXPECT_EQ(OpenOrFail(path)->GetString("k"), "after");
}

}  // namespace
