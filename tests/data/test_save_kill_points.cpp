// A save that writes several records is one transaction: a process killed at any moment of it
// leaves every record as it was before or every record as the save made it, never a mix. Each
// kill point stops a child process inside the save (through the fault VFS, just before the
// operation named) and kills it with SIGKILL; the store is then read as the next start reads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "data/SaveDataManager.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/FaultVfs.h"
#include "support/TempDir.h"

using ADVFramework::Utilities::SaveDataManager;
using platform::desktop::SqlitePreferenceStore;
using testsupport::FaultVfs;

namespace {

// The records of one save of the game, as the n-th save writes them: the player, a pack large
// enough to take several pages of the log, the tracking record and the claimed gifts.
std::map<std::string, std::string> Records(int n) {
  const std::string k = std::to_string(n);
  return {{"userData", R"({"coin":)" + std::to_string(600 + 25 * n) + "}"},
          {"pack_7", R"({"packId":7,"currentLevel":)" + k + R"(,"note":")" + std::string(40000, char('a' + n)) + "\"}"},
          {"trackingData", R"({"coinSpent":)" + k + "}"},
          {"PushNotifKey", R"({"processedID":["gift-)" + k + R"("]})"}};
}

std::map<std::string, std::string> Stored(const std::string& path) {
  std::string error;
  auto store = SqlitePreferenceStore::Open(path, &error);
  EXPECT_TRUE(store) << error;
  std::map<std::string, std::string> out;
  if (store)
    for (const std::string& key : store->Keys()) out[key] = store->GetString(key).value_or("(not a text)");
  return out;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* q = nullptr;
  std::string result = "no answer";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  sqlite3_finalize(q);
  sqlite3_close(db);
  return result;
}

enum class Where { Staged, FirstWrite, HalfwayWrite, LastWrite, LastSync, Returned, Nowhere };

struct Counts {
  int writes = 0;
  int syncs = 0;
};

// Runs the save of Records(2) over Records(1) in a child process that stops at `where` (given
// the commit's counts of writes and syncs) to be killed. Nowhere: it runs to its end and reports
// the counts of the commit. Returns the counts read back (Nowhere) or what the child said.
Counts SaveInAChild(const std::string& path, Where where, const Counts& commit, bool* stopped) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const int out = pipeFds[1];
    auto stopHere = [out] {
      const char c = 's';
      if (write(out, &c, 1) != 1) _exit(3);
      for (;;) pause();  // killed here
    };
    FaultVfs::Get().Clear();
    std::string error;
    auto store = SqlitePreferenceStore::Open(path, &error, 2000, FaultVfs::kName);
    if (!store) _exit(2);
    SaveDataManager save(*store);
    SaveDataManager::Transaction together(save);
    for (const auto& [key, value] : Records(2)) save.SetString(key, value);
    if (where == Where::Staged) stopHere();
    FaultVfs::Get().Clear();
    switch (where) {
      case Where::FirstWrite:
        FaultVfs::Get().StopAt(FaultVfs::Op::Write, 1, stopHere);
        break;
      case Where::HalfwayWrite:
        FaultVfs::Get().StopAt(FaultVfs::Op::Write, commit.writes / 2, stopHere);
        break;
      case Where::LastWrite:
        FaultVfs::Get().StopAt(FaultVfs::Op::Write, commit.writes, stopHere);
        break;
      case Where::LastSync:
        FaultVfs::Get().StopAt(FaultVfs::Op::Sync, commit.syncs, stopHere);
        break;
      default:
        break;
    }
    if (!together.Commit()) _exit(4);
    if (where == Where::Returned) stopHere();
    const Counts counts{FaultVfs::Get().Calls(FaultVfs::Op::Write), FaultVfs::Get().Calls(FaultVfs::Op::Sync)};
    if (write(out, &counts, sizeof counts) != sizeof counts) _exit(3);
    _exit(0);  // no close: the log stays as a killed game leaves it
  }
  close(pipeFds[1]);
  Counts counts;
  *stopped = false;
  if (where == Where::Nowhere) {
    EXPECT_EQ(read(pipeFds[0], &counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
  } else {
    char c = 0;
    *stopped = read(pipeFds[0], &c, 1) == 1 && c == 's';
    kill(child, SIGKILL);
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (where == Where::Nowhere) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  else EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended before its kill point";
  return counts;
}

void SaveFirstRecords(const std::string& path) {
  std::string error;
  auto store = SqlitePreferenceStore::Open(path, &error);
  ASSERT_TRUE(store) << error;
  SaveDataManager save(*store);
  SaveDataManager::Transaction together(save);
  for (const auto& [key, value] : Records(1)) save.SetString(key, value);
  ASSERT_TRUE(together.Commit());
}

struct KillPoint {
  const char* name;
  Where where;
  bool saved;  // the second save is what the next start finds (else the first)
  friend void PrintTo(const KillPoint& k, std::ostream* os) { *os << k.name; }
};

class SaveKillPoints : public ::testing::TestWithParam<KillPoint> {};

TEST_P(SaveKillPoints, AKilledSaveLeavesAllOfItsRecordsOrNone) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  // What the commit of the save does, from a run of it to its end in a fresh copy.
  SaveFirstRecords(dir.File("dry/prefs.db"));
  bool stopped = false;
  const Counts commit = SaveInAChild(dir.File("dry/prefs.db"), Where::Nowhere, {}, &stopped);
  ASSERT_GE(commit.writes, 8) << "the save should take several pages of the log";
  ASSERT_GE(commit.syncs, 1);
  EXPECT_EQ(Stored(dir.File("dry/prefs.db")), Records(2));

  SaveFirstRecords(path);
  SaveInAChild(path, GetParam().where, commit, &stopped);
  ASSERT_TRUE(stopped) << "the child never reached its kill point";
  EXPECT_EQ(Stored(path), Records(GetParam().saved ? 2 : 1));
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(Points, SaveKillPoints,
                         ::testing::Values(KillPoint{"BeforeTheCommitWithEverySaveHeld", Where::Staged, false},
                                           KillPoint{"AtTheFirstWriteOfTheLog", Where::FirstWrite, false},
                                           KillPoint{"HalfwayThroughTheLog", Where::HalfwayWrite, false},
                                           KillPoint{"AtTheLastWriteTheCommitFrame", Where::LastWrite, false},
                                           KillPoint{"AllWrittenBeforeTheSync", Where::LastSync, true},
                                           KillPoint{"AfterTheCommitReturned", Where::Returned, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
