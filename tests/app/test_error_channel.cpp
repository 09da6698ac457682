// The failures a player or a support person needs (a template, a store, a pack's questions) reach
// logs/pellumo.log in the data folder from the running game, in the release configuration (which discards the game's
// log lines) as in the development one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "Bundles.h"
#include "GameHost.h"
#include "content/BootupData.h"
#include "core/AppManager.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"
#include "platform/Diagnostics.h"
#include "support/ErrorCapture.h"
#include "support/GameHarness.h"
#include "support/Signing.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::GameHarness;

namespace {

// The log file's lines that carry `category` and mention `fragment`.
std::vector<std::string> LogLines(const fs::path& dataDir, std::string_view category, std::string_view fragment) {
  static const std::regex kLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[([A-Za-z]+)\] (.*)$)");
  std::vector<std::string> out;
  std::ifstream in(dataDir / "logs" / platform::kErrorLogName);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kLine) && m[1].str() == category && m[2].str().find(fragment) != std::string::npos)
      out.push_back(line);
  }
  return out;
}

struct Configuration {
  const char* name;
  bool release;
};
void PrintTo(const Configuration& c, std::ostream* os) { *os << c.name; }

class ErrorChannel : public ::testing::TestWithParam<Configuration> {
 protected:
  ErrorChannel() { ADVFramework::Logger::SetSink(&gameLines); }
  ~ErrorChannel() override { ADVFramework::Logger::SetSink(nullptr); }

  ADVFramework::MemoryLogSink gameLines{5000};
  testsupport::ErrorCapture quiet;  // reports still reach the file; they just stay off the console
};

TEST_P(ErrorChannel, ATemplateThatCannotLoadIsInTheLogFile) {
  // The game's assets with one popup's template broken.
  testsupport::TempDir assets;
  for (const auto& e : fs::directory_iterator(PELLUMO_ASSETS_DIR)) {
    if (e.path().filename() == "fonts") fs::create_directory_symlink(e.path(), assets.Path() / "fonts");
    else fs::copy(e.path(), assets.Path() / e.path().filename(), fs::copy_options::recursive);
  }
  std::ofstream(assets.Path() / "ui" / "popup_rate.json", std::ios::trunc) << "{ \"root\": ";

  {
    GameHarness g([&](pellumo::app::HostOptions& o) {
      o.assetsDir = assets.Path().string();
      o.release = GetParam().release;
    });
    ASSERT_TRUE(g.BootToGame());  // one broken popup does not hold the game
    const fs::path data = g.dir.Path() / "data";
    EXPECT_EQ(platform::ErrorLogPath(), (data / "logs" / "pellumo.log").string());
    EXPECT_FALSE(LogLines(data, "View", "popup_rate").empty());
    // The release configuration discards the game's lines; the development one keeps them.
    EXPECT_EQ(gameLines.Contains("Main start: "), !GetParam().release);
    g.host.reset();
    EXPECT_EQ(platform::ErrorLogPath(), "");  // the host's log ends with it
  }
  EXPECT_EQ(&ADVFramework::Logger::Sink(), &gameLines);  // what the release run replaced is back
}

TEST_P(ErrorChannel, AStoreThatCannotBeOpenedIsInTheLogFile) {
  testsupport::TempDir dir;
  // Another program holds the store locked throughout (an unusable store would be set aside and a
  // new one started; a locked one is someone's, and is left alone).
  fs::create_directories(dir.Path() / "data");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("data/prefs.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(other, "PRAGMA journal_mode=WAL; PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE t(x); BEGIN EXCLUSIVE;",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close(db); }
  } closer{other};
  pellumo::app::HostOptions o;
  o.dataDir = dir.File("data");
  o.assetsDir = PELLUMO_ASSETS_DIR;
  o.release = GetParam().release;
  std::string error;
  EXPECT_EQ(pellumo::app::GameHost::Start(o, &error), nullptr);
  EXPECT_NE(error.find("prefs.db"), std::string::npos) << error;
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  const auto lines = LogLines(dir.Path() / "data", "Store", "cannot open preference store");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("prefs.db"), std::string::npos) << lines[0];
  ASSERT_EQ(quiet.messages.size(), 1u);
  EXPECT_EQ(quiet.messages[0], error);
}

TEST_P(ErrorChannel, APacksQuestionsThatCannotBeReadAreInTheLogFile) {
  GameHarness g([&](pellumo::app::HostOptions& o) {
    o.release = GetParam().release;
    BootupData doc;  // one pack, shipped with no bundle
    doc.version = "3";
    PackHeaderData h;
    h.packId = 3;
    doc.packHeaders = {h};
    fs::create_directories(o.streamingDir);
    std::ofstream(o.streamingDir + "/bootupData.txt") << testsupport::SignedCatalogueText(doc);
  });
  ASSERT_TRUE(g.BootToGame());
  // Pack 3's bundle arrives with a questions file that is not a question list.
  std::string zip, error;
  ASSERT_TRUE(pellumo::content::MakeZip({{"questions.txt", "{\"data\": [oops"}}, zip, &error)) << error;
  ASSERT_TRUE(ADVFramework::AppManager::Platform().bundles->LoadFromMemory(
      "3", std::vector<std::uint8_t>(zip.begin(), zip.end()), &error))
      << error;
  PackSystem& packs = g.main().packSystem;
  packs.SetPack(3);
  packs.BuyPack(false);
  packs.InitQuestions(*packs.currentPack(), false);
  EXPECT_EQ(packs.currentPack()->GetQuestionLength(), 0);
  EXPECT_EQ(LogLines(g.dir.Path() / "data", "Content", "questions of pack 3 cannot be read").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Configurations, ErrorChannel,
                         ::testing::Values(Configuration{"Release", true}, Configuration{"Development", false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
