// The failures a player or a support person needs reach logs/pellumo.log in the data folder from
// the running game, in the release configuration (which discards the game's log lines) as in
// the development one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "GameHost.h"
#include "framework/log/Logger.h"
#include "platform/Diagnostics.h"
#include "platform/ErrorCapture.h"
#include "support/GameHarness.h"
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
  fs::create_directories(dir.Path() / "data" / "prefs.db");  // a folder where the store should be
  pellumo::app::HostOptions o;
  o.dataDir = dir.File("data");
  o.assetsDir = PELLUMO_ASSETS_DIR;
  o.release = GetParam().release;
  std::string error;
  EXPECT_EQ(pellumo::app::GameHost::Start(o, &error), nullptr);
  EXPECT_NE(error.find("prefs.db"), std::string::npos) << error;
  const auto lines = LogLines(dir.Path() / "data", "Store", "cannot open preference store");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("prefs.db"), std::string::npos) << lines[0];
  ASSERT_EQ(quiet.messages.size(), 1u);
  EXPECT_EQ(quiet.messages[0], error);
}

INSTANTIATE_TEST_SUITE_P(Configurations, ErrorChannel,
                         ::testing::Values(Configuration{"Release", true}, Configuration{"Development", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
