// The pellumo executable refuses a data folder it cannot use, with a message and exit status 2,
// and never falls back to the player's own folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Refused {
  const char* name;
  std::string dataDir;  // relative to the test's folder unless empty
  const char* message;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class DataDirRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(DataDirRefusal, ExitsWithStatusTwoAndWritesNothingAnywhere) {
  testsupport::TempDir dir;
  // The player's folders, as the game would find them: they must stay empty.
  fs::create_directories(dir.Path() / "home");
  fs::create_directories(dir.Path() / "xdg");
  std::ofstream(dir.File("plain")) << "a file, not a folder";
  const std::string dataDir = GetParam().dataDir.empty() ? "" : dir.File(GetParam().dataDir);
  const std::string cmd = "cd '" + dir.Path().string() + "' && HOME='" + dir.File("home") + "' XDG_DATA_HOME='" +
                          dir.File("xdg") + "' " + PELLUMO_BINARY + " --headless --seconds 0.1 --data-dir '" + dataDir +
                          "' >/dev/null 2>'" + dir.File("stderr.txt") + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::stringstream err;
  err << std::ifstream(dir.File("stderr.txt")).rdbuf();
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
  EXPECT_TRUE(fs::is_empty(dir.Path() / "home"));
  EXPECT_TRUE(fs::is_empty(dir.Path() / "xdg"));
  // Nor in the folder it was started from.
  EXPECT_FALSE(fs::exists(dir.Path() / "prefs.db"));
  EXPECT_FALSE(fs::exists(dir.Path() / "logs"));
}

INSTANTIATE_TEST_SUITE_P(Folders, DataDirRefusal,
                         ::testing::Values(Refused{"Empty", "", "--data-dir needs a folder name"},
                                           Refused{"UnderAFile", "plain/data", "cannot create the data folder"},
                                           Refused{"AFile", "plain", "cannot create the data folder"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
