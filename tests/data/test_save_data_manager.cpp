#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/SaveDataManager.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "platform/headless/MemoryPreferenceStore.h"
#include "support/TempDir.h"

using ADVFramework::Utilities::SaveDataManager;

namespace {

struct Progress {
  int level = 0;
  std::string name;
  ADV_FIELDS(Progress, level, name)
};

// The save store's rules hold over every preference store the game ships with.
struct StoreFactory {
  const char* name;
  std::function<std::unique_ptr<platform::IPreferenceStore>(const testsupport::TempDir&)> make;
  friend void PrintTo(const StoreFactory& f, std::ostream* os) { *os << f.name; }
};

class SaveDataManagerTest : public ::testing::TestWithParam<StoreFactory> {
 protected:
  void SetUp() override {
    store_ = GetParam().make(dir_);
    ASSERT_TRUE(store_);
    save_ = std::make_unique<SaveDataManager>(*store_);
    ADVFramework::Logger::SetErrorSink([this](std::string_view m) { errors_.emplace_back(m); });
  }
  void TearDown() override { ADVFramework::Logger::SetErrorSink(nullptr); }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::IPreferenceStore> store_;
  std::unique_ptr<SaveDataManager> save_;
  std::vector<std::string> errors_;
};

TEST_P(SaveDataManagerTest, RecordsRoundTripAndEmptyObjectIsNoRecord) {
  EXPECT_FALSE(save_->GetData<Progress>("pack_1").has_value());
  ASSERT_TRUE(save_->SetData("pack_1", Progress{4, "Animals"}));
  auto back = save_->GetData<Progress>("pack_1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->level, 4);
  EXPECT_EQ(back->name, "Animals");

  save_->SetString("pack_2", "{}");
  EXPECT_FALSE(save_->GetData<Progress>("pack_2").has_value());
  // "{ }" is an empty record, not the no-record marker.
  save_->SetString("pack_3", "{ }");
  EXPECT_TRUE(save_->GetData<Progress>("pack_3").has_value());
}

TEST_P(SaveDataManagerTest, AbsentKeysReadAsDefaultsAndCreateNothing) {
  EXPECT_EQ(save_->GetString("nothing"), "");
  EXPECT_EQ(save_->GetInteger("nothing"), 0);
  EXPECT_FALSE(save_->GetData<Progress>("nothing"));
  EXPECT_FALSE(save_->HasKey("nothing"));
  EXPECT_TRUE(store_->Keys().empty());

  save_->SetInteger("coins", 600);
  EXPECT_EQ(save_->GetInteger("coins"), 600);
  EXPECT_EQ(save_->GetString("coins"), "");  // an integer is not a text
}

TEST_P(SaveDataManagerTest, RemoveAndRemoveAll) {
  save_->SetString("a", "1");
  save_->SetString("b", "2");
  save_->Remove("absent");  // neither fails nor touches anything
  EXPECT_EQ(store_->Keys().size(), 2u);
  save_->Remove("a");
  EXPECT_FALSE(save_->HasKey("a"));
  EXPECT_TRUE(save_->HasKey("b"));
  save_->RemoveAll();
  EXPECT_TRUE(store_->Keys().empty());
  save_->SetString("c", "3");
  save_->ResetAllData();
  EXPECT_FALSE(save_->HasKey("c"));
}

TEST_P(SaveDataManagerTest, DamagedRecordIsNoRecordAndItsTextIsKept) {
  const std::string damaged = R"({"level":3,"name":"Anim)";
  save_->SetString("userData", damaged);
  EXPECT_FALSE(save_->GetData<Progress>("userData").has_value());
  EXPECT_EQ(save_->GetString("userData.corrupt"), damaged);
  EXPECT_FALSE(save_->HasKey("userData"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("userData"), std::string::npos);
  // The next start finds no record and begins afresh; the kept text stays.
  EXPECT_FALSE(save_->GetData<Progress>("userData").has_value());
  EXPECT_EQ(save_->GetString("userData.corrupt"), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SaveDataManagerTest,
    ::testing::Values(StoreFactory{"Memory",
                                   [](const testsupport::TempDir&) -> std::unique_ptr<platform::IPreferenceStore> {
                                     return std::make_unique<platform::headless::MemoryPreferenceStore>();
                                   }},
                      StoreFactory{"Sqlite",
                                   [](const testsupport::TempDir& d) -> std::unique_ptr<platform::IPreferenceStore> {
                                     std::string error;
                                     auto s =
                                         platform::desktop::SqlitePreferenceStore::Open(d.File("prefs.db"), &error);
                                     EXPECT_TRUE(s) << error;
                                     return s;
                                   }}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(SaveDataManagerFlush, EveryWriteFlushesAndNothingElseDoes) {
  platform::headless::MemoryPreferenceStore store;
  SaveDataManager save(store);
  struct Step {
    const char* what;
    std::function<void()> run;
    int flushes;
  };
  const Step steps[] = {
      {"SetInteger", [&] { save.SetInteger("i", 1); }, 1},
      {"SetString", [&] { save.SetString("s", "x"); }, 1},
      {"SetData", [&] { save.SetData("d", Progress{}); }, 1},
      {"GetString", [&] { save.GetString("s"); }, 0},
      {"GetData", [&] { save.GetData<Progress>("d"); }, 0},
      {"Remove absent", [&] { save.Remove("nope"); }, 0},
      {"Remove present", [&] { save.Remove("s"); }, 1},
      {"ResetAllData", [&] { save.ResetAllData(); }, 0},
      {"RemoveAll", [&] { save.RemoveAll(); }, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    int before = store.FlushCount();
    s.run();
    EXPECT_EQ(store.FlushCount() - before, s.flushes);
  }
}

TEST(SaveDataManagerFlush, AFailedWriteIsReported) {
  platform::headless::MemoryPreferenceStore store;
  SaveDataManager save(store);
  store.SetFailWrites(true);
  EXPECT_FALSE(save.SetString("k", "v"));
  EXPECT_FALSE(save.SetData("k", Progress{}));
  // Nothing reached the store; the game's own value waits in memory for the next write.
  EXPECT_FALSE(store.HasKey("k"));
  EXPECT_EQ(save.PendingCount(), 1u);
  EXPECT_EQ(save.Problem(), platform::StoreProblem::Failed);
}

// A save the store cannot take stays in memory: reads see it, the saves before it stay as they
// were on disk, and it goes in first at the next write. The owner hears once that saving fails,
// however many saves fail, and once that it works again.
TEST(SaveDataManagerRetry, AFailedSaveWaitsInMemoryAndGoesFirstAtTheNextWrite) {
  platform::headless::MemoryPreferenceStore store;
  SaveDataManager save(store);
  std::vector<platform::StoreProblem> heard;
  save.onProblemChanged = [&](platform::StoreProblem p) { heard.push_back(p); };
  ASSERT_TRUE(save.SetString("userData", "saved"));
  ASSERT_TRUE(save.SetString("gone", "x"));

  store.SetFailWrites(true, platform::StoreProblem::DiskFull);
  EXPECT_FALSE(save.SetString("userData", "newer"));
  EXPECT_FALSE(save.SetData("pack_1", Progress{2, "Food"}));
  EXPECT_FALSE(save.SetInteger("n", 3));
  save.Remove("gone");
  EXPECT_EQ(save.GetString("userData"), "newer");
  EXPECT_EQ(save.GetData<Progress>("pack_1")->level, 2);
  EXPECT_EQ(save.GetInteger("n"), 3);
  EXPECT_FALSE(save.HasKey("gone"));
  EXPECT_EQ(store.GetString("userData"), "saved");  // what was saved is kept
  EXPECT_TRUE(store.HasKey("gone"));
  EXPECT_EQ(save.PendingCount(), 4u);
  EXPECT_EQ(save.Problem(), platform::StoreProblem::DiskFull);
  EXPECT_FALSE(save.Flush());
  EXPECT_EQ(heard, std::vector<platform::StoreProblem>{platform::StoreProblem::DiskFull});

  store.SetFailWrites(false);
  EXPECT_TRUE(save.SetString("other", "x"));
  EXPECT_EQ(store.GetString("userData"), "newer");
  EXPECT_EQ(store.GetString("pack_1"), save.GetString("pack_1"));
  EXPECT_EQ(store.GetInt("n"), 3);
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_EQ(save.PendingCount(), 0u);
  EXPECT_EQ(heard,
            (std::vector<platform::StoreProblem>{platform::StoreProblem::DiskFull, platform::StoreProblem::None}));

  // A new run of failures is heard again, once.
  store.SetFailWrites(true, platform::StoreProblem::ReadOnly);
  save.SetString("userData", "a");
  save.SetString("userData", "b");
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard.back(), platform::StoreProblem::ReadOnly);
  EXPECT_EQ(save.PendingCount(), 1u);
}

}  // namespace

namespace {

// Saves that belong together (a gift's id and its coins) are one commit of the store when the
// outermost transaction ends; reads see them before; a nested transaction joins the outer one;
// a commit that fails keeps all of them back, and they go together with the next one.
TEST(SaveDataManagerTransaction, SavesThatBelongTogetherAreOneCommitOrNone) {
  platform::headless::MemoryPreferenceStore store;
  SaveDataManager save(store);
  ASSERT_TRUE(save.SetString("userData", "coins 600"));
  const int commits = store.CommitCount();
  {
    SaveDataManager::Transaction together(save);
    save.SetString("userData", "coins 640");
    {
      SaveDataManager::Transaction inner(save);
      save.SetString("PushNotifKey", "gift g7");
      EXPECT_TRUE(inner.Commit());
    }
    save.SetString("userData", "coins 650");  // the latest value of a key is the one written
    EXPECT_EQ(save.GetString("PushNotifKey"), "gift g7");
    EXPECT_EQ(save.GetString("userData"), "coins 650");
    EXPECT_FALSE(store.HasKey("PushNotifKey"));
    EXPECT_EQ(store.CommitCount(), commits);
    EXPECT_TRUE(save.InTransaction());
  }
  EXPECT_FALSE(save.InTransaction());
  EXPECT_EQ(store.CommitCount(), commits + 1);
  EXPECT_EQ(store.GetString("userData"), "coins 650");
  EXPECT_EQ(store.GetString("PushNotifKey"), "gift g7");

  // Saved again unchanged: nothing to commit.
  {
    SaveDataManager::Transaction together(save);
    save.SetString("userData", "coins 650");
    save.SetString("PushNotifKey", "gift g7");
  }
  EXPECT_EQ(store.CommitCount(), commits + 1);

  store.SetFailWrites(true, platform::StoreProblem::DiskFull);
  {
    SaveDataManager::Transaction together(save);
    save.SetString("PushNotifKey", "gift g8");
    save.SetString("userData", "coins 700");
    EXPECT_FALSE(together.Commit());
  }
  EXPECT_EQ(save.PendingCount(), 2u);
  EXPECT_EQ(store.GetString("PushNotifKey"), "gift g7");  // neither reached the store
  EXPECT_EQ(store.GetString("userData"), "coins 650");
  EXPECT_EQ(save.GetString("userData"), "coins 700");  // the game goes on with them

  store.SetFailWrites(false);
  const int before = store.CommitCount();
  ASSERT_TRUE(save.SetString("trackingData", "t"));
  EXPECT_EQ(store.CommitCount(), before + 1);  // the two kept back went with it
  EXPECT_EQ(store.GetString("PushNotifKey"), "gift g8");
  EXPECT_EQ(store.GetString("userData"), "coins 700");
  EXPECT_EQ(save.PendingCount(), 0u);
}

// Saves kept back are tried again on their own after a wait (a second for a lock, five for a
// disk that refused), so they land even when the player changes nothing more.
TEST(SaveDataManagerRetry, SavesKeptBackAreTriedAgainAfterTheirWait) {
  platform::headless::MemoryPreferenceStore store;
  SaveDataManager save(store);
  struct Case {
    platform::StoreProblem problem;
    double wait;
  };
  double now = 100;
  for (const Case& c : {Case{platform::StoreProblem::Locked, SaveDataManager::RETRY_LOCKED_SECONDS},
                        Case{platform::StoreProblem::DiskFull, SaveDataManager::RETRY_OTHER_SECONDS}}) {
    SCOPED_TRACE(platform::StoreProblemText(c.problem));
    store.SetFailWrites(true, c.problem);
    const std::string value = std::string("coins while ") + platform::StoreProblemText(c.problem);
    EXPECT_FALSE(save.SetString("userData", value));
    EXPECT_EQ(save.Problem(), c.problem);
    save.RetryDue(now);  // the frame of the failed save
    store.SetFailWrites(false);
    save.RetryDue(now + c.wait * 0.9);
    EXPECT_EQ(save.PendingCount(), 1u) << "tried again too soon";
    save.RetryDue(now + c.wait);
    EXPECT_EQ(save.PendingCount(), 0u);
    EXPECT_EQ(store.GetString("userData"), value);
    EXPECT_EQ(save.Problem(), platform::StoreProblem::None);
    now += 100;
  }
  // Nothing kept back: nothing is written.
  const int commits = store.CommitCount();
  save.RetryDue(now + 1000);
  EXPECT_EQ(store.CommitCount(), commits);
}

}  // namespace
