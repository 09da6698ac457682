// The desktop bridge's parts that need no display: link checks, mail links, starting xdg-open
// (a stand-in script on PATH), connectivity, and the clipboard on SDL's display-less driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/DesktopNativePlugin.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/devkit/LocalShareSheet.h"
#include "support/ErrorCapture.h"
#include "support/TempDir.h"

using platform::DevicePermission;
using platform::desktop::DesktopNativeOptions;
using platform::desktop::DesktopNativePlugin;
using testsupport::ErrorCapture;
namespace cb = platform::native_callback;

namespace {

using Reports = std::vector<std::pair<std::string, std::string>>;

// Both views are copied into strings because a string_view does not own its characters. `into` is
// held by reference, so it must stay alive while the plug-in can still report.
void Collect(DesktopNativePlugin& plugin, Reports& into) {
  plugin.SetCallbackReceiver(
      [&into](std::string_view m, std::string_view a) { into.emplace_back(std::string(m), std::string(a)); });
}

// A file that is missing or empty gives "", so a caller comparing contents sees a plain mismatch.
// Binary mode keeps the bytes as written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts `dir` first on PATH for the scope.
class PathPrefix {
 public:
  // With PATH "/bin" and `dir` "/tmp/x" the result is "/tmp/x:/bin". If PATH was unset the colon
  // is left out too, since an empty entry on PATH means the current folder.
  explicit PathPrefix(const std::string& dir) {
    const char* old = std::getenv("PATH");
    hadPath_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (old) old_ = old;
    setenv("PATH", (dir + (hadPath_ ? ":" + old_ : "")).c_str(), 1);
  }
  ~PathPrefix() {
    // An unset PATH goes back to unset, not to an empty string; that is what hadPath_ is kept for.
    if (hadPath_) setenv("PATH", old_.c_str(), 1);
    else unsetenv("PATH");
  }

 private:
  bool hadPath_ = false;
  std::string old_;
};

TEST(DesktopNativePlugin, OnlyPlainWebAndMailLinksAreOpenable) {
  struct Case {
    std::string url;
    bool openable;
  };
  // The scheme may be in any case but needs "//" and a host after it for web links. Spaces,
  // control characters and raw non-ASCII bytes are refused anywhere in the link. The case with an
  // embedded NUL passes its length, 26 (24 characters up to the last slash, the NUL and the x);
  // without it the string would end at the NUL and become an openable link.
  const Case cases[] = {
      {"https://pellumo.example/privacy", true},
      {"http://pellumo.example", true},
      {"HTTPS://Pellumo.Example/a?b=c#d", true},
      {"https://pellumo.example:8443/x", true},
      {"mailto:help@pellumo.example?subject=Hi%20there", true},
      {"market://details?id=com.pellumo.game", false},
      {"itms-apps://itunes.apple.com/app/id1", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"httpx://pellumo.example", false},
      {"http:pellumo.example", false},
      {"https://", false},
      {"https:///path", false},
      {"https://?q", false},
      {"//pellumo.example", false},
      {"pellumo.example", false},
      {"", false},
      {"-https://pellumo.example", false},
      {"https://pellumo.example/\nrm -rf", false},
      {"https://pellumo.example/\r", false},
      {std::string("https://pellumo.example/\0x", 26), false},
      {"https://pellumo.example/a b", false},
      {"https://pellumo.example/\x7f", false},
      {"https://pellumo.example/caf\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopNativePlugin::IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST(DesktopNativePlugin, MailLinksEncodeEverythingThatCouldChangeTheirMeaning) {
  struct Case {
    std::string recipient, subject, body, url;
  };
  // Both "\n" and "\r\n" become one %0D%0A. An @ stays as it is in the recipient but turns into
  // %40 in the body, while ? and = are encoded in the recipient so that it cannot add a field such
  // as bcc. UTF-8 is encoded byte by byte: Ç is C3 87, hence %C3%87.
  const Case cases[] = {
      {"help@pellumo.example", "Hi there", "Line 1\nLine 2",
       "mailto:help@pellumo.example?subject=Hi%20there&body=Line%201%0D%0ALine%202"},
      {"a+b@x.io", "Q&A?", "x=1&cc=evil@x.io", "mailto:a%2Bb@x.io?subject=Q%26A%3F&body=x%3D1%26cc%3Devil%40x.io"},
      {"x@y.z?bcc=a@b.c", "100%", "a\r\nb", "mailto:x@y.z%3Fbcc%3Da@b.c?subject=100%25&body=a%0D%0Ab"},
      {"", "\xc3\x87ok g\xc3\xbczel", "#1 \"best\"", "mailto:?subject=%C3%87ok%20g%C3%BCzel&body=%231%20%22best%22"},
  };
  for (const auto& c : cases) {
    std::string url = DesktopNativePlugin::MailtoUrl(c.recipient, c.subject, c.body);
    EXPECT_EQ(url, c.url);
    // The link check refuses raw spaces, line breaks and non-ASCII bytes, so passing it shows
    // again that none were left unencoded.
    EXPECT_TRUE(DesktopNativePlugin::IsOpenableUrl(url)) << url;
  }
}

// Mail goes out as a link; refused links never reach the system and are reported.
TEST(DesktopNativePlugin, LinksReachTheLauncherOnlyWhenOpenable) {
  ErrorCapture errors;
  std::vector<std::string> launched;
  bool launcherWorks = true;
  DesktopNativeOptions options;
  options.connectivityProbe = [] { return true; };
  // Stands in for the system's launcher. It records the link before it answers, and reads
  // launcherWorks by reference so that the test can make later launches fail.
  options.launcher = [&](const std::string& url, std::string* error) {
    launched.push_back(url);
    if (!launcherWorks) *error = "no handler";
    return launcherWorks;
  };
  DesktopNativePlugin plugin(options);

  plugin.SendMail("help@pellumo.example", "Bug", "It broke");
  plugin.OpenUrl("https://pellumo.example/privacy");
  plugin.OpenUrl("market://details?id=com.pellumo.game");
  plugin.OpenUrl("https://pellumo.example/\n");
  EXPECT_EQ(launched, (std::vector<std::string>{"mailto:help@pellumo.example?subject=Bug&body=It%20broke",
                                                "https://pellumo.example/privacy"}));
  // One report for each refused link, in call order; the two links that were launched add none.
  ASSERT_EQ(errors.messages.size(), 2u);
  EXPECT_NE(errors.messages[0].find("market://details"), std::string::npos);
  EXPECT_EQ(errors.messages[1].find('\n'), std::string::npos);  // the URL is made printable

  // The next link is openable and does reach the launcher, so the report must carry the launcher's
  // own reason.
  launcherWorks = false;
  plugin.OpenUrl("https://pellumo.example/");
  ASSERT_EQ(errors.messages.size(), 3u);
  EXPECT_NE(errors.messages[2].find("no handler"), std::string::npos);
}

// xdg-open gets the link as its one argument, untouched by any shell.
TEST(DesktopNativePlugin, XdgOpenGetsTheUrlAsItsOnlyArgument) {
  testsupport::TempDir dir;
  std::string script = dir.File("xdg-open");
  {
    // The inner scope closes the script before it is started: its text has to be flushed, and
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream out(script);
    // The script writes its argument count to one file and its first argument to another. printf
    // '%s' adds no newline, so the files can be compared exactly.
    out << "#!/bin/sh\nprintf '%s' \"$#\" > '" << dir.File("count") << "'\nprintf '%s' \"$1\" > '" << dir.File("arg")
        << "'\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  PathPrefix path(dir.Path().string());

  // Printable characters that a shell would act on: separators, expansions, substitutions and
  // quotes. Had a shell parsed the link, the count or the recorded argument would differ.
  const std::string url = "https://pellumo.example/a;touch${IFS}pwned&b|c$(id)`id`'\"*";
  std::string error;
  int pid = DesktopNativePlugin::SpawnXdgOpen(url, &error);
  ASSERT_GT(pid, 0) << error;
  int status = 0;
  // The script runs in a child process, so its two files are complete only after it has exited.
  // Waiting also reaps the child.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(dir.File("count")), "1");
  EXPECT_EQ(ReadAll(dir.File("arg")), url);
}

TEST(DesktopNativePlugin, MissingXdgOpenIsAnErrorNotACrash) {
  testsupport::TempDir empty;
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  // PATH is replaced here, not prefixed as PathPrefix does, because an xdg-open installed further
  // along would be found and started.
  setenv("PATH", empty.Path().c_str(), 1);
  std::string error;
  int pid = DesktopNativePlugin::SpawnXdgOpen("https://pellumo.example/", &error);
  setenv("PATH", saved.c_str(), 1);
  // The failure comes back from the call itself, as -1 and a message naming the program, so there
  // is no child to wait for.
  EXPECT_EQ(pid, -1);
  EXPECT_NE(error.find("xdg-open"), std::string::npos);
}

TEST(DesktopNativePlugin, RealInterfaceCheckRunsCleanly) {
  ErrorCapture errors;
  // The answer is ignored because it depends on the machine running the test; what counts is that
  // asking reports no error.
  DesktopNativePlugin::HasActiveNetworkInterface();
  DesktopNativePlugin plugin;  // asks the interfaces at construction
  plugin.Poll();
  // The streamed text is evaluated only when the check fails, which is when front() has an element
  // to return.
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

// Connectivity is re-asked only once the interval has passed on the clock; ForceOffline wins
// over what the interfaces say, and each change of the reported state is one report.
TEST(DesktopNativePlugin, ConnectivityChangesAreReportedOnce) {
  bool interfacesUp = true;
  double now = 100;
  DesktopNativeOptions options;
  // Probe and clock read the test's variables by reference, so changing those later changes what
  // the plug-in sees.
  options.connectivityProbe = [&] { return interfacesUp; };
  options.monotonicSeconds = [&] { return now; };
  options.connectivityRecheckSeconds = 3;
  DesktopNativePlugin plugin(options);
  Reports got;
  Collect(plugin, got);
  EXPECT_TRUE(plugin.IsInternetAvailable());

  // The state changes at once, before any Poll. Repeating the call changes nothing, so a single
  // report is expected after Poll.
  plugin.ForceOffline(true);
  EXPECT_FALSE(plugin.IsInternetAvailable());
  plugin.ForceOffline(true);
  plugin.Poll();
  EXPECT_EQ(got, (Reports{{std::string(cb::kInternetAvailabilityChanged), "0"}}));
  plugin.ForceOffline(false);
  plugin.Poll();
  EXPECT_EQ(got.back(), (std::pair<std::string, std::string>(cb::kInternetAvailabilityChanged, "1")));
  got.clear();

  interfacesUp = false;
  // The interfaces were last asked at 100 and the interval is 3: at 102.9 only 2.9 seconds have
  // passed and the old answer stands, at 103 the probe is asked again.
  now = 102.9;
  plugin.Poll();
  EXPECT_TRUE(plugin.IsInternetAvailable());  // not re-asked yet
  now = 103;
  plugin.Poll();
  EXPECT_FALSE(plugin.IsInternetAvailable());
  plugin.Poll();
  EXPECT_EQ(got, (Reports{{std::string(cb::kInternetAvailabilityChanged), "0"}}));

  got.clear();
  plugin.ForceOffline(true);  // already offline: nothing changes
  plugin.ForceOffline(false);
  // The probe still says the interfaces are down, so lifting the forced state leaves the plug-in
  // offline and there is nothing to report.
  plugin.Poll();
  EXPECT_TRUE(got.empty());
}

TEST(DesktopNativePlugin, PermissionsAreGrantedAndFocusLossMarksBackground) {
  DesktopNativeOptions options;
  options.connectivityProbe = [] { return true; };
  DesktopNativePlugin plugin(options);
  Reports got;
  Collect(plugin, got);
  EXPECT_TRUE(plugin.HasPermission(DevicePermission::Storage));
  plugin.RequestPermission(DevicePermission::Storage);
  // Due in 60 seconds, so it is still in the schedule after Poll. Scheduling sends no report of
  // its own, and the schedule is keyed by the id, here 4.
  plugin.ScheduleLocalNotification("Daily", "Reward", 60, 4, 0);
  plugin.Poll();
  EXPECT_EQ(got, (Reports{{std::string(cb::kPermissionRequested), "1"}}));
  EXPECT_EQ(plugin.Scheduled().at(4).title, "Daily");

  EXPECT_FALSE(plugin.IsFromBackground());
  // The mark stays set until it is cleared explicitly; reading it does not reset it.
  plugin.OnFocusLost();
  EXPECT_TRUE(plugin.IsFromBackground());
  plugin.ClearFromBackgroundFlag();
  EXPECT_FALSE(plugin.IsFromBackground());
}

// The clipboard belongs to the video subsystem: without a window sharing fails (and says so),
// with one the text is there to paste.
TEST(DesktopNativePlugin, ShareCopiesTheTextToTheClipboard) {
  // SDL's video state is shared by the whole process. If it were already running, the first share
  // below could succeed and the failure path would go untested.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "an earlier test left SDL video running";
  ErrorCapture errors;
  DesktopNativeOptions options;
  options.connectivityProbe = [] { return true; };
  DesktopNativePlugin plugin(options);
  Reports got;
  Collect(plugin, got);

  plugin.Share({"no window yet", "", ""});
  plugin.Poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, cb::kShareFailed);
  EXPECT_EQ(errors.messages.size(), 1u);

  platform::desktop::SdlWindowOptions windowOptions;
  windowOptions.videoDriver = "dummy";
  windowOptions.hidden = true;
  windowOptions.renderer.assetsDir = PELLUMO_ASSETS_DIR;
  std::string error;
  auto window = platform::desktop::SdlWindow::Open(windowOptions, &error);
  ASSERT_NE(window, nullptr) << error;
  // Drops the failed share's report, so that the comparison below sees just the second share.
  got.clear();
  plugin.Share({"I solved pack 3 in Pellumo! \xf0\x9f\x8e\x89", "Pellumo", ""});
  plugin.Poll();
  EXPECT_EQ(got, (Reports{{std::string(cb::kShareSuccess), "clipboard"}}));
  // SDL hands over an allocated string that the caller must release with SDL_free. The check is an
  // EXPECT, so a mismatch still reaches the free.
  char* text = SDL_GetClipboardText();
  EXPECT_STREQ(text, "I solved pack 3 in Pellumo! \xf0\x9f\x8e\x89");
  SDL_free(text);
}

// The devkit share sheet keeps what a player would share: the picture copied in beside a line
// of JSON, numbered after what the folder already holds; a picture that cannot be read fails the
// share with the reason, which the plug-in reports as a failed share.
TEST(DesktopNativePlugin, TheDevkitShareSheetKeepsEachShareInItsFolder) {
  testsupport::TempDir dir;
  // The temporary stream closes at the end of the statement, so the picture is on disk before it
  // is shared.
  std::ofstream(dir.File("shot.png")) << "picture";
  const std::string folder = dir.File("shared");
  platform::devkit::LocalShareSheet sheet(folder);
  DesktopNativeOptions options;
  options.connectivityProbe = [] { return true; };
  // The plug-in calls the sheet through this reference, so the sheet is declared first and
  // outlives it.
  options.shareSheet = [&sheet](const platform::NativeShare& share, std::string* result) {
    return sheet.Share(share, result);
  };
  ErrorCapture errors;
  DesktopNativePlugin plugin(options);
  Reports got;
  Collect(plugin, got);

  plugin.Share({"Can you guess this one? \"quoted\"", "Pellumo", dir.File("shot.png")});
  plugin.Share({"text only", "Pellumo", ""});
  plugin.Share({"gone", "Pellumo", dir.File("missing.png")});
  plugin.Poll();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (std::pair<std::string, std::string>{std::string(cb::kShareSuccess), "devkit"}));
  EXPECT_EQ(got[1].first, cb::kShareSuccess);
  EXPECT_EQ(got[2].first, cb::kShareFailed);
  EXPECT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(ReadAll(folder + "/share-1.png"), "picture");
  // Two lines for three shares: the one whose picture was missing leaves no entry. Quotes in the
  // text are escaped, and a share without a picture has an empty file name.
  EXPECT_EQ(ReadAll(folder + "/shares.jsonl"),
            "{\"text\":\"Can you guess this one? \\\"quoted\\\"\",\"subject\":\"Pellumo\",\"file\":\"share-1.png\"}\n"
            "{\"text\":\"text only\",\"subject\":\"Pellumo\",\"file\":\"\"}\n");

  // A new run (a new sheet on the same folder) never writes over an earlier share.
  platform::devkit::LocalShareSheet again(folder);
  std::string result;
  // The picture becomes share-2 because share-1.png is already there; neither the text-only share
  // nor the failed one used up a picture number.
  ASSERT_TRUE(again.Share({"again", "", dir.File("shot.png")}, &result)) << result;
  EXPECT_TRUE(std::filesystem::exists(folder + "/share-2.png"));
}

}  // namespace

namespace {

struct Shown {
  std::string title, message;
  // Lets the tests compare whole lists of shown reminders with EXPECT_EQ.
  bool operator==(const Shown&) const = default;
};

// A bridge on a wall clock and a monotonic clock the test moves, keeping its schedule in `file`
// and showing due reminders into `shown` (or failing to, with `why`).
DesktopNativeOptions ReminderOptions(const std::string& file, const double* wall, const double* mono,
                                     std::vector<Shown>* shown, std::string why = "") {
  DesktopNativeOptions options;
  options.connectivityProbe = [] { return true; };
  options.scheduleFile = file;
  // The clocks are read through pointers at each call, so a test can move time under a bridge that
  // already exists. The variables must outlive it.
  options.wallSeconds = [wall] { return *wall; };
  options.monotonicSeconds = [mono] { return *mono; };
  options.notifier = [shown, why](const std::string& title, const std::string& message, std::string* error) {
    // An empty `why` means showing works; otherwise nothing is recorded and the text comes back as
    // the error.
    if (!why.empty()) {
      *error = why;
      return false;
    }
    shown->push_back({title, message});
    return true;
  };
  return options;
}

}  // namespace

TEST(DesktopNativePlugin, RemindersAreKeptOnDiskAndShownWhenDueWhileTheGameRuns) {
  testsupport::TempDir dir;
  const std::string file = dir.File("notifications.json");
  // The wall clock decides whether a reminder is due, the monotonic clock how often the schedule
  // is looked through.
  double wall = 1'000'000, mono = 0;
  std::vector<Shown> shown;
  {
    DesktopNativePlugin plugin(ReminderOptions(file, &wall, &mono, &shown));
    // Due at 1,000,000 + 60 = 1,000,060. The quotes in the message check that the text survives
    // being written to the file and read back.
    plugin.ScheduleLocalNotification("Pellumo", "Come back \"today\"", 60, 1, 0x3366FF);
    plugin.ScheduleLocalNotification("Pellumo", "Three days", 259200, 2, 0);
    plugin.ScheduleLocalNotification("Pellumo", "Gone", 120, 3, 0);
    plugin.CancelLocalNotification(3);
    // The due time for id 2 moves from 1,259,200 to 1,000,030, and the text is replaced with it.
    plugin.ScheduleLocalNotification("Pellumo", "Replaced", 30, 2, 0);  // same id: replaces
  }
  // A later run reads the schedule back with its due times.
  wall += 10;
  DesktopNativePlugin plugin(ReminderOptions(file, &wall, &mono, &shown));
  ASSERT_EQ(plugin.Scheduled().size(), 2u);
  // Due times are stored as absolute: counting the 60 seconds afresh from this run's start at
  // 1,000,010 would give 1,000,070.
  EXPECT_EQ(plugin.Scheduled().at(1).dueUnixSeconds, 1'000'060);
  EXPECT_EQ(plugin.Scheduled().at(1).message, "Come back \"today\"");
  EXPECT_EQ(plugin.Scheduled().at(1).accentColorRgb, 0x3366FF);
  EXPECT_EQ(plugin.Scheduled().at(2).dueUnixSeconds, 1'000'030);

  plugin.Poll();
  EXPECT_TRUE(shown.empty());
  // Exactly the due time of id 2, which already counts as due; id 1 has 30 seconds left.
  wall = 1'000'030;
  mono = 1;
  plugin.Poll();
  EXPECT_EQ(shown, (std::vector<Shown>{{"Pellumo", "Replaced"}}));
  // Id 1 is now overdue, but only half a second has passed on the monotonic clock since the last
  // look at 1, so it waits until that clock reads 2.
  wall = 1'000'100;
  mono = 1.5;  // looked for once a second
  plugin.Poll();
  EXPECT_EQ(shown.size(), 1u);
  mono = 2;
  plugin.Poll();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_TRUE(plugin.Scheduled().empty());
  // Shown ones are gone from the file too.
  DesktopNativePlugin again(ReminderOptions(file, &wall, &mono, &shown));
  EXPECT_TRUE(again.Scheduled().empty());
}

TEST(DesktopNativePlugin, ADueReminderThatCannotBeShownIsLoggedAndAnUnreadableScheduleStartsEmpty) {
  testsupport::TempDir dir;
  const std::string file = dir.File("notifications.json");
  double wall = 500, mono = 0;
  std::vector<Shown> shown;
  ErrorCapture errors;
  DesktopNativePlugin plugin(ReminderOptions(file, &wall, &mono, &shown, "no desktop session bus"));
  plugin.ScheduleLocalNotification("Pellumo", "Your next picture is waiting", 1, 4, 0);
  // Due at 501, so one second late. The monotonic clock still reads 0: the first Poll looks
  // without waiting out a second.
  wall = 502;
  plugin.Poll();
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("no desktop session bus"), std::string::npos);
  EXPECT_NE(errors.messages[0].find("Your next picture is waiting"), std::string::npos);
  // A reminder that could not be shown is dropped, not kept for another try.
  EXPECT_TRUE(plugin.Scheduled().empty());

  // Text that is not JSON, a root that is not an object, and a list that is not an array. Each
  // gives an empty schedule and one report, and construction still succeeds.
  for (const char* text : {"not json", "[]", R"({"notifications":{}})"}) {
    std::ofstream(file) << text;
    errors.messages.clear();
    DesktopNativePlugin broken(ReminderOptions(file, &wall, &mono, &shown));
    EXPECT_TRUE(broken.Scheduled().empty()) << text;
    EXPECT_EQ(errors.messages.size(), 1u) << text;
  }
  // Entries of the wrong shape are left out, the others kept.
  std::ofstream(file) << R"({"notifications":[{"id":"x"},{"id":7,"title":"T","message":"M","due":9e9}]})";
  DesktopNativePlugin partial(ReminderOptions(file, &wall, &mono, &shown));
  // The entry whose id is a string is skipped. Id 7 stays, its due time of 9e9 being far past the
  // test clock's 502.
  ASSERT_EQ(partial.Scheduled().size(), 1u);
  EXPECT_EQ(partial.Scheduled().at(7).title, "T");
}

// Without a session bus libnotify is not asked at all: the reminder is refused at once, with why.
TEST(DesktopNotifier, WithoutASessionBusNothingIsShown) {
  // Both are hidden because a session bus can be found through its address variable or through a
  // socket in the runtime folder.
  const char* keep[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : keep) {
    const char* v = std::getenv(name);
    // The value is copied before unsetenv, and nullopt keeps "was not set" apart from "set but
    // empty".
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    unsetenv(name);
  }
  EXPECT_FALSE(platform::desktop::DesktopNotifier::SessionBusAvailable());
  platform::desktop::DesktopNotifier notifier("Pellumo");
  std::string why;
  EXPECT_FALSE(notifier.Show("Pellumo", "text", &why));
  EXPECT_EQ(why, "no desktop session bus");
  // The checks above are EXPECTs, so this is reached even when one fails. Variables that were not
  // set before stay unset.
  for (const auto& [name, value] : saved)
    if (value) setenv(name.c_str(), value->c_str(), 1);
}
