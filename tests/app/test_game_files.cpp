// The game's files are found beside its executable: in the build tree, in an install prefix, or
// through a link to the executable from elsewhere; never at a path compiled in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Layout {
  const char* name;
  const char* executable;  // where the executable is, under the test's folder
  const char* share;       // where its files are made ("" for nowhere)
  const char* link;        // a link to the executable, run instead of it ("" for none)
  const char* found;       // where they must be found ("" for not at all)
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class GameFilesLookup : public ::testing::TestWithParam<Layout> {};

TEST_P(GameFilesLookup, FindsTheShareFolderBesideTheExecutable) {
  const Layout& l = GetParam();
  testsupport::TempDir dir;
  const fs::path exe = dir.Path() / l.executable;
  fs::create_directories(exe.parent_path());
  std::ofstream(exe) << "#!/bin/sh\n";
  if (*l.share) fs::create_directories(dir.Path() / l.share / "assets" / "ui");
  fs::path run = exe;
  if (*l.link) {
    run = dir.Path() / l.link;
    fs::create_directories(run.parent_path());
    fs::create_symlink(exe, run);
  }
  std::string error;
  auto files = pellumo::app::FindGameFiles(run, &error);
  if (!*l.found) {
    EXPECT_FALSE(files);
    // Says where it looked.
    EXPECT_NE(error.find((exe.parent_path().parent_path() / "share/games/pellumo/assets/ui").string()),
              std::string::npos)
        << error;
    return;
  }
  ASSERT_TRUE(files) << error;
  const fs::path share = fs::canonical(dir.Path()) / l.found;
  EXPECT_EQ(files->share, share);
  EXPECT_EQ(files->assets, share / "assets");
  EXPECT_EQ(files->streaming, share / "streaming");
  EXPECT_EQ(files->sampleContent, share / "content");
}

INSTANTIATE_TEST_SUITE_P(Layouts, GameFilesLookup,
                         ::testing::Values(Layout{"BuildTree", "build/app/pellumo", "build/share/games/pellumo", "",
                                                  "build/share/games/pellumo"},
                                           Layout{"InstallPrefix", "usr/games/pellumo", "usr/share/games/pellumo", "",
                                                  "usr/share/games/pellumo"},
                                           Layout{"LinkToTheExecutable", "opt/pellumo/games/pellumo",
                                                  "opt/pellumo/share/games/pellumo", "home/player/bin/pellumo",
                                                  "opt/pellumo/share/games/pellumo"},
                                           Layout{"NothingBesideIt", "usr/games/pellumo", "", "", ""},
                                           Layout{"OlderShapeOnly", "usr/games/pellumo", "usr/share/pellumo", "", ""},
                                           Layout{"FilesBesideTheLinkOnly", "opt/pellumo/games/pellumo",
                                                  "home/player/share/games/pellumo", "home/player/bin/pellumo", ""}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(GameFilesBuildTree, MirrorsTheInstall) {
  std::string error;
  auto files = pellumo::app::FindGameFiles(PELLUMO_BINARY, &error);
  ASSERT_TRUE(files) << error;
  EXPECT_TRUE(fs::is_regular_file(files->assets / "ui" / "home_view.json"));
  EXPECT_TRUE(fs::is_regular_file(files->streaming / "bootupData.txt"));
  EXPECT_TRUE(fs::is_regular_file(files->sampleContent / "catalogue.json"));
}

}  // namespace
