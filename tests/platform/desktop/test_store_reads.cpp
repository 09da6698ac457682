// The save store reads each record when first asked for: what it answers is the store as it was
// at open with its own writes over it, whatever another connection commits meanwhile, whether a
// read fails on the way, and however long the session's log grows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/SaveDataManager.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/FaultVfs.h"
#include "support/TempDir.h"

using platform::PreferenceChange;
using platform::desktop::SqlitePreferenceStore;
using testsupport::FaultVfs;

namespace {

namespace fs = std::filesystem;

class ErrorLines {
 public:
  ErrorLines() {
    platform::SetErrorHandler([this](std::string_view m) { lines.emplace_back(m); });
  }
  ~ErrorLines() { platform::SetErrorHandler(nullptr); }
  int Count(std::string_view words) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(words) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path, const std::string& vfs = {}) {
  std::string error;
  auto s = SqlitePreferenceStore::Open(path, &error, 2000, vfs);
  EXPECT_TRUE(s) << error;
  return s;
}

std::string Record(int i) {
  return "{\"packId\":" + std::to_string(i) + ",\"pad\":\"" + std::string(1500, 'r') + "\"}";
}

// A closed store of `records` records "rec_<i>" and a "userData".
void MakeStore(const std::string& path, int records) {
  auto s = Open(path);
  ASSERT_TRUE(s);
  std::vector<PreferenceChange> batch = {{PreferenceChange::Kind::Text, "userData", "{\"coins\":600}", 0}};
  for (int i = 0; i < records; ++i)
    batch.push_back({PreferenceChange::Kind::Text, "rec_" + std::to_string(i), Record(i), 0});
  ASSERT_TRUE(s->Commit(batch));
}

void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Batches of 30 new records of 8 kB each (about 90 log frames a batch: the log is copied into
// the file every 1,000).
void WriteMuch(SqlitePreferenceStore& s, int batches, const std::string& tag) {
  for (int b = 0; b < batches; ++b) {
    std::vector<PreferenceChange> batch;
    for (int i = 0; i < 30; ++i)
      batch.push_back({PreferenceChange::Kind::Text, tag + std::to_string(b * 30 + i), std::string(8000, 'w'), 0});
    ASSERT_TRUE(s.Commit(batch)) << b;
  }
}

// Another connection commits after the open: none of it is seen, records read before or after,
// listed or not, and not once the log has been copied into the file (which is when this store
// finds out, reads the rest from the state it kept, and says so). Its own writes go over theirs
// key by key; the rest of theirs stays.
TEST(StoreReads, AnotherConnectionsCommitsAfterTheOpenAreNotSeen) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  MakeStore(path, 3);
  auto s = Open(path);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetString("rec_0"), Record(0));  // read before their commit
  Sql(path,
      "UPDATE prefs SET value = 'theirs' WHERE key IN ('userData', 'rec_0', 'rec_1');"
      "DELETE FROM prefs WHERE key = 'rec_2';"
      "INSERT INTO prefs VALUES ('pack_9', 1, 'theirs');");
  EXPECT_EQ(s->GetString("rec_0"), Record(0));
  EXPECT_EQ(s->GetString("userData"), "{\"coins\":600}");
  EXPECT_FALSE(s->HasKey("pack_9"));
  EXPECT_EQ(s->Keys(), (std::vector<std::string>{"rec_0", "rec_1", "rec_2", "userData"}));

  ErrorLines errors;
  WriteMuch(*s, 20, "big_");
  EXPECT_EQ(errors.Count("another process wrote to it"), 1) << (errors.lines.empty() ? "" : errors.lines[0]);
  EXPECT_EQ(s->GetString("rec_1"), Record(1));  // never read before
  EXPECT_EQ(s->GetString("rec_2"), Record(2));
  EXPECT_FALSE(s->HasKey("pack_9"));
  EXPECT_EQ(s->Keys().size(), 4u + 20 * 30);
  ASSERT_TRUE(s->SetString("userData", "mine"));
  ASSERT_TRUE(s->DeleteKey("rec_0"));
  s.reset();

  auto again = Open(path);
  EXPECT_EQ(again->GetString("userData"), "mine");
  EXPECT_FALSE(again->HasKey("rec_0"));
  EXPECT_EQ(again->GetString("rec_1"), "theirs");
  EXPECT_FALSE(again->HasKey("rec_2"));
  EXPECT_EQ(again->GetString("pack_9"), "theirs");
}

// With nobody else writing, the read transaction kept for the state at open is renewed: the log
// is copied into the file and started over as it would be without it, records never read are
// still there, and the next open finds everything.
TEST(StoreReads, TheLogStartsOverWhileTheStateAtOpenIsKept) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  MakeStore(path, 50);
  auto s = Open(path);
  ASSERT_TRUE(s);
  ErrorLines errors;
  uintmax_t largest = 0;
  for (int round = 0; round < 8; ++round) {
    WriteMuch(*s, 5, "big_" + std::to_string(round) + "_");
    std::error_code ec;
    largest = std::max(largest, fs::file_size(path + "-wal", ec));
  }
  // 1,200 records of 8 kB, 10 MB: without starting over the log would hold all of it.
  EXPECT_LT(largest, 7u << 20);
  EXPECT_TRUE(errors.lines.empty()) << errors.lines[0];
  EXPECT_EQ(s->GetString("rec_49"), Record(49));
  EXPECT_EQ(s->GetString("big_7_149"), std::string(8000, 'w'));
  EXPECT_EQ(s->Keys().size(), 51u + 8 * 150);
  // Renewed only while nobody else had committed: a commit now is still not seen.
  Sql(path, "UPDATE prefs SET value = 'theirs' WHERE key = 'rec_48';");
  EXPECT_EQ(s->GetString("rec_48"), Record(48));
  s.reset();
  auto again = Open(path);
  EXPECT_EQ(again->GetString("big_3_77"), std::string(8000, 'w'));
  EXPECT_EQ(again->Keys().size(), 51u + 8 * 150);
}

// A disk that stops answering reads after the open: the record asked for is reported missing
// (one line for the run of failures), not remembered as missing, and read once the disk answers
// again, from the state at open still.
TEST(StoreReads, AReadThatFailsIsReportedAndTriedAgain) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  MakeStore(path, 200);
  FaultVfs& vfs = FaultVfs::Get();
  vfs.Clear();
  auto s = Open(path, FaultVfs::kName);
  ASSERT_TRUE(s);
  ErrorLines errors;
  vfs.Arm({FaultVfs::Op::Read, 1, true, EIO});
  EXPECT_EQ(s->GetString("rec_150"), std::nullopt);
  EXPECT_FALSE(s->HasKey("rec_150"));
  EXPECT_EQ(s->GetInt("rec_151"), std::nullopt);
  const int failed = vfs.Injected();
  vfs.Clear();
  EXPECT_GT(failed, 0);
  ASSERT_EQ(errors.Count("reading \"rec_150\" failed"), 1) << (errors.lines.empty() ? "" : errors.lines[0]);
  EXPECT_EQ(errors.lines.size(), 1u);

  Sql(path, "UPDATE prefs SET value = 'theirs' WHERE key IN ('rec_150', 'rec_160');");
  EXPECT_EQ(s->GetString("rec_160"), Record(160));
  EXPECT_EQ(s->GetString("rec_150"), Record(150));
  EXPECT_EQ(errors.Count("reads work again, after 3 failed"), 1);
}

// A record that could not be read looks missing to the game, which would save a new player's
// default over it: the write is refused instead, and the record is still there afterwards.
TEST(StoreReads, ARecordThatCouldNotBeReadIsNotWrittenOver) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  MakeStore(path, 200);
  FaultVfs& vfs = FaultVfs::Get();
  vfs.Clear();
  auto s = Open(path, FaultVfs::kName);
  ASSERT_TRUE(s);
  ErrorLines errors;
  vfs.Arm({FaultVfs::Op::Read, 1, true, EIO});
  EXPECT_FALSE(s->SetString("rec_150", "a new player's default"));
  EXPECT_FALSE(s->Commit(std::vector<PreferenceChange>{{PreferenceChange::Kind::Int, "rec_151", {}, 0},
                                                       {PreferenceChange::Kind::Text, "brand_new", "x", 0}}));
  vfs.Clear();
  EXPECT_EQ(errors.Count("not replaced"), 1);
  EXPECT_EQ(s->GetString("rec_150"), Record(150));
  EXPECT_EQ(s->GetString("rec_151"), Record(151));
  // Once reads work, writes do, and a key the file never had is written as ever.
  EXPECT_TRUE(s->SetString("rec_150", "changed"));
  EXPECT_TRUE(s->SetString("brand_new", "x"));
  s.reset();
  auto again = Open(path, "");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetString("rec_150"), "changed");
  EXPECT_EQ(again->GetString("rec_151"), Record(151));
}

// A key deleted, or deleted all, is gone for the store at once, though the kept state at open
// still holds it; reads inside a save transaction see the writes it holds, over records never
// read from the file.
TEST(StoreReads, DeletionsAndHeldWritesAnswerOverTheFile) {
  testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  MakeStore(path, 5);
  auto s = Open(path);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->DeleteKey("rec_1"));  // never read
  EXPECT_FALSE(s->HasKey("rec_1"));
  EXPECT_EQ(s->GetString("rec_1"), std::nullopt);
  EXPECT_EQ(s->Keys(), (std::vector<std::string>{"rec_0", "rec_2", "rec_3", "rec_4", "userData"}));
  {
    ADVFramework::Utilities::SaveDataManager save(*s);
    ADVFramework::Utilities::SaveDataManager::Transaction transaction(save);
    save.SetString("rec_2", "held");
    save.Remove("rec_3");
    EXPECT_EQ(save.GetString("rec_2"), "held");
    EXPECT_FALSE(save.HasKey("rec_3"));
    EXPECT_EQ(s->GetString("rec_2"), Record(2));  // not written yet
    EXPECT_TRUE(transaction.Commit());
  }
  EXPECT_EQ(s->GetString("rec_2"), "held");
  EXPECT_FALSE(s->HasKey("rec_3"));
  ASSERT_TRUE(s->DeleteAll());
  EXPECT_FALSE(s->HasKey("rec_4"));
  EXPECT_TRUE(s->Keys().empty());
  ASSERT_TRUE(s->SetInt("coins", 5));
  EXPECT_EQ(s->Keys(), (std::vector<std::string>{"coins"}));
  s.reset();
  auto again = Open(path);
  EXPECT_EQ(again->Keys(), (std::vector<std::string>{"coins"}));
}

}  // namespace
