// The save store under a disk that fails: injected write, sync and delete failures through the
// fault VFS, each leaving the store in its last committed state, and a disk that cannot take
// writes at start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/FaultVfs.h"
#include "support/TempDir.h"

using platform::StoreProblem;
using platform::desktop::SqlitePreferenceStore;
using testsupport::FaultVfs;

namespace {

std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path, const std::string& vfs = {}) {
  std::string error;
  auto s = SqlitePreferenceStore::Open(path, &error, 2000, vfs);
  EXPECT_TRUE(s) << error;
  return s;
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

class ErrorLines {
 public:
  ErrorLines() {
    platform::SetErrorHandler([this](std::string_view m) { lines.emplace_back(m); });
  }
  ~ErrorLines() { platform::SetErrorHandler(nullptr); }
  bool Any(std::string_view word) const {
    for (const auto& l : lines)
      if (l.find(word) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

struct FaultCase {
  const char* name;
  FaultVfs::Fault fault;
  bool atClose;  // armed for the close (the checkpoint and the log's removal), not for the saves
  // What the failed save says: a write that finds no room is a full disk; a failed sync is an
  // I/O failure, which SQLite does not tell apart.
  StoreProblem said = StoreProblem::DiskFull;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class StoreFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { FaultVfs::Get().Clear(); }
  void TearDown() override { FaultVfs::Get().Clear(); }
};

// Saves go on while the fault is armed; only those that reported success may be on disk after
// reopening, and all of those must be. The store also takes the next save once the disk works.
TEST_P(StoreFaults, EachInjectedFailureLeavesTheLastCommittedState) {
  const FaultCase& c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  std::map<std::string, std::string> committed;
  ErrorLines errors;
  auto store = Open(path, FaultVfs::kName);
  ASSERT_TRUE(store);
  StoreProblem firstProblem = StoreProblem::None;
  auto put = [&](const std::string& key, const std::string& value) {
    if (store->SetString(key, value)) committed[key] = value;
    else if (firstProblem == StoreProblem::None) firstProblem = store->LastWriteProblem();
    // Memory is what is on disk: the last committed value, never the failed one.
    EXPECT_EQ(store->GetString(key).value_or("(none)"), committed.count(key) ? committed[key] : "(none)");
  };
  put("userData", R"({"coins":600})");
  put("pack_1", R"({"packId":1,"currentLevel":1})");
  ASSERT_EQ(committed.size(), 2u);

  if (!c.atClose) {
    FaultVfs::Get().Arm(c.fault);
    for (int i = 2; i <= 6; ++i) {
      put("pack_1", R"({"packId":1,"currentLevel":)" + std::to_string(i) + "}");
      put("userData", R"({"coins":)" + std::to_string(600 + 10 * i) + "}");
    }
    EXPECT_GT(FaultVfs::Get().Injected(), 0) << "the fault never fired";
    EXPECT_EQ(firstProblem, c.said);
    EXPECT_TRUE(errors.Any(std::string("(") + platform::StoreProblemText(c.said) + ")"))
        << (errors.lines.empty() ? "no line" : errors.lines[0]);
    FaultVfs::Get().Clear();
    ASSERT_TRUE(store->SetString("pack_2", R"({"packId":2})"));  // the next change goes through
    committed["pack_2"] = R"({"packId":2})";
    EXPECT_EQ(store->LastWriteProblem(), StoreProblem::None);
  } else {
    FaultVfs::Get().Arm(c.fault);
  }
  store.reset();
  if (c.atClose) {
    EXPECT_GT(FaultVfs::Get().Injected(), 0) << "the fault never fired";
  }
  FaultVfs::Get().Clear();

  auto reopened = Open(path);
  ASSERT_TRUE(reopened);
  std::vector<std::string> keys = reopened->Keys();
  EXPECT_EQ(keys.size(), committed.size());
  for (const auto& [key, value] : committed) EXPECT_EQ(reopened->GetString(key).value_or("(none)"), value) << key;
  reopened.reset();
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

using Op = FaultVfs::Op;
INSTANTIATE_TEST_SUITE_P(
    Injected, StoreFaults,
    ::testing::Values(FaultCase{"FirstWrite", {Op::Write, 1, false}, false},
                      FaultCase{"FifthWrite", {Op::Write, 5, false}, false},
                      FaultCase{"EveryWriteFromTheThird", {Op::Write, 3, true}, false},
                      FaultCase{"FirstSync", {Op::Sync, 1, false}, false, StoreProblem::Failed},
                      FaultCase{"EverySyncFromTheSecond", {Op::Sync, 2, true}, false, StoreProblem::Failed},
                      FaultCase{"CheckpointWritesAtClose", {Op::Write, 1, true}, true},
                      FaultCase{"CheckpointSyncAtClose", {Op::Sync, 1, true}, true},
                      FaultCase{"RemovingTheLogAtClose", {Op::Delete, 1, true}, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A full disk at start: SQLite cannot make its shared-memory file nor write. The store opens all
// the same on what is saved, says "disk full" in the log, refuses writes as a full disk, and takes
// them again once there is room; nothing on disk is lost.
TEST(StoreAtStart, AFullDiskOpensOnWhatIsSavedAndSaysSo) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  Open(path)->SetString("userData", R"({"coins":950})");

  FaultVfs::Get().Clear();
  FaultVfs::Get().Arm({Op::ShmMap, 1, true});
  FaultVfs::Get().Arm({Op::Write, 1, true});
  ErrorLines errors;
  std::string error;
  auto store = SqlitePreferenceStore::Open(path, &error, 2000, FaultVfs::kName);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->OpenProblem(), StoreProblem::DiskFull);
  EXPECT_EQ(store->LastWriteProblem(), StoreProblem::DiskFull);
  EXPECT_TRUE(errors.Any(": disk full")) << (errors.lines.empty() ? "no line" : errors.lines[0]);
  EXPECT_EQ(store->GetString("userData"), R"({"coins":950})");
  EXPECT_FALSE(store->SetString("userData", R"({"coins":1000})"));
  EXPECT_EQ(store->LastWriteProblem(), StoreProblem::DiskFull);

  FaultVfs::Get().Clear();  // room again
  EXPECT_TRUE(store->SetString("userData", R"({"coins":1010})"));
  store.reset();
  EXPECT_EQ(Open(path)->GetString("userData"), R"({"coins":1010})");
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST(StoreAtStart, AReadOnlyDiskOpensForReadingAndSaysSo) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  Open(path)->SetString("userData", R"({"coins":950})");

  FaultVfs::Get().Clear();
  FaultVfs::Get().SetReadOnly(true);
  ErrorLines errors;
  auto store = Open(path, FaultVfs::kName);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->OpenProblem(), StoreProblem::ReadOnly);
  EXPECT_TRUE(errors.Any("read-only")) << (errors.lines.empty() ? "no line" : errors.lines[0]);
  EXPECT_EQ(store->GetString("userData"), R"({"coins":950})");
  EXPECT_FALSE(store->SetString("userData", R"({"coins":1000})"));
  EXPECT_EQ(store->LastWriteProblem(), StoreProblem::ReadOnly);
  store.reset();
  FaultVfs::Get().Clear();
  EXPECT_EQ(Open(path)->GetString("userData"), R"({"coins":950})");
}

// No store file and no way to make one: the game still gets a store, empty and refusing writes
// with the reason, and the log says it starts afresh.
TEST(StoreAtStart, NothingReadableOnAFullDiskStartsAfreshInMemory) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  FaultVfs::Get().Clear();
  FaultVfs::Get().Arm({Op::ShmMap, 1, true});
  FaultVfs::Get().Arm({Op::Write, 1, true});
  ErrorLines errors;
  auto store = Open(path, FaultVfs::kName);
  FaultVfs::Get().Clear();
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->Keys().empty());
  EXPECT_TRUE(errors.Any("starts afresh")) << (errors.lines.empty() ? "no line" : errors.lines.back());
  EXPECT_FALSE(store->SetString("userData", "{}"));
  EXPECT_EQ(store->LastWriteProblem(), StoreProblem::DiskFull);
}

}  // namespace

// A store created for a first start takes its writes without syncing the disk and syncs them
// all at Settle; a store that was already there, or one opened without asking, syncs every
// write as before. Settle leaves every write readable after a reopen and later writes synced.
TEST(StoreSettle, OnlyANewStoreWaitsForSettleAndThenHoldsEverything) {
  struct Case {
    const char* name;
    bool existed;
    bool unsyncedWhenNew;
    bool waits;  // writes before Settle sync nothing
  };
  const Case cases[] = {
      {"new store, asked", false, true, true},
      {"new store, not asked", false, false, false},
      {"store already there, asked", true, true, false},
  };
  FaultVfs& vfs = FaultVfs::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.File("prefs.db");
    if (c.existed) {
      auto first = Open(path);
      ASSERT_TRUE(first && first->SetInt("earlier", 1));
    }
    std::string error;
    vfs.Clear();
    auto s = SqlitePreferenceStore::Open(path, &error, 2000, FaultVfs::kName, c.unsyncedWhenNew);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->Unsettled(), c.waits);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(s->SetString("key" + std::to_string(i), std::string(200, 'a' + i)));
    const int syncsBefore = vfs.Calls(FaultVfs::Op::Sync);
    if (c.waits) EXPECT_EQ(syncsBefore, 0);
    else EXPECT_GE(syncsBefore, 10);  // one a write at least
    EXPECT_TRUE(s->Settle());
    EXPECT_FALSE(s->Unsettled());
    // The log and the database, both synced.
    if (c.waits) {
      EXPECT_GE(vfs.Calls(FaultVfs::Op::Sync), 2);
    }
    const int afterSettle = vfs.Calls(FaultVfs::Op::Sync);
    ASSERT_TRUE(s->SetInt("later", 2));
    EXPECT_GT(vfs.Calls(FaultVfs::Op::Sync), afterSettle);  // each write durable again
    s.reset();
    EXPECT_EQ(IntegrityCheck(path), "ok");
    auto again = Open(path);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->Unsettled());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(again->GetString("key" + std::to_string(i)), std::string(200, 'a' + i));
    EXPECT_EQ(again->GetInt("later"), 2);
    if (c.existed) {
      EXPECT_EQ(again->GetInt("earlier"), 1);
    }
  }
  vfs.Clear();
}

// A disk that refuses the sync at Settle: reported and false, and the writes are still read
// back (the system holds them); later writes are synced.
TEST(StoreSettle, ASyncRefusedAtSettleIsReported) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  FaultVfs& vfs = FaultVfs::Get();
  vfs.Clear();
  std::string error;
  auto s = SqlitePreferenceStore::Open(path, &error, 2000, FaultVfs::kName, true);
  ASSERT_TRUE(s) << error;
  ASSERT_TRUE(s->SetInt("coins", 75));
  ErrorLines errors;
  vfs.Arm({FaultVfs::Op::Sync, 1, true, EIO});
  EXPECT_FALSE(s->Settle());
  // While the disk refuses syncs no write may pass for saved.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(s->SetInt("gems", i)) << i;
  vfs.Clear();
  EXPECT_TRUE(errors.Any("could not be synced")) << (errors.lines.empty() ? "" : errors.lines[0]);
  EXPECT_FALSE(s->Unsettled());
  EXPECT_EQ(s->GetInt("coins"), 75);
  const int before = vfs.Calls(FaultVfs::Op::Sync);
  ASSERT_TRUE(s->SetInt("coins", 80));
  EXPECT_GT(vfs.Calls(FaultVfs::Op::Sync), before);
  s.reset();
  auto again = Open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetInt("coins"), 80);
}
