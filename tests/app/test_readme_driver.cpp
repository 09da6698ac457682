// The README's driver section, as a reader would try it: each `printf '...' | pellumo ...` example
// run as written (in a temp folder, offline), every command answered ok and every screenshot
// written; and every node path it names (`UI/...`) found in the running game. The examples are
// read from README.md, so an edit there is tested too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/DriverRun.h"
#include "support/TempDir.h"

namespace {

std::string Readme() {
  std::ifstream in(std::string(PELLUMO_SOURCE_DIR) + "/README.md");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The QA driver's section: from its heading to the next one.
std::string DriverSection() {
  const std::string all = Readme();
  const size_t start = all.find("## The QA driver");
  if (start == std::string::npos) return "";
  const size_t end = all.find("\n## ", start + 4);
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct Example {
  std::string commands;  // one a line
  std::string args;      // after the executable
};

std::vector<Example> Examples(const std::string& text) {
  std::vector<Example> out;
  static const std::regex pipe(R"(printf '([^']*)' \| build/default/app/pellumo ([^`]*)`)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pipe); it != std::sregex_iterator(); ++it) {
    Example e;
    // printf's escapes as the shell's printf reads them.
    for (size_t i = 0; i < (*it)[1].str().size(); ++i) {
      const std::string raw = (*it)[1].str();
      if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') e.commands += '\n', ++i;
      else e.commands += raw[i];
    }
    e.args = (*it)[2].str();
    out.push_back(std::move(e));
  }
  return out;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

}  // namespace

TEST(ReadmeDriver, EveryExampleRunsAsWrittenAndEveryCommandIsAnsweredOk) {
  const std::string section = DriverSection();
  ASSERT_FALSE(section.empty()) << "README.md has no driver section";
  const std::vector<Example> examples = Examples(section);
  ASSERT_GE(examples.size(), 3u);
  for (const Example& example : examples) {
    SCOPED_TRACE(example.commands);
    testsupport::TempDir dir;
    // The reader's /tmp is this test's folder; no content server is asked (offline), the rest as written.
    const std::string args = Replace(example.args, "/tmp/qa", dir.File("qa")) + " --content-url file://" +
                             dir.File("none/apiAmazon2.txt") + " --time-url file://" + dir.File("none/time");
    const std::string commands = Replace(example.commands, "/tmp/", dir.Path().string() + "/");
    const std::vector<std::string> answers = testsupport::RunDriver(args, commands, dir);
    std::vector<std::string> lines;
    std::istringstream in(commands);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(answers[i].find(R"("ok":true)"), std::string::npos) << lines[i] << " -> " << answers[i];
      if (lines[i].rfind("screenshot ", 0) == 0) {
        std::ifstream png(lines[i].substr(11), std::ios::binary);
        char magic[4] = {};
        png.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << lines[i];
      }
      if (lines[i].rfind("tap ", 0) == 0) {
        EXPECT_NE(answers[i].find(R"("hit":true)"), std::string::npos) << lines[i];
      }
    }
  }
}

TEST(ReadmeDriver, EveryNodePathItNamesIsInTheGame) {
  const std::string section = DriverSection();
  std::set<std::string> paths;
  static const std::regex quoted(R"(`(UI/[^`<>…]*)`)");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), quoted); it != std::sregex_iterator(); ++it) {
    std::string path = (*it)[1].str();
    if (path.find("...") != std::string::npos) continue;  // a pattern, not a path
    paths.insert(path);
  }
  // Inside an example's command line too.
  for (const Example& e : Examples(section)) {
    std::istringstream in(e.commands);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("tap UI/", 0) == 0) paths.insert(line.substr(4));
  }
  ASSERT_GE(paths.size(), 5u);
  // On the question screen, where the board's and the keyboard's nodes exist too.
  std::string commands = "wait 2\nplay 1\nwait 1\n";
  for (const std::string& p : paths) commands += "tree " + p + "\n";
  commands += "quit\n";
  testsupport::TempDir dir;
  const std::vector<std::string> answers = testsupport::RunDriver(testsupport::OfflineDriverArgs(dir), commands, dir);
  ASSERT_EQ(answers.size(), paths.size() + 4);
  size_t i = 3;
  for (const std::string& p : paths) EXPECT_NE(answers[i++].find(R"("ok":true)"), std::string::npos) << p;
}
