// The three executables' command lines, run for real: --version, --help, --opt=value, and misuse
// said with the usage and exit status 2.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "content/BootupData.h"
#include "framework/json/Record.h"
#include "support/ChildProcess.h"
#include "support/SmallSource.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A file that does not open gives an empty string instead of an error, since nothing is read from
// it. Callers notice through what they look for: the manual page test, for one, first asserts that
// `.TH ` is there.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// libcurl hands the body over in as many pieces as it likes, none of them ended by a NUL, so each
// is appended by its length. Returning any other number than was offered would make libcurl abort
// the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A GET: the status and the body.
std::pair<long, std::string> Get(const std::string& url) {
  std::string body;
  // Stays 0 when no response comes, as the result of the transfer is not looked at on its own: a
  // server that does not answer shows up in the caller's comparison of the status. An HTTP error
  // such as 503 is an ordinary answer here and keeps its body.
  long status = 0;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Timeouts work without signals, which would otherwise reach the whole test process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Ten seconds at most for the whole request, so that a server that hangs fails the test instead
  // of holding it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return {status, body};
}

// How a command ended. A status of -1 means that it did not exit by itself, for example because a
// signal ended it, and so never equals an expected exit status.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// `command` through the shell, its output kept.
Outcome Shell(const std::string& command, const testsupport::TempDir& dir) {
  // The redirections come at the end, so in a list such as `cd X && server` they apply to the last
  // command only. A second call with the same `dir` overwrites both files, but the Outcome of the
  // first keeps its own copy of the text.
  const std::string cmd = command + " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit status: WEXITSTATUS takes the 2 of a misused
  // command out of it, and is meaningful only when WIFEXITED holds.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.File("out.txt")), ReadFile(dir.File("err.txt"))};
}

// One command line and what it must answer. The status must be equal, the texts need only occur
// somewhere in the output. An empty text is found at position 0 of any output, so "" asks nothing
// of that stream.
struct Line {
  const char* name;
  std::string command;
  int status;
  std::string out;  // a part of standard output ("" for none expected)
  std::string err;  // a part of standard error
};
// googletest finds this by the type of its argument, so it has to stay in the namespace of Line.
// Failures then show the row's name.
void PrintTo(const Line& l, std::ostream* os) { *os << l.name; }

class CommandLine : public ::testing::TestWithParam<Line> {};

TEST_P(CommandLine, AnswersWithItsStatusAndText) {
  testsupport::TempDir dir;
  const Line& l = GetParam();
  const Outcome r = Shell(l.command, dir);
  // Both streams are printed on a wrong status, since the reason a program gives for refusing may
  // be on either.
  EXPECT_EQ(r.status, l.status) << r.out << r.err;
  EXPECT_NE(r.out.find(l.out), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(l.err), std::string::npos) << r.err;
}

// Paths set by the build. They are std::string, not literals, so that the rows below can add
// options with +.
const std::string kGame = PELLUMO_BINARY, kContent = PELLUMO_CONTENT_BINARY, kServer = PELLUMO_SERVER_BINARY,
                  kApi = PELLUMO_API_BINARY;
// The version rows follow it with a newline, so that a program printing a longer version which
// merely begins with this one does not pass.
const std::string kVersion = PELLUMO_VERSION;

// Help and version exit with 0 and answer on standard output; misuse exits with 2 and explains
// itself on standard error. ApiNoKeys expects 1: its options are well formed but there are no
// keys, and `env -u` removes the variable in case the tester's environment sets it. Port 65536 is
// one above the highest there is. The last argument names the tests, so each row's name must be
// unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Executables, CommandLine,
    ::testing::Values(
        Line{"GameVersion", kGame + " --version", 0, "pellumo " + kVersion + "\n", ""},
        Line{"ContentVersion", kContent + " --version", 0, "pellumo-content " + kVersion + "\n", ""},
        Line{"ServerVersion", kServer + " --version", 0, "pellumo-server " + kVersion + "\n", ""},
        Line{"GameHelp", kGame + " --help", 0, "Usage: pellumo [OPTIONS]", ""},
        Line{"ContentBuildHelp", kContent + " build --help", 0, "Usage: pellumo-content build [OPTIONS] SOURCE OUT",
             ""},
        Line{"ServerHelp", kServer + " --help", 0, "Usage: pellumo-server [OPTIONS]", ""},
        Line{"GameBadNumber", kGame + " --headless --seconds=3s", 2, "", "--seconds: needs a positive number"},
        Line{"GameUnknown", kGame + " --fast", 2, "", "Usage: pellumo [OPTIONS]"},
        Line{"GameDriveAlone", kGame + " --drive", 2, "", "--drive requires --headless"},
        Line{"GameAdFailure", kGame + " --headless --ad-fail=play,often", 2, "", "unknown ad failure 'often'"},
        Line{"ContentNoCommand", kContent, 2, "", "Usage: pellumo-content [OPTIONS] SUBCOMMAND"},
        Line{"ContentMissingOut", kContent + " build content --base-url=http://x.test", 2, "",
             "Usage: pellumo-content build [OPTIONS] SOURCE OUT"},
        Line{"ContentPictureSize", kContent + " build content out --base-url=http://x.test --picture-size=8", 2, "",
             "--picture-size"},
        Line{"ServerPort", kServer + " --content=. --port=65536", 2, "", "Usage: pellumo-server [OPTIONS]"},
        Line{"ServerNoContent", kServer + " --port=0", 2, "", "--content DIR or --source DIR is required"},
        Line{"ApiHelp", kApi + " --help", 0, "Usage: pellumo-api [OPTIONS]", ""},
        Line{"ApiNoBuild", kApi + " --port=0", 2, "", "--api-key KEY"},
        Line{"ApiNoKeys", "env -u PELLUMO_API_SIGNING_KEYS " + kApi + " --port=0 --api-key=b", 1, "",
             "pellumo-api --new-key k1"},
        Line{"ApiTwoSocials", kApi + " --api-key=b --devkit-social --social-graph=http://x.test", 2, "", "excludes"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Every option a --help names is in its program's manual page (written by hand, in roff, where a
// hyphen is "\-"), and every command in pellumo-content's.
TEST(CommandLineHelp, TheManualPagesNameEveryOption) {
  // `program` is both the name shown on failure and the stem of the page's file; `helps` are the
  // commands whose output is searched for options.
  struct Page {
    std::string program;
    std::vector<std::string> helps;
  };
  for (const Page& p : {Page{"pellumo", {kGame + " --help"}},
                        Page{"pellumo-content",
                             {kContent + " --help", kContent + " build --help", kContent + " check --help",
                              kContent + " keygen --help"}},
                        Page{"pellumo-server", {kServer + " --help"}}, Page{"pellumo-api", {kApi + " --help"}}}) {
    SCOPED_TRACE(p.program);
    const std::string page = ReadFile(fs::path(PELLUMO_SOURCE_DIR) / "packaging" / "man" / (p.program + ".6"));
    // Also stops at a page that is missing, which reads as empty text, before every option is
    // reported as absent.
    ASSERT_NE(page.find(".TH "), std::string::npos);
    int seen = 0;
    for (const std::string& command : p.helps) {
      testsupport::TempDir dir;
      const Outcome help = Shell(command, dir);
      ASSERT_EQ(help.status, 0) << command;
      // Two hyphens, a lower-case letter, then letters and hyphens: `--api-key KEY` gives
      // `--api-key`, and `--port=N` gives `--port`. An option with a digit in its name would be
      // cut off at the digit.
      const std::regex option("--[a-z][a-z-]*");
      for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator();
           ++it) {
        ++seen;
        std::string roff;
        // Writes the option as the page has it: `--api-key` becomes `\-\-api\-key`. The plain
        // spelling would not be found.
        for (char c : it->str()) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(roff), std::string::npos) << it->str() << " is not in packaging/man/" << p.program << ".6";
      }
    }
    // Guards against passing without having looked at anything, should the layout of the help
    // change and the pattern match nothing. It counts occurrences over all the helps of one
    // program, not different options.
    EXPECT_GE(seen, 3);
  }
  const std::string content = ReadFile(fs::path(PELLUMO_SOURCE_DIR) / "packaging" / "man" / "pellumo-content.6");
  // The commands are not options, so the pattern above does not see them. Each must have a `.BI`
  // line, with a space after the name so that a longer word does not count.
  for (const char* command : {"build", "check", "keygen"})
    EXPECT_NE(content.find(std::string(".BI ") + command + " "), std::string::npos) << command;
}

// Every option a --help names is in the README's tables.
TEST(CommandLineHelp, TheReadmeNamesEveryOption) {
  const std::string readme = ReadFile(fs::path(PELLUMO_SOURCE_DIR) / "README.md");
  // The help of pellumo-api, of keygen and of pellumo-content itself is not in this list: their
  // options are held against the manual pages alone.
  for (const std::string& command :
       {kGame + " --help", kContent + " build --help", kContent + " check --help", kServer + " --help"}) {
    SCOPED_TRACE(command);
    testsupport::TempDir dir;
    const Outcome help = Shell(command, dir);
    ASSERT_EQ(help.status, 0);
    const std::regex option("--[a-z][a-z-]*");
    int seen = 0;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it) {
      ++seen;
      // Only the opening backquote is asked for, so a table may write the value inside the quotes
      // too, as in `--port=N`.
      EXPECT_NE(readme.find("`" + it->str()), std::string::npos) << it->str() << " is not in README.md";
    }
    EXPECT_GE(seen, 2);  // --help itself, and more
  }
}

// Two runs share one data folder: the first saves the player's data, the second reads it back
// through commands on its standard input.
TEST(CommandLineValues, TheGameTakesOptEqualsValue) {
  testsupport::TempDir dir;
  // Neither `none` nor `nothing` is ever created, so this run depends on no server and no shipped
  // content. Two seconds must give 120 frames, 60 for each.
  const Outcome r = Shell(kGame + " --headless --seconds=2 --data-dir=" + dir.File("data") +
                              " --streaming-dir=" + dir.File("nothing") + " --content-url=file://" + dir.File("none") +
                              " --time-url=file://" + dir.File("none") + " --app-version=7.1",
                          dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("120 frames; screen Home"), std::string::npos) << r.out;  // 2 s, not the default 3
  EXPECT_TRUE(fs::exists(dir.Path() / "data" / "prefs.db"));
  // The expected folder is found from the binary: for /x/games/pellumo, two steps up is /x, which
  // gives /x/share/games/pellumo.
  EXPECT_NE(r.out.find("game files: " +
                       (fs::path(PELLUMO_BINARY).parent_path().parent_path() / "share/games/pellumo").string()),
            std::string::npos)
      << r.out;
  // The version it was given is the one it saved.
  std::ofstream(dir.File("commands.txt")) << "pref userData\nquit\n";
  // The stream that wrote the commands was a temporary, closed at the end of its statement, so the
  // whole file is on disk before the game reads it.
  const Outcome drive = Shell(
      kGame + " --headless --drive --data-dir=" + dir.File("data") + " --app-version=7.1 <" + dir.File("commands.txt"),
      dir);
  // The backslashes are really in the output: the game prints the saved JSON as a string inside
  // another JSON text, with its quotes escaped.
  EXPECT_NE(drive.out.find(R"(\"lastVersion\":\"7.1\")"), std::string::npos) << drive.out;
}

TEST(CommandLineValues, TheContentBuilderTakesOptEqualsValue) {
  testsupport::TempDir dir;
  testsupport::WriteSmallSource(dir.Path() / "src");
  // PELLUMO_SOURCE_DIR must be a string literal here, as it is joined to its neighbours by the
  // compiler.
  const Outcome r = Shell(kContent + " build " + dir.File("src") + " " + dir.File("out") +
                              " --base-url=http://content.test:9 --picture-size=32 --signing-key=" PELLUMO_SOURCE_DIR
                              "/config/catalogue.dev.key",
                          dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto catalogue =
      ADVFramework::Json::FromJson<BootupData>(ReadFile(dir.Path() / "out/www/vexo/android/live/apiAmazon2.txt"));
  ASSERT_TRUE(catalogue);
  // Fatal, because the next line takes element 0.
  ASSERT_EQ(catalogue->packHeaders.size(), 1u);
  EXPECT_EQ(catalogue->packHeaders[0].bundle.assetURL, "http://content.test:9/bundles/1");
  // A picture of the pack, 32 pixels wide.
  int err = 0;
  zip_t* za = zip_open((dir.Path() / "out/www/bundles/1").c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  zip_file_t* f = zip_fopen(za, "apple.png", 0);
  ASSERT_NE(f, nullptr);
  unsigned char header[24] = {};
  // 24 bytes reach to the end of the image size in a PNG: 8 of signature, 4 of chunk length, 4 of
  // chunk type, then 4 each of width and height.
  EXPECT_EQ(zip_fread(f, header, sizeof header), 24);
  zip_fclose(f);
  zip_discard(za);
  // The width is big-endian at bytes 16 to 19: 0, 0, 0, 32 makes 32.
  EXPECT_EQ((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19], 32);

  // check with a font that is not there says so and writes nothing.
  const Outcome check = Shell(kContent + " check " + dir.File("src") + " --font=" + dir.File("no-font.ttf"), dir);
  // A check that fails exits with 1, apart from the 2 of a misused command line.
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find(dir.File("no-font.ttf")), std::string::npos) << check.err;
  const Outcome good = Shell(kContent + " check " + dir.File("src"), dir);
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("builds: 1 packs, 3 questions"), std::string::npos) << good.out;
}

TEST(CommandLineValues, TheServerTakesOptEqualsValueAndServesItsSourceAtItsOwnAddress) {
  testsupport::TempDir dir;
  testsupport::WriteSmallSource(dir.Path() / "src");
  // Port 0 lets the system pick a free port, so that runs side by side do not collide; the address
  // must then be read from what the server prints.
  testsupport::ChildProcess server({kServer, "--source=" + dir.File("src"), "--port=0", "--idle-timeout=5",
                                    "--threads=2", "--fault=status:/time:503",
                                    "--signing-key=" PELLUMO_SOURCE_DIR "/config/catalogue.dev.key"});
  ASSERT_TRUE(server.Started());
  std::vector<std::string> said;
  auto serving = server.ReadUntil(" at http://127.0.0.1:", &said);
  ASSERT_TRUE(serving) << ::testing::PrintToString(said);
  // The address runs from its scheme to the semicolon after the port, and has no slash at the end.
  const size_t at = serving->find("http://");
  const std::string base = serving->substr(at, serving->find(';', at) - at);
  // The folder stands between `built into `, which is 11 characters long, and `, at `: from `built
  // into /tmp/b, at` comes /tmp/b.
  const std::string buildDir =
      serving->substr(serving->find("built into ") + 11, serving->find(", at ") - serving->find("built into ") - 11);
  EXPECT_TRUE(fs::is_directory(buildDir)) << buildDir;
  // Has to be read before the first request, since the server's log of requests arrives on the
  // same output.
  auto hint = server.ReadLine();
  ASSERT_TRUE(hint);
  EXPECT_NE(hint->find("--content-url " + base + "/vexo/android/live/apiAmazon2.txt --time-url " + base + "/time"),
            std::string::npos)
      << *hint;

  const auto catalogue = Get(base + "/vexo/android/live/apiAmazon2.txt");
  auto doc = ADVFramework::Json::FromJson<BootupData>(catalogue.second);
  ASSERT_TRUE(doc) << catalogue.second;
  EXPECT_EQ(doc->packHeaders.at(0).bundle.assetURL, base + "/bundles/1");
  EXPECT_EQ(Get(base + "/time").first, 503);  // the fault it was given
  // Skips the lines before it, such as the one for the catalogue fetched above.
  auto logged = server.ReadUntil("GET /time");
  ASSERT_TRUE(logged);
  EXPECT_NE(logged->find("GET /time 503 5 bytes"), std::string::npos) << *logged;
  EXPECT_NE(logged->find("fault status:/time:503"), std::string::npos) << *logged;

  // The server must have ended before the folder is looked for again: it was there while the
  // server ran.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_FALSE(fs::exists(buildDir));  // its build folder goes with it
}

// Unasked, the server signs with the development key only in a checkout of the sources: not in
// another folder, and never with a key installed beside it (as a package once held one), where
// it says what to pass instead.
TEST(CommandLineValues, TheServerFindsTheDevelopmentKeyInACheckoutOnly) {
  testsupport::TempDir dir;
  testsupport::WriteSmallSource(dir.Path() / "src");
  const fs::path key = fs::path(PELLUMO_SOURCE_DIR) / "config" / "catalogue.dev.key";
  // A prefix holding the server, with the key where an install used to put it, and the key in
  // the folder it runs in as well, but no sources there.
  const fs::path prefix = dir.Path() / "prefix";
  // copy_file does not make folders. It does copy the permissions, so the copied server can be
  // run.
  fs::create_directories(prefix / "games");
  fs::copy_file(kServer, prefix / "games" / "pellumo-server");
  for (const fs::path& at : {prefix / "share" / "pellumo" / "config", prefix / "share" / "games" / "pellumo" / "config",
                             dir.Path() / "home" / "config"}) {
    fs::create_directories(at);
    fs::copy_file(key, at / "catalogue.dev.key");
  }
  // Where the server is started and which copy of it: the two things that could lead it to a key.
  struct Case {
    const char* name;
    fs::path cwd;
    std::string server;
  };
  for (const Case& c :
       {Case{"an empty folder", dir.Path(), kServer}, Case{"a folder with only the key", dir.Path() / "home", kServer},
        Case{"an installed server", dir.Path() / "home", (prefix / "games" / "pellumo-server").string()}}) {
    SCOPED_TRACE(c.name);
    // A server that accepted the key after all would serve without end; `timeout` stops it after
    // 20 seconds with a status of its own, 124, which fails the check for 2.
    const Outcome r = Shell(
        "cd '" + c.cwd.string() + "' && timeout 20 '" + c.server + "' --source='" + dir.File("src") + "' --port=0",
        dir);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("--source needs --signing-key FILE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pellumo-content keygen"), std::string::npos) << r.err;
  }

  // In the checkout it finds the key and serves the build.
  testsupport::ChildProcess server(
      {"/bin/sh", "-c",
       "cd '" PELLUMO_SOURCE_DIR "' && exec '" + kServer + "' --source='" + dir.File("src") + "' --port=0"});
  // The `exec` above lets the server take over the shell's process, so that Stop deals with the
  // server itself and not with a shell around it.
  ASSERT_TRUE(server.Started());
  std::vector<std::string> said;
  ASSERT_TRUE(server.ReadUntil(" at http://127.0.0.1:", &said)) << ::testing::PrintToString(said);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
