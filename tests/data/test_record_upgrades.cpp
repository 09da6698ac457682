// Stored records of an older shape are brought up to date as the store reads them and saved back
// in the new shape; a record of a newer game is read as far as it can be and never saved over.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/SaveDataManager.h"
#include "framework/log/Logger.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/TempDir.h"

using ADVFramework::Utilities::SaveDataManager;
namespace Json = ADVFramework::Json;

namespace {

// A record that changed shape three times since players first saved it:
//   1 to 2: "coin" renamed "coins";
//   2 to 3: "bestTime", one number, became "bestTimes", a list;
//   3 to 4: "name" split into "firstName" and "lastName".
struct Profile {
  int coins = 0;
  std::vector<int> bestTimes;
  std::string firstName;
  std::string lastName;
  bool soundOff = false;
  ADV_FIELDS(Profile, coins, bestTimes, firstName, lastName, soundOff)

  static const Json::Upgrades& JsonUpgrades() {
    static const Json::Upgrades steps{
        Json::Rename("coin", "coins"),
        Json::Together({
            // Written the plain way a step is: a value of another kind makes it throw.
            Json::Retype("bestTime", [](const Json::Stored& v) { return Json::Stored::array({v.get<int>()}); }),
            Json::Rename("bestTime", "bestTimes"),
        }),
        Json::Split("name",
                    [](const Json::Stored& v, Json::Stored& object) {
                      const std::string name = v.is_string() ? v.get<std::string>() : std::string();
                      const size_t space = name.find(' ');
                      object["firstName"] = name.substr(0, space);
                      if (space != std::string::npos) object["lastName"] = name.substr(space + 1);
                    }),
    };
    return steps;
  }
};

// A record that never changed shape, holding versioned ones (as the pack list holds packs).
struct Team {
  std::string title;
  std::vector<Profile> members;
  ADV_FIELDS(Team, title, members)
};

class RecordUpgrades : public ::testing::Test {
 protected:
  void SetUp() override {
    Open();
    ADVFramework::Logger::SetErrorSink([this](std::string_view m) { errors_.emplace_back(m); });
  }
  void TearDown() override { ADVFramework::Logger::SetErrorSink(nullptr); }
  // A new start of the game over the same file.
  void Open() {
    save_.reset();
    store_.reset();
    std::string error;
    store_ = platform::desktop::SqlitePreferenceStore::Open(dir_.File("prefs.db"), &error);
    ASSERT_TRUE(store_) << error;
    save_ = std::make_unique<SaveDataManager>(*store_);
  }
  std::string Raw(const std::string& key) { return store_->GetString(key).value_or("<absent>"); }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::IPreferenceStore> store_;
  std::unique_ptr<SaveDataManager> save_;
  std::vector<std::string> errors_;
};

struct UpgradeCase {
  const char* name;
  const char* stored;  // as an older game left it
  Profile expected;
  const char* savedBack;  // the text the store holds afterwards
};

TEST_F(RecordUpgrades, OlderShapesAreReadUpToDateAndSavedBackInTheNewShape) {
  const std::vector<UpgradeCase> cases = {
      {"no version is version 1: every step",
       R"({"coin":40,"bestTime":12,"name":"Ada Lovelace","soundOff":true})",
       {40, {12}, "Ada", "Lovelace", true},
       R"({"$version":4,"coins":40,"bestTimes":[12],"firstName":"Ada","lastName":"Lovelace","soundOff":true})"},
      {"split field only (version 3)",
       R"({"$version":3,"coins":7,"bestTimes":[3,4],"name":"Plato"})",
       {7, {3, 4}, "Plato", "", false},
       R"({"$version":4,"coins":7,"bestTimes":[3,4],"firstName":"Plato","lastName":"","soundOff":false})"},
      {"changed type from version 2",
       R"({"$version":2,"coins":1,"bestTime":90,"name":"Al Khwarizmi"})",
       {1, {90}, "Al", "Khwarizmi", false},
       R"({"$version":4,"coins":1,"bestTimes":[90],"firstName":"Al","lastName":"Khwarizmi","soundOff":false})"},
      {"keys the steps read were never saved",
       R"({"soundOff":true})",
       {0, {}, "", "", true},
       R"({"$version":4,"coins":0,"bestTimes":[],"firstName":"","lastName":"","soundOff":true})"},
  };
  for (const UpgradeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(save_->SetString("profile", c.stored));
    const std::optional<Profile> read = save_->GetData<Profile>("profile");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->coins, c.expected.coins);
    EXPECT_EQ(read->bestTimes, c.expected.bestTimes);
    EXPECT_EQ(read->firstName, c.expected.firstName);
    EXPECT_EQ(read->lastName, c.expected.lastName);
    EXPECT_EQ(read->soundOff, c.expected.soundOff);
    EXPECT_EQ(Raw("profile"), c.savedBack);
    EXPECT_FALSE(save_->IsHeld("profile"));
    EXPECT_FALSE(save_->HasKey("profile.corrupt"));
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // Saved on disk: the next start reads the new shape as it is.
  Open();
  EXPECT_EQ(Raw("profile"), cases.back().savedBack);
  ASSERT_TRUE(save_->GetData<Profile>("profile"));
  EXPECT_EQ(Raw("profile"), cases.back().savedBack);
}

TEST_F(RecordUpgrades, TheCurrentShapeIsReadWithoutWritingAnything) {
  // Spaced as no writer writes it: any save would change the text.
  const std::string stored = R"({ "$version": 4, "coins": 5, "firstName": "Ada" })";
  ASSERT_TRUE(save_->SetString("profile", stored));
  const auto read = save_->GetData<Profile>("profile");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->coins, 5);
  EXPECT_EQ(read->firstName, "Ada");
  EXPECT_EQ(Raw("profile"), stored);
  // A record that never changed shape is written as records always were.
  EXPECT_EQ(Json::ToJson(Team{"t", {}}), R"({"title":"t","members":[]})");
}

TEST_F(RecordUpgrades, NestedOlderRecordsAreUpgradedAndTheWholeRecordSavedBack) {
  ASSERT_TRUE(save_->SetString("team", R"({"title":"Greeks","members":[{"coin":3,"name":"Thales Miletus"},)"
                                       R"({"$version":4,"coins":9,"firstName":"Euclid"}]})"));
  const auto team = save_->GetData<Team>("team");
  ASSERT_TRUE(team);
  ASSERT_EQ(team->members.size(), 2u);
  EXPECT_EQ(team->members[0].coins, 3);
  EXPECT_EQ(team->members[0].lastName, "Miletus");
  EXPECT_EQ(team->members[1].coins, 9);
  EXPECT_EQ(Raw("team"),
            R"({"title":"Greeks","members":[)"
            R"({"$version":4,"coins":3,"bestTimes":[],"firstName":"Thales","lastName":"Miletus","soundOff":false},)"
            R"({"$version":4,"coins":9,"bestTimes":[],"firstName":"Euclid","lastName":"","soundOff":false}]})");
}

TEST_F(RecordUpgrades, ARecordOfANewerGameIsReadButNeverSavedOver) {
  const std::string stored = R"({"$version":7,"coins":90,"gems":3,"firstName":"Ada","title":{"x":1}})";
  ASSERT_TRUE(save_->SetString("profile", stored));
  const auto read = save_->GetData<Profile>("profile");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->coins, 90);  // what this game knows of it is read
  EXPECT_EQ(read->firstName, "Ada");
  EXPECT_TRUE(save_->IsHeld("profile"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("\"profile\" was written by a newer game (version 7; this one knows 4)"), std::string::npos)
      << errors_[0];

  Profile changed = *read;
  changed.coins = 91;
  EXPECT_FALSE(save_->SetData("profile", changed));
  {
    // Nor inside a transaction, where the other saves still land.
    SaveDataManager::Transaction together(*save_);
    EXPECT_FALSE(save_->SetData("profile", changed));
    EXPECT_TRUE(save_->SetString("other", "1"));
  }
  save_->Remove("profile");
  EXPECT_EQ(Raw("profile"), stored);
  EXPECT_EQ(Raw("other"), "1");
  EXPECT_FALSE(save_->HasKey("profile.corrupt"));
  EXPECT_EQ(errors_.size(), 1u);  // said once, when read

  // A record that never changed shape here may have in a newer game.
  const std::string newerTeam = R"({"$version":2,"title":"t","members":[],"badge":"gold"})";
  ASSERT_TRUE(save_->SetString("team1", newerTeam));
  ASSERT_TRUE(save_->GetData<Team>("team1"));
  EXPECT_TRUE(save_->IsHeld("team1"));
  EXPECT_FALSE(save_->SetData("team1", Team{"u", {}}));
  EXPECT_EQ(Raw("team1"), newerTeam);

  // A newer record nested in one this game knows holds the whole record.
  ASSERT_TRUE(save_->SetString("team", R"({"title":"t","members":[{"$version":5,"coins":2}]})"));
  ASSERT_TRUE(save_->GetData<Team>("team"));
  EXPECT_TRUE(save_->IsHeld("team"));
  EXPECT_FALSE(save_->SetData("team", Team{"u", {}}));
  EXPECT_EQ(Raw("team"), R"({"title":"t","members":[{"$version":5,"coins":2}]})");

  // Every start holds it again; only wiping the whole store on purpose removes it.
  Open();
  ASSERT_TRUE(save_->GetData<Profile>("profile"));
  EXPECT_FALSE(save_->SetData("profile", changed));
  EXPECT_EQ(Raw("profile"), stored);
  save_->RemoveAll();
  EXPECT_TRUE(save_->SetData("profile", changed));
}

TEST_F(RecordUpgrades, AStepThatCannotTakeTheStoredValueKeepsTheTextAsItWas) {
  // "bestTime" as text: the step that makes it a list throws on it.
  const std::string stored = R"({"coin":4,"bestTime":"fast","name":"Ada Lovelace"})";
  ASSERT_TRUE(save_->SetString("profile", stored));
  const auto read = save_->GetData<Profile>("profile");
  ASSERT_TRUE(read);
  // Read as it stood: nothing the steps would have moved, and the game goes on.
  EXPECT_EQ(read->coins, 0);
  EXPECT_TRUE(read->bestTimes.empty());
  EXPECT_EQ(Raw("profile.corrupt"), stored);
  EXPECT_EQ(Raw("profile"), R"({"$version":4,"coins":0,"bestTimes":[],"firstName":"","lastName":"","soundOff":false})");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("the step from version 2 to 3 failed"), std::string::npos) << errors_[0];
}

}  // namespace
