// The game's own files in its data folder, put there by someone else to turn the game against
// the player's other files: a link in place of the engagement inbox or of one of its entries, a
// FIFO, a huge file, a reminder schedule from elsewhere or far too long, a link in place of the
// share sheet's folder or files. Each case starts the real game on such a folder and checks that
// nothing outside the data folder changed, and that the game went on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameState.h"
#include "core/GameSupport.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/DesktopNativePlugin.h"
#include "platform/devkit/LocalEngagementService.h"
#include "platform/devkit/LocalShareSheet.h"
#include "support/ErrorCapture.h"
#include "support/FileTree.h"
#include "support/GameHarness.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ErrorCapture;
using testsupport::GameHarness;

constexpr const char* kPopupMessage = "UI/PopUpCanvas/PopUpNotificationView/Panel/Message";

// Missing parent folders are made first, so a case can name a deep path in a data folder that is
// still empty. The stream is a temporary and closes at the end of its statement, so the bytes are
// on file when the function returns.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that is missing or can't be opened reads as empty text.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Fifo(const fs::path& path) { ASSERT_TRUE(testsupport::MakeFifo(path)) << path; }

std::map<std::string, std::string> Snapshot(const fs::path& root) { return testsupport::FileTree(root); }

// The node's text alone does not prove that the popup is up, so the popup state must match too. A
// missing node, a missing Text or another state all give empty text, which the cases take as
// "nothing shown".
std::string PopupMessage(GameHarness& g) {
  ADVFramework::Node* n = g.host->FindNode(kPopupMessage);
  auto* t = n ? n->GetBehaviour<ADVFramework::Text>() : nullptr;
  return t && g.states().GetCurrentPopUpState() == GameState::PopUpNotification ? t->text : "";
}

// A schedule file of `count` reminders all due long ago, compact as the game writes it.
std::string PastDueSchedule(int count) {
  // An entry is about 70 bytes, so the count decides the side of the 1048576 byte limit: 12,000
  // entries make about 840 kB and are read, 100,000 make about 7 MB and are refused.
  std::string s = "{\"notifications\":[";
  for (int i = 0; i < count; ++i)
    s += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i + 100) +
         ",\"title\":\"Pellumo\",\"message\":\"r\",\"due\":1000.000,\"color\":0}";
  return s + "]}\n";
}

// Counts messages, not occurrences: a message that holds the part twice still counts once.
size_t Count(const ErrorCapture& errors, const std::string& part) {
  size_t n = 0;
  for (const auto& m : errors.messages) n += m.find(part) != std::string::npos;
  return n;
}

// The two sides of a case: the game's data folder, which prepare fills with something hostile, and
// a folder next to it in role only, whose content must be the same after the game has ended.
struct Ctx {
  fs::path data, outside;
};

// One row of the table. prepare runs before the game boots, so the game meets the files at its
// start.
struct HostileFile {
  const char* what;
  bool window;  // the desktop's bridge and share sheet are the windowed game's
  std::function<void(const Ctx&)> prepare;
  // Runs on the booted game; checks what the case is about (the outside folder is checked after).
  std::function<void(GameHarness&, const Ctx&, const ErrorCapture&)> check;
};

// Both pushes carry a text, and the popup is how a case tells which was read: the first lies only
// outside the data folder and must not show, the second is a proper entry and must.
const std::string kGiftPush = R"({"push":{"giftID":"stolen","gift":"2147483647","text":"from outside"}})";
const std::string kHello = R"({"push":{"text":"hello from the inbox"}})";

// A question shared as the game shares one (ask friends), and the outcome it was told.
std::pair<std::string, std::string> ShareOnce(GameHarness& g) {
  std::optional<std::pair<bool, std::string>> outcome;
  // The process id keeps test processes that run side by side from sharing, or removing, one
  // picture.
  const std::string shot =
      (fs::temp_directory_path() / ("pellumo-shot-" + std::to_string(::getpid()) + ".png")).string();
  Write(shot, "picture");
  g.main().gameSupport->shareHandler->ShareAskFriend(
      shot, "1-1", [&outcome](bool shared, const std::string& result) { outcome.emplace(shared, result); });
  g.RunUntil([&] { return outcome.has_value(); }, 60);
  fs::remove(shot);
  // Neither "shared" nor "failed", so a share that is never answered fails whichever outcome the
  // case expects.
  if (!outcome) return {"<no answer>", ""};
  return {outcome->first ? "shared" : "failed", outcome->second};
}

// In the rows with a bad inbox entry, 1.json is the bad one and 2.json a good one. The good one's
// popup proves that the game got past the bad entry instead of stopping at it.
const HostileFile kCases[] = {
    {"the inbox folder is a link to a folder elsewhere", false,
     [](const Ctx& c) {
       Write(c.outside / "inbox" / "1.json", kGiftPush);
       // Bad entries inside the real inbox are set aside under a new name. Doing that here would
       // rename a file in the outside folder, which the final comparison would show.
       Write(c.outside / "inbox" / "2.json", "not a delivery");
       fs::create_directories(c.data);
       fs::create_directory_symlink(c.outside / "inbox", c.data / "engagement-inbox");
     },
     [](GameHarness& g, const Ctx&, const ErrorCapture& errors) {
       // The condition is never true, so the game runs for the whole limit and a popup that must
       // not come has time to appear. The single message below covers the same stretch.
       g.RunUntil([] { return false; }, 90);
       EXPECT_EQ(PopupMessage(g), "");
       EXPECT_EQ(Count(errors, "is not read: a link, not followed"), 1u) << "said once";
     }},
    {"an inbox entry is a link to a file elsewhere", false,
     [](const Ctx& c) {
       Write(c.outside / "gift.json", kGiftPush);
       fs::create_directories(c.data / "engagement-inbox");
       fs::create_symlink(c.outside / "gift.json", c.data / "engagement-inbox" / "1.json");
       Write(c.data / "engagement-inbox" / "2.json", kHello);
     },
     [](GameHarness& g, const Ctx& c, const ErrorCapture& errors) {
       ASSERT_TRUE(g.RunUntil([&] { return !PopupMessage(g).empty(); }, 120));
       EXPECT_EQ(PopupMessage(g), "hello from the inbox");
       // The link itself set aside, still a link to the same file.
       EXPECT_TRUE(fs::is_symlink(c.data / "engagement-inbox" / "1.json.rejected"));
       EXPECT_EQ(Count(errors, "a link, not followed"), 1u);
     }},
    {"an inbox entry is a FIFO", false,
     [](const Ctx& c) {
       // Opening a FIFO to read normally blocks until someone opens it for writing, so an inbox
       // that simply opened this entry would hang the game.
       Fifo(c.data / "engagement-inbox" / "1.json");
       Write(c.data / "engagement-inbox" / "2.json", kHello);
     },
     [](GameHarness& g, const Ctx& c, const ErrorCapture&) {
       ASSERT_TRUE(g.RunUntil([&] { return !PopupMessage(g).empty(); }, 120));
       EXPECT_EQ(PopupMessage(g), "hello from the inbox");
       EXPECT_TRUE(fs::is_fifo(c.data / "engagement-inbox" / "1.json.rejected"));
     }},
    {"an inbox entry is huge", false,
     [](const Ctx& c) {
       Write(c.data / "engagement-inbox" / "1.json", "");
       // 300 << 20 is 314572800 bytes, the size the expected message names; the file has that
       // length without taking the disk space.
       fs::resize_file(c.data / "engagement-inbox" / "1.json", 300u << 20);  // sparse
       Write(c.data / "engagement-inbox" / "2.json", kHello);
     },
     [](GameHarness& g, const Ctx& c, const ErrorCapture& errors) {
       ASSERT_TRUE(g.RunUntil([&] { return !PopupMessage(g).empty(); }, 120));
       EXPECT_EQ(PopupMessage(g), "hello from the inbox");
       // The full size under the new name shows that the entry was moved aside as it was, not cut
       // short.
       EXPECT_EQ(fs::file_size(c.data / "engagement-inbox" / "1.json.rejected"), 300u << 20);
       EXPECT_EQ(Count(errors, "314572800 bytes, above the limit of 65536"), 1u);
     }},
    {"the event log is a link to a file elsewhere", false,
     [](const Ctx& c) {
       Write(c.outside / "diary.txt", "private");
       fs::create_directories(c.data);
       fs::create_symlink(c.outside / "diary.txt", c.data / "engagement.log");
     },
     [](GameHarness& g, const Ctx&, const ErrorCapture& errors) {
       // Sending now makes the game reach for its log without waiting for its own moment to do so.
       // The events must still count as sent although the file is refused.
       g.host->Engagement()->SendQueuedEvents();
       EXPECT_EQ(Count(errors, "engagement.log is a link, not followed); events kept in memory only"), 1u);
       EXPECT_FALSE(g.host->Engagement()->SentEvents().empty());
     }},
    {"notifications.json is a FIFO", true, [](const Ctx& c) { Fifo(c.data / "notifications.json"); },
     [](GameHarness& g, const Ctx& c, const ErrorCapture& errors) {
       EXPECT_EQ(Count(errors, "notifications.json cannot be read (a FIFO, not a regular file); starting with none"),
                 1u);
       // The next schedule replaces it with the game's own file.
       g.host->DesktopNative()->ScheduleLocalNotification("Pellumo", "later", 86400, 1, 0);
       EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.data / "notifications.json")));
     }},
    {"notifications.json is huge", true,
     [](const Ctx& c) {
       Write(c.data / "notifications.json", "");
       fs::resize_file(c.data / "notifications.json", 300u << 20);
     },
     [](GameHarness& g, const Ctx&, const ErrorCapture& errors) {
       EXPECT_EQ(Count(errors, "314572800 bytes, above the limit of 1048576); starting with none"), 1u);
       EXPECT_TRUE(g.host->DesktopNative()->Scheduled().empty());
     }},
    {"notifications.json is a link to a schedule elsewhere", true,
     [](const Ctx& c) {
       // These reminders are past due, so a game that followed the link would show them soon after
       // its start. The short run in the check gives it the time, and the count of 0 shows that
       // none was loaded.
       Write(c.outside / "schedule.json", PastDueSchedule(3));
       fs::create_directories(c.data);
       fs::create_symlink(c.outside / "schedule.json", c.data / "notifications.json");
     },
     [](GameHarness& g, const Ctx& c, const ErrorCapture& errors) {
       g.RunUntil([] { return false; }, 3);
       EXPECT_EQ(Count(errors, "native: reminder"), 0u);
       EXPECT_EQ(Count(errors, "(a link, not followed); starting with none"), 1u);
       // A change of schedule replaces the link, never the file it pointed at.
       g.host->DesktopNative()->ScheduleLocalNotification("Pellumo", "later", 86400, 1, 0);
       // symlink_status looks at the entry itself. status would follow a link and find the regular
       // file behind it, so the check would pass even with the link still in place.
       EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.data / "notifications.json")));
     }},
    {"100,000 past-due reminders", true,
     [](const Ctx& c) { Write(c.data / "notifications.json", PastDueSchedule(100000)); },
     [](GameHarness& g, const Ctx&, const ErrorCapture& errors) {
       g.RunUntil([] { return false; }, 3);
       EXPECT_EQ(Count(errors, "native: reminder"), 0u);
       EXPECT_EQ(Count(errors, "above the limit of 1048576); starting with none"), 1u);
     }},
    {"12,000 past-due reminders, within the size limit", true,
     [](const Ctx& c) { Write(c.data / "notifications.json", PastDueSchedule(12000)); },
     [](GameHarness& g, const Ctx& c, const ErrorCapture& errors) {
       g.RunUntil([] { return false; }, 3);
       EXPECT_EQ(Count(errors, "native: reminder"), platform::desktop::DesktopNativePlugin::kMaxDueShown);
       // 12000 reminders less the 8 that are shown leaves 11992.
       EXPECT_EQ(Count(errors, "11992 more reminders were due; dropped unshown"), 1u);
       EXPECT_TRUE(g.host->DesktopNative()->Scheduled().empty());
       // The emptied schedule is written back too, so the dropped reminders do not return at the
       // next start.
       EXPECT_TRUE(Read(c.data / "notifications.json") == "{\"notifications\":[]}\n");
     }},
    {"the share sheet's folder is a link to a folder elsewhere", true,
     [](const Ctx& c) {
       Write(c.outside / "photos" / "holiday.png", "mine");
       fs::create_directories(c.data);
       fs::create_directory_symlink(c.outside / "photos", c.data / "shared");
     },
     [](GameHarness& g, const Ctx&, const ErrorCapture&) {
       const auto [method, result] = ShareOnce(g);
       EXPECT_EQ(method, "failed");
       EXPECT_NE(result.find("a link, not followed"), std::string::npos) << result;
     }},
    {"shares.jsonl is a link to a file elsewhere", true,
     [](const Ctx& c) {
       Write(c.outside / "notes.txt", "mine\n");
       fs::create_directories(c.data / "shared");
       // The share log grows by one record a share, so a followed link would add that record to
       // the player's notes.
       fs::create_symlink(c.outside / "notes.txt", c.data / "shared" / "shares.jsonl");
     },
     [](GameHarness& g, const Ctx&, const ErrorCapture&) {
       const auto [method, result] = ShareOnce(g);
       EXPECT_EQ(method, "failed");
       EXPECT_NE(result.find("shares.jsonl is a link, not followed"), std::string::npos) << result;
     }},
    {"shares.jsonl is a FIFO", true, [](const Ctx& c) { Fifo(c.data / "shared" / "shares.jsonl"); },
     [](GameHarness& g, const Ctx&, const ErrorCapture&) {
       const auto [method, result] = ShareOnce(g);
       EXPECT_EQ(method, "failed");
       EXPECT_NE(result.find("a FIFO, not a regular file"), std::string::npos) << result;
     }},
    {"a share's picture name is taken by a link to a file elsewhere", true,
     [](const Ctx& c) {
       Write(c.outside / "victim.png", "mine");
       fs::create_directories(c.data / "shared");
       // The name of the first share is taken by the link. The share must move on to share-2.png,
       // and its record must name the file really written.
       fs::create_symlink(c.outside / "victim.png", c.data / "shared" / "share-1.png");
     },
     [](GameHarness& g, const Ctx& c, const ErrorCapture&) {
       const auto [method, result] = ShareOnce(g);
       EXPECT_EQ(method, "shared") << result;
       EXPECT_EQ(Read(c.data / "shared" / "share-2.png"), "picture");
       EXPECT_NE(Read(c.data / "shared" / "shares.jsonl").find("\"file\":\"share-2.png\""), std::string::npos);
     }},
    {"shares.jsonl is full", true,
     [](const Ctx& c) {
       // Only 10 bytes are left below the limit, too few for any share record, so the next share
       // has to start a new log. The full one must survive whole as shares.jsonl.1.
       Write(c.data / "shared" / "shares.jsonl",
             std::string(platform::devkit::LocalShareSheet::kMaxLogBytes - 10, 'x'));
     },
     [](GameHarness& g, const Ctx& c, const ErrorCapture&) {
       const auto [method, result] = ShareOnce(g);
       EXPECT_EQ(method, "shared") << result;
       EXPECT_EQ(fs::file_size(c.data / "shared" / "shares.jsonl.1"),
                 platform::devkit::LocalShareSheet::kMaxLogBytes - 10);
       // rfind with position 0 can match only at the very start, so this asks whether the new log
       // begins with the new record and none of the old filling.
       EXPECT_EQ(Read(c.data / "shared" / "shares.jsonl").rfind("{\"text\":\"Can you guess this picture?", 0), 0u);
     }},
};

// Without a desktop session the reminders go to the log, where the cases count them.
class NoSessionBus {
 public:
  NoSessionBus() {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. A
      // variable that was not set is kept as nullopt, to tell it from one set to an empty value.
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  // A variable that was unset before is left unset.
  ~NoSessionBus() {
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class HostileLocalFiles : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileLocalFiles, NothingOutsideTheDataFolderIsTouchedAndTheGameGoesOn) {
  const HostileFile& c = GetParam();
  // SDL's dummy drivers let the windowed cases run on a machine without a display or sound. They
  // must be chosen before the harness starts the game.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  NoSessionBus noBus;
  testsupport::TempDir outsideDir;
  // Declared before the harness, so it hears the messages of the boot and is still there when the
  // game is torn down.
  ErrorCapture errors;
  Ctx ctx;
  ctx.outside = outsideDir.Path() / "elsewhere";
  fs::create_directories(ctx.outside);
  // Gives the comparison something to hold in the cases that put nothing outside themselves.
  Write(ctx.outside / "keep.txt", "the player's own file");
  std::map<std::string, std::string> before;
  std::optional<GameHarness> g;
  // The harness hands over its options before the boot, which is the one point where the data
  // folder is known and the game has not read it yet. The snapshot comes after prepare, since
  // prepare itself writes to the outside folder.
  g.emplace([&](pellumo::app::HostOptions& o) {
    o.window = c.window;
    ctx.data = o.dataDir;
    c.prepare(ctx);
    before = Snapshot(ctx.outside);
  });
  ASSERT_TRUE(g->BootToGame());
  // An ASSERT that fails inside a check only leaves that lambda, so the checks below still run.
  c.check(*g, ctx, errors);
  // The game goes on.
  g->RunUntil([] { return false; }, 10);
  EXPECT_TRUE(g->main().gameReady);
  EXPECT_EQ(g->states().currentState, GameState::Home);
  // Ends the game before the comparison, so that whatever it writes while closing is covered as
  // well.
  g.reset();
  EXPECT_EQ(Snapshot(ctx.outside), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileLocalFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileFile>& tp) {
                           // Test names may hold only letters, digits and underscores, so other
                           // characters are dropped and the next letter is raised: "shares.jsonl
                           // is a FIFO" becomes "SharesJsonlIsAFIFO". Names must also be unique,
                           // so two rows may not differ in punctuation or spacing alone.
                           std::string name;
                           bool upper = true;
                           for (const char* p = tp.param.what; *p; ++p) {
                             // The cast matters because isalnum and toupper are undefined for
                             // negative values, which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*p))) {
                               name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
                               upper = false;
                             } else {
                               upper = true;
                             }
                           }
                           return name;
                         });

}  // namespace
