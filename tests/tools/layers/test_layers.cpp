// The include check of the floors, on small trees of real files with their own table: each kind
// of fault planted in a clean tree fails with its line, the clean tree passes, the largest
// strongly connected set is found and held to its bound, and a faulty table is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LayerCheck.h"
#include "support/TempDir.h"

namespace {
namespace fs = std::filesystem;
using pellumo::layers::Check;
using pellumo::layers::ParseTable;
using pellumo::layers::Report;
using pellumo::layers::Table;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const char* kTable = R"(# floors of a small game
floor 0 platform
floor 1 framework
floor 2 records
floor 3 systems
floor 4 views
floor 5 root
floor 6 app
platform src/platform/*
framework src/framework/*
records src/data/*
siblings systems
interface src/packs/PackHost.h
systems src/packs/*
systems src/content/*
views src/home/*
root src/core/*
up views root
app app/*
library platform SDL*
)";

// Missing folders are made on the way, and an existing file is replaced whole, which lets a test
// plant a fault in a file of the clean tree or take one out again. The stream is a temporary, so
// the text is flushed and closed before the function returns and a check can read it at once.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A tree whose every include keeps to the floors; the root and the home view know each other.
void WriteCleanTree(const fs::path& root) {
  // The 17 files form 11 components, because a header and a source of the same path without
  // extension count as one. Tests below rely on that count, so adding a file with a new stem here
  // changes the expected numbers.
  Write(root / "src/platform/Clock.h", "#pragma once\n#include <cstdint>\n");
  Write(root / "src/platform/desktop/SdlClock.h", "#pragma once\n#include \"platform/Clock.h\"\n");
  // The quoted name has no folder, so it has to be found beside the including file. The SDL header
  // is allowed here because the table keeps `SDL*` to the platform floor.
  Write(root / "src/platform/desktop/SdlClock.cpp", "#include \"SdlClock.h\"\n#include <SDL.h>\n");
  Write(root / "src/framework/Node.h", "#pragma once\n#include \"platform/Clock.h\"\n");
  Write(root / "src/data/UserData.h", "#pragma once\n#include \"framework/Node.h\"\n");
  Write(root / "src/data/UserData.cpp", "#include \"data/UserData.h\"\n");
  Write(root / "src/packs/PackHost.h", "#pragma once\n");
  Write(root / "src/packs/PackSystem.h", "#pragma once\n#include \"data/UserData.h\"\n#include \"packs/PackHost.h\"\n");
  Write(root / "src/packs/PackSystem.cpp", "#include \"packs/PackSystem.h\"\n");
  // Content and packs are different folders of the one systems floor. This include passes only
  // because the table names PackHost.h as an interface.
  Write(root / "src/content/DownloadManager.h", "#pragma once\n#include \"packs/PackHost.h\"\n");
  Write(root / "src/content/DownloadManager.cpp", "#include \"content/DownloadManager.h\"\n");
  Write(root / "src/home/HomeView.h", "#pragma once\n#include \"packs/PackSystem.h\"\n");
  // This climbs from views to root, which `up views root` permits. With Main.cpp including
  // HomeView.h it closes a cycle of two components, although neither header includes the other.
  Write(root / "src/home/HomeView.cpp", "#include \"home/HomeView.h\"\n#include \"core/Main.h\"\n");
  Write(root / "src/core/Main.h", "#pragma once\n#include \"content/DownloadManager.h\"\n");
  Write(root / "src/core/Main.cpp", "#include \"core/Main.h\"\n#include \"home/HomeView.h\"\n");
  Write(root / "app/Host.h", "#pragma once\n#include \"core/Main.h\"\n");
  // There is no CommandLine.h in the tree, and the clean tree must still pass: an include that
  // leads to no file of the tree is not a problem in itself.
  Write(root / "app/main.cpp", "#include \"Host.h\"\n#include \"CommandLine.h\"\n#include <vector>\n");
}

// The check is an EXPECT because gtest's fatal assertions need a function returning void. A table
// with problems is therefore still returned, and the calling test goes on with it, already marked
// as failed.
Table ReadTable(const std::string& text) {
  std::vector<std::string> problems;
  Table t = ParseTable(text, "floors.txt", problems);
  EXPECT_THAT(problems, IsEmpty());
  return t;
}

std::string Printed(const Report& r) {
  std::ostringstream out;
  pellumo::layers::Print(r, out);
  return out.str();
}

TEST(Layers, CleanTreePasses) {
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  const Report r = Check(dir.Path(), ReadTable(kTable));
  EXPECT_THAT(r.problems, IsEmpty());
  EXPECT_TRUE(r.Passed());
  // One for each stem: Clock, SdlClock, Node, UserData, PackHost, PackSystem, DownloadManager,
  // HomeView, Main, Host and main.
  EXPECT_EQ(r.components, 11u);
  EXPECT_THAT(Printed(r), HasSubstr("the floors hold"));
}

// `file` is relative to the tree's root and `problem` is the complete message expected. `what`
// becomes part of the test's name, so it may hold only letters, digits and underscores, and must
// differ between entries.
struct Plant {
  const char* what;
  const char* file;
  const char* text;
  const char* problem;
};

class PlantedFault : public ::testing::TestWithParam<Plant> {};

// Each fault gets a fresh tree, so one plant cannot hide or cause another's problem.
TEST_P(PlantedFault, FailsWithItsLine) {
  const Plant& p = GetParam();
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  Write(dir.Path() / p.file, p.text);
  const Report r = Check(dir.Path(), ReadTable(kTable));
  EXPECT_FALSE(r.Passed());
  // ElementsAre asks for this one problem and no other, so a planted text must break exactly one
  // rule.
  EXPECT_THAT(r.problems, ElementsAre(p.problem));
  // The added newline makes sure the message ends its line in the printed report, with nothing
  // following it.
  EXPECT_THAT(Printed(r), HasSubstr(std::string(p.problem) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Layers, PlantedFault,
    ::testing::Values(
        Plant{"Climbing", "src/data/Extra.cpp", "// the player's extra\n#include \"packs/PackSystem.h\"\n",
              "src/data/Extra.cpp:2: includes packs/PackSystem.h (floor records -> floor systems)"},
        Plant{"SystemIncludesView", "src/packs/PackSystem.cpp",
              "#include \"packs/PackSystem.h\"\n#include \"home/HomeView.h\"\n",
              "src/packs/PackSystem.cpp:2: includes home/HomeView.h (floor systems -> floor views)"},
        Plant{"FrameworkIncludesGame", "src/framework/Widget.cpp",
              "#include \"framework/Node.h\"\n#include \"core/Main.h\"\n",
              "src/framework/Widget.cpp:2: includes core/Main.h (floor framework -> floor root)"},
        Plant{"FrameworkClimbsByRelativePath", "src/framework/Sneak.cpp", "  #  include \"../core/Main.h\"\n",
              "src/framework/Sneak.cpp:1: includes ../core/Main.h (floor framework -> floor root)"},
        Plant{"PlatformIncludesFramework", "src/platform/Screen.cpp", "#include \"framework/Node.h\"\n",
              "src/platform/Screen.cpp:1: includes framework/Node.h (floor platform -> floor framework)"},
        Plant{"SiblingWithoutInterface", "src/content/Fetch.cpp", "#include \"packs/PackSystem.h\"\n",
              "src/content/Fetch.cpp:1: includes packs/PackSystem.h (floor systems -> floor systems) from another "
              "folder, not an interface"},
        Plant{"NoFloor", "src/misc/Orphan.h", "#pragma once\n",
              "src/misc/Orphan.h: no floor (no placement of the table matches it)"},
        Plant{"LibraryOutsideItsFloor", "src/data/Draw.cpp", "#include <vector>\n#include <SDL_image.h>\n",
              "src/data/Draw.cpp:2: includes <SDL_image.h> (floor records -> SDL*, a library kept to floor platform)"}),
    [](const auto& tp) { return std::string(tp.param.what); });

TEST(Layers, TheLargestKnotIsPrintedAndHeldToItsBound) {
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  // A second, larger knot among the records: A -> B -> C -> A.
  Write(dir.Path() / "src/data/A.h", "#include \"data/B.h\"\n");
  Write(dir.Path() / "src/data/B.h", "#include \"data/C.h\"\n");
  // The header leaves the loop open; only C.cpp leads back to A. The knot is thus found only if
  // C.h and C.cpp are treated as one component.
  Write(dir.Path() / "src/data/C.h", "#pragma once\n");
  Write(dir.Path() / "src/data/C.cpp", "#include \"data/A.h\"\n#include \"data/UserData.h\"\n");
  const Table table = ReadTable(kTable);

  const Report open = Check(dir.Path(), table);
  EXPECT_TRUE(open.Passed());
  // The members come sorted by path. This knot of three is chosen over the pair of root and home
  // view, and without a bound a knot does not fail the check.
  EXPECT_THAT(open.knot, ElementsAre("src/data/A", "src/data/B", "src/data/C"));
  EXPECT_THAT(Printed(open), HasSubstr("largest strongly connected set: 3 of 14 components\n  src/data/A\n  "
                                       "src/data/B\n  src/data/C\n"));

  // The third argument is the bound. Going over it fails the report without adding to `problems`,
  // which holds only faults tied to files, so a caller has to ask Passed() and not just look for
  // an empty list.
  const Report tight = Check(dir.Path(), table, 2);
  EXPECT_FALSE(tight.Passed());
  EXPECT_THAT(tight.problems, IsEmpty());
  EXPECT_THAT(Printed(tight), HasSubstr("has 3 components, more than the bound of 2"));
  // The bound is inclusive: three components under a bound of 3 pass.
  EXPECT_TRUE(Check(dir.Path(), table, 3).Passed());

  // The table's bound holds when the command line gives none, and the command line's overrides it.
  const Table bounded = ReadTable(std::string(kTable) + "max-knot 2\n");
  EXPECT_FALSE(Check(dir.Path(), bounded).Passed());
  EXPECT_TRUE(Check(dir.Path(), bounded, 3).Passed());

  // Breaking the records' knot leaves the root and its view as the largest.
  Write(dir.Path() / "src/data/C.cpp", "#include \"data/UserData.h\"\n");
  // A -> B -> C is still there, but nothing leads from C back to A, so the pair of two is now the
  // largest.
  EXPECT_THAT(Check(dir.Path(), table).knot, ElementsAre("src/core/Main", "src/home/HomeView"));
}

TEST(Layers, EveryKnotIsListedWithTheIncludesThatTieIt) {
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  // Beside the root and its view: A -> B -> C -> A among the records, C also reaching the
  // player record (outside the knot); and a loop of one (a header including itself) is no knot.
  Write(dir.Path() / "src/data/A.h", "#include \"data/B.h\"\n");
  Write(dir.Path() / "src/data/B.h", "#pragma once\n#include \"data/C.h\"\n");
  Write(dir.Path() / "src/data/C.h", "#pragma once\n");
  Write(dir.Path() / "src/data/C.cpp", "#include \"data/UserData.h\"\n#include \"data/A.h\"\n#include \"data/A.h\"\n");
  Write(dir.Path() / "src/data/Self.h", "#include \"data/Self.h\"\n");
  const Report r = Check(dir.Path(), ReadTable(kTable));
  // This must be fatal, since the lines below index both knots. The larger knot comes first.
  ASSERT_EQ(r.knots.size(), 2u);
  EXPECT_THAT(r.knots[0].members, ElementsAre("src/data/A", "src/data/B", "src/data/C"));
  EXPECT_THAT(r.knots[0].ties, ElementsAre("src/data/A.h:1 -> src/data/B", "src/data/B.h:2 -> src/data/C",
                                           "src/data/C.cpp:2 -> src/data/A"));
  EXPECT_THAT(r.knots[1].members, ElementsAre("src/core/Main", "src/home/HomeView"));
  EXPECT_THAT(r.knots[1].ties,
              ElementsAre("src/core/Main.cpp:2 -> src/home/HomeView", "src/home/HomeView.cpp:2 -> src/core/Main"));
  EXPECT_THAT(Printed(r),
              HasSubstr("with the includes that tie it:\n  3 components:\n    src/data/A.h:1 -> src/data/B\n"
                        "    src/data/B.h:2 -> src/data/C\n    src/data/C.cpp:2 -> src/data/A\n"
                        "  2 components:\n    src/core/Main.cpp:2 -> src/home/HomeView\n"));

  // Without a loop there is nothing to list.
  Write(dir.Path() / "src/data/C.cpp", "#include \"data/UserData.h\"\n");
  // HomeView.cpp still includes core/Main.h, so cutting one direction is enough to undo the pair.
  // Self.h still includes itself and must not count as a cycle.
  Write(dir.Path() / "src/core/Main.cpp", "#include \"core/Main.h\"\n");
  const Report none = Check(dir.Path(), ReadTable(kTable));
  EXPECT_THAT(none.knots, IsEmpty());
  // `knot` is the largest strongly connected set, and a single component is one too, so it has one
  // member where `knots` is empty.
  EXPECT_EQ(none.knot.size(), 1u);
  EXPECT_THAT(Printed(none), HasSubstr(", no cycle\n"));
  EXPECT_THAT(Printed(none), Not(HasSubstr("tie it")));
}

TEST(Layers, AComponentsFilesShareOneFloor) {
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  const Report r = Check(dir.Path(), ReadTable("root src/data/UserData.cpp\n" + std::string(kTable)));
  EXPECT_THAT(r.problems, Contains("src/data/UserData.h: floor records, but src/data/UserData.cpp of the same "
                                   "component is on floor root"));
}

TEST(Layers, AnInterfaceThatIsNoFileIsSaid) {
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  // The rest of the table is unchanged, so the interface without a file is the sole problem
  // expected.
  const Report r = Check(dir.Path(), ReadTable(std::string(kTable) + "interface src/packs/Gone.h\n"));
  EXPECT_THAT(r.problems, ElementsAre("src/packs/Gone.h: named as an interface, but there is no such file"));
}

TEST(Layers, AFaultyTableIsRefusedLineByLine) {
  struct Case {
    const char* line;
    const char* problem;
  };
  const Case cases[] = {
      {"flor 7 extra", "floors.txt:2: \"flor\" is neither a rule nor a floor"},
      {"floor x extra", "floors.txt:2: a floor is \"floor <rank> <name>\""},
      {"floor 2 extra", "floors.txt:2: two floors of rank 2"},
      {"floor 8 up", "floors.txt:2: \"up\" is a rule's name, not a floor's"},
      {"up root views", "floors.txt:2: views is not above root"},
      {"up views attic", "floors.txt:2: no floor is named attic"},
      {"siblings attic", "floors.txt:2: no floor is named attic"},
      {"max-knot many", "floors.txt:2: \"max-knot <number of components>\""},
      {"library attic SDL*", "floors.txt:2: no floor is named attic"},
      {"records", "floors.txt:2: a placement is \"<floor> <path glob>\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    ParseTable("floor 2 records\n" + std::string(c.line) + "  # a comment\nfloor 5 root\nfloor 4 views\n", "floors.txt",
               problems);
    EXPECT_THAT(problems, ElementsAre(c.problem)) << c.line;
  }
}

// The program itself: its exit status and what it prints, on the clean tree and a broken one.
int RunLayers(const std::string& args, std::string& output) {
  // The output goes to a folder of its own, outside the tree being checked, and is removed when
  // this function returns.
  testsupport::TempDir out;
  const std::string file = out.File("out.txt");
  // The shell splits `args` into words, and nothing here is quoted, so the paths passed in must
  // hold no spaces or shell characters. Standard error is pointed at the file after standard
  // output, so both end up in it.
  const int status = std::system((std::string(PELLUMO_LAYERS_BINARY) + " " + args + " >" + file + " 2>&1").c_str());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  output = text.str();
  // -1 stands for a command that did not exit normally. It equals none of the statuses 0, 1 and 2
  // that the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Layers, TheProgramsExitStatusSaysTheVerdict) {
  testsupport::TempDir dir;
  WriteCleanTree(dir.Path());
  // This is where the program looks for the table when `--table` is not given, relative to the
  // root it is told to check.
  Write(dir.Path() / "tools/layers/floors.txt", kTable);
  std::string out;
  EXPECT_EQ(RunLayers(dir.Path().string(), out), 0) << out;
  EXPECT_THAT(out,
              HasSubstr("largest strongly connected set: 2 of 11 components\n  src/core/Main\n  src/home/HomeView\n"));
  // The clean tree has the knot of root and home view, two components, so a bound of 1 turns the
  // same tree into a failure.
  EXPECT_EQ(RunLayers(dir.Path().string() + " --max-knot 1", out), 1) << out;

  Write(dir.Path() / "src/platform/Screen.cpp", "#include \"framework/Node.h\"\n");
  EXPECT_EQ(RunLayers(dir.Path().string(), out), 1) << out;
  EXPECT_THAT(out,
              HasSubstr("src/platform/Screen.cpp:1: includes framework/Node.h (floor platform -> floor framework)\n"));

  Write(dir.Path() / "other.txt", "floor 0 platform\nbasement src/*\n");
  // The tree still has the fault in Screen.cpp, which alone would give 1. Status 2 shows that an
  // unusable table is told apart from a tree that breaks the rules, as is a call without a root
  // below.
  EXPECT_EQ(RunLayers(dir.Path().string() + " --table " + (dir.Path() / "other.txt").string(), out), 2) << out;
  EXPECT_THAT(out, HasSubstr("other.txt:2: \"basement\" is neither a rule nor a floor"));
  EXPECT_EQ(RunLayers("", out), 2) << out;
}

// The table of the real tree is well formed and places every file there is.
TEST(Layers, TheGamesTablePlacesEveryFile) {
  std::ifstream in(std::string(PELLUMO_SOURCE_DIR) + "/tools/layers/floors.txt");
  std::stringstream text;
  text << in.rdbuf();
  const Table table = ReadTable(text.str());
  const Report r = Check(PELLUMO_SOURCE_DIR, table);
  // Only three kinds of problem are looked for: files without a floor, components split over two
  // floors, and interfaces that do not exist. Other problems, such as a climbing include, do not
  // fail this test.
  for (const std::string& p : r.problems) {
    EXPECT_THAT(p, Not(HasSubstr("no floor"))) << p;
    EXPECT_THAT(p, Not(HasSubstr("of the same component"))) << p;
    EXPECT_THAT(p, Not(HasSubstr("no such file"))) << p;
  }
  // With no files found there would be no problems either, and the loop above would pass without
  // checking anything. The count rules that out.
  EXPECT_GT(r.components, 100u);
}

}  // namespace
