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
    ::testing::Values(
        StoreFactory{"Memory",
                     [](const testsupport::TempDir&) -> std::unique_ptr<platform::IPreferenceStore> {
                       return std::make_unique<platform::headless::MemoryPreferenceStore>();
                     }},
        StoreFactory{"Sqlite",
                     [](const testsupport::TempDir& d) -> std::unique_ptr<platform::IPreferenceStore> {
                       std::string error;
                       auto s = platform::desktop::SqlitePreferenceStore::Open(d.File("prefs.db"), &error);
                       EXPECT_TRUE(s) << error;
                       return s;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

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
  EXPECT_FALSE(save.HasKey("k"));
}

}  // namespace
