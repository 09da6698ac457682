/*
 * Checks LocalEngagementService from the outside: resources read from a file or set by a test,
 * pushes and message actions, the JSON event log and the inbox folder. Most tests build a Fixture,
 * whose clock is a plain number, so time moves only when the test assigns it. Listeners copy what
 * they are given into vectors, and a test compares these with literal values after calling Poll.
 * ErrorCapture collects the reports, and tests of bad input check their exact count, so a problem
 * reported twice fails as well as one not reported.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/devkit/LocalEngagementService.h"
#include "support/ErrorCapture.h"
#include "support/TempDir.h"

using platform::EngagementSettings;
using platform::PushPayload;
using platform::RemoteResources;
using platform::devkit::LocalEngagementOptions;
using platform::devkit::LocalEngagementService;
using testsupport::ErrorCapture;

namespace {

void Write(const std::string& path, const std::string& text) {
  // Binary mode keeps the bytes exactly as given on each platform. The stream closes on return, so
  // the text is out of its buffer before a service opens the file.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Splits at newlines and drops them. A newline at the end of the file adds no empty last entry, so
// the size is the number of log records; a file that cannot be opened gives an empty vector.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A service on a clock the test moves, counting resource deliveries.
struct Fixture {
  // Declared before service because the service is built with a pointer to it, and members are
  // initialised in declaration order. Destruction runs the other way, so the service is gone
  // before the vector its listener fills.
  double now = 0;
  std::vector<RemoteResources> delivered;
  LocalEngagementService service;

  // The clock holds the address of now and the listener holds this, so a Fixture has to stay where
  // it was built; a copy would still read and fill the first one.
  explicit Fixture(LocalEngagementOptions options = {}) : service(OnClock(std::move(options), &now)) {
    service.SetResourcesListener([this](const RemoteResources& r) { delivered.push_back(r); });
  }
  static LocalEngagementOptions OnClock(LocalEngagementOptions options, const double* clock) {
    // Captures the pointer, not the number, so each call reads what the test last assigned. It
    // replaces a clock already set in the options.
    options.now = [clock] { return *clock; };
    return options;
  }
};

TEST(LocalEngagementService, FileResourcesArriveAfterTheDelayAsText) {
  testsupport::TempDir dir;
  Write(dir.File("resources.json"), R"({
    "AdsConfig": {"footerBannerAdsEnabled": "true", "interstitialEvery": 3, "rewardChance": 0.25},
    "BoosterConfig": {"hintCost": 100000.0, "enabled": false, "large": 18446744073709551615}
  })");
  LocalEngagementOptions options;
  options.resourcesPath = dir.File("resources.json");
  options.resourcesDelaySeconds = 2;
  Fixture f(options);

  // Starting at 10 rather than 0 shows that the delay counts from Start: 10 + 2 makes the file due
  // at 12. Counted from zero it would already have arrived at 11.9.
  f.now = 10;
  f.service.Start({});
  f.now = 11.9;
  f.service.Poll();
  EXPECT_TRUE(f.delivered.empty());
  EXPECT_FALSE(f.service.Resources().has_value());

  f.now = 12;
  f.service.Poll();
  // A poll long after the due time must not deliver the same file again; the count of one below
  // depends on it.
  f.now = 50;
  f.service.Poll();
  // Numbers and booleans arrive as text: 100000.0 loses its fraction, and the largest unsigned
  // 64-bit value keeps all its digits, which a detour through double would round.
  RemoteResources want = {
      {"AdsConfig", {{"footerBannerAdsEnabled", "true"}, {"interstitialEvery", "3"}, {"rewardChance", "0.25"}}},
      {"BoosterConfig", {{"hintCost", "100000"}, {"enabled", "false"}, {"large", "18446744073709551615"}}},
  };
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0], want);
  EXPECT_EQ(f.service.Resources(), want);
}

TEST(LocalEngagementService, UnusableResourcesFileIsReportedAndNothingArrives) {
  // Two of these are valid JSON with the wrong top level, an array and a bare string; another
  // lacks its last closing brace. All have to end the same way, with one report and no delivery,
  // not even an empty one.
  const std::string cases[] = {
      "not json", R"({"AdsConfig": {"a": "1"})", R"([{"AdsConfig": {}}])", R"("AdsConfig")", "",
  };
  for (const auto& text : cases) {
    testsupport::TempDir dir;
    Write(dir.File("resources.json"), text);
    ErrorCapture errors;
    LocalEngagementOptions options;
    options.resourcesPath = dir.File("resources.json");
    Fixture f(options);
    f.service.Start({});
    f.service.Poll();
    EXPECT_TRUE(f.delivered.empty()) << text;
    EXPECT_FALSE(f.service.Resources().has_value()) << text;
    EXPECT_EQ(errors.messages.size(), 1u) << text;
  }

  ErrorCapture errors;
  LocalEngagementOptions options;
  options.resourcesPath = "/nonexistent/pellumo/resources.json";
  Fixture f(options);
  f.service.Start({});
  f.service.Poll();
  EXPECT_TRUE(f.delivered.empty());
  ASSERT_EQ(errors.messages.size(), 1u);
  // The report has to name the path, so that a mistyped option can be found from the message
  // alone.
  EXPECT_NE(errors.messages[0].find("/nonexistent/pellumo/resources.json"), std::string::npos);
}

// Members of the wrong shape are left out, each reported; the rest still arrives.
TEST(LocalEngagementService, WrongShapedMembersAreLeftOut) {
  testsupport::TempDir dir;
  Write(dir.File("resources.json"),
        R"({"AdsConfig": {"ok": "1", "nothing": null, "list": [1], "nested": {"a": 1}},
            "Flag": true, "Empty": {}})");
  ErrorCapture errors;
  LocalEngagementOptions options;
  options.resourcesPath = dir.File("resources.json");
  Fixture f(options);
  f.service.Start({});
  f.service.Poll();
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0], (RemoteResources{{"AdsConfig", {{"ok", "1"}}}, {"Empty", {}}}));
  // The four reports are null, the list and the nested object inside AdsConfig, and Flag, whose
  // value is not an object. Empty is a valid group without members, so it arrives and is not
  // reported.
  EXPECT_EQ(errors.messages.size(), 4u);
}

TEST(LocalEngagementService, ScriptedResourcesArriveInTimeOrder) {
  Fixture f;
  RemoteResources early = {{"AdsConfig", {{"footerBannerAdsEnabled", "false"}}}};
  RemoteResources late = {{"AdsConfig", {{"footerBannerAdsEnabled", "true"}}}};
  // Set in reverse order on purpose: delivery follows the due time, not the order of the calls.
  f.service.SetResources(late, 5);
  f.service.SetResources(early, 1);
  f.now = 3;
  f.service.Poll();  // not started: nothing arrives
  EXPECT_TRUE(f.delivered.empty());

  // Starting at 3 does not shift times given earlier, at clock 0. The entry for 1 is overdue and
  // arrives at this poll; the one for 5 arrives at 5, not at 8.
  f.service.Start({});
  f.service.Poll();
  EXPECT_EQ(f.delivered, (std::vector<RemoteResources>{early}));
  f.now = 5;
  f.service.Poll();
  EXPECT_EQ(f.delivered, (std::vector<RemoteResources>{early, late}));
  EXPECT_EQ(f.service.Resources(), late);
}

TEST(LocalEngagementService, OfflineHoldsEveryDelivery) {
  Fixture f;
  std::vector<std::string> actions;
  std::vector<PushPayload> pushes;
  f.service.SetMessageActionListener([&](const std::string& a) { actions.push_back(a); });
  f.service.SetPushListener([&](const PushPayload& p) { pushes.push_back(p); });
  f.service.Start({});
  f.service.Offline(true);
  f.service.SetResources({{"BoosterConfig", {{"hintCost", "50"}}}}, 0);
  f.service.InjectMessageAction("pellumo://store");
  PushPayload push = {{"title", "New pack"}, {"_sw", R"({"pack":7})"}};
  f.service.InjectPush(push);
  // All three items are long due by now, so only the offline state can be holding them back. They
  // have to be kept, not dropped, because the poll after going online expects each of them once.
  f.now = 100;
  f.service.Poll();
  EXPECT_TRUE(f.delivered.empty());
  EXPECT_TRUE(actions.empty());
  EXPECT_TRUE(pushes.empty());

  f.service.Offline(false);
  f.service.Poll();
  EXPECT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(actions, (std::vector<std::string>{"pellumo://store"}));
  EXPECT_EQ(pushes, (std::vector<PushPayload>{push}));
}

// A push that opened the app is kept until the game listens for it.
TEST(LocalEngagementService, PushesWaitForTheirListenerAndTokenNeedsASender) {
  Fixture f;
  EngagementSettings settings;
  settings.pushSenderId = "1234";
  f.service.Start(settings);
  EXPECT_EQ(f.service.PushToken(), std::string(LocalEngagementService::kDevelopmentPushToken));
  f.service.InjectPush({{"title", "Daily"}});
  // Polls with no push listener set. The push must survive this poll and go out at the first one
  // after the listener is registered.
  f.service.Poll();
  std::vector<PushPayload> pushes;
  f.service.SetPushListener([&](const PushPayload& p) { pushes.push_back(p); });
  f.service.Poll();
  EXPECT_EQ(pushes, (std::vector<PushPayload>{{{"title", "Daily"}}}));

  // The counterpart to the sender id set above: default settings give no token at all.
  Fixture noPush;
  noPush.service.Start({});
  EXPECT_FALSE(noPush.service.PushToken().has_value());
}

// Every line of the log parses as JSON and gives back exactly what was sent (bytes that are
// not UTF-8 come back as U+FFFD); a second run appends.
TEST(LocalEngagementService, EventLogLinesAreJsonWithTheTextIntact) {
  testsupport::TempDir dir;
  // The test does not create the logs folder itself, yet expects the log to be written there.
  std::string logPath = dir.File("logs/events.jsonl");
  const std::string trickyName = "Said \"hi\"\nthen left";
  // Covers what JSON must escape or replace: backslashes, control characters, a byte that is not
  // UTF-8, and a four-byte character that must pass unchanged. The space after \xff also ends the
  // hex escape.
  const std::map<std::string, std::string> payload = {{"path", "C:\\packs\\3"},
                                                      {"ctl", std::string("a\x01\tb\x1f", 5)},
                                                      {"bad", "x\xff y"},
                                                      {"emoji", "\xf0\x9f\x8e\x89"}};
  {
    LocalEngagementOptions options;
    options.eventLogPath = logPath;
    Fixture f(options);
    f.now = 1.5;
    f.service.SendEvent(trickyName, payload);
    f.service.SetUserProperties({{"user.QADevice", "false"}, {"user.level", "3"}});
    // Properties merge by key: UserProperties() then has level 4 and still has QADevice, while the
    // log line holds only the pairs passed in this call.
    f.service.SetUserProperties({{"user.level", "4"}});
    f.service.RecordPurchase("hint", "coins", 50, 2);
    f.service.SendQueuedEvents();
    // One event, two property calls and one purchase make four lines. They are read while the
    // service is still alive, so they must be on disk by now and not only after its destructor.
    EXPECT_EQ(Lines(logPath).size(), 4u);
    EXPECT_EQ(f.service.UserProperties(),
              (std::map<std::string, std::string>{{"user.QADevice", "false"}, {"user.level", "4"}}));
    EXPECT_EQ(f.service.SentEvents().size(), 4u);
  }
  {
    LocalEngagementOptions options;
    options.eventLogPath = logPath;
    Fixture f(options);
    // No SendQueuedEvents here: the line must be in the file once this service is gone.
    f.service.SendEvent("Gameplay.ready", {});
  }

  auto lines = Lines(logPath);
  ASSERT_EQ(lines.size(), 5u);
  // One parser serves all lines. Its elements and string views point into its own buffers and die
  // at the next parse, so each line is compared or copied before the next one is read.
  simdjson::dom::parser parser;
  struct Want {
    std::string type, name;
    std::map<std::string, std::string> payload;
  };
  std::map<std::string, std::string> payloadBack = payload;
  payloadBack["bad"] = "x\xef\xbf\xbd y";
  const Want want[] = {
      {"event", trickyName, payloadBack},
      {"userProperties", "", {{"user.QADevice", "false"}, {"user.level", "3"}}},
      {"userProperties", "", {{"user.level", "4"}}},
      {"purchase", "hint", {{"currency", "coins"}, {"cost", "50"}, {"quantity", "2"}}},
      {"event", "Gameplay.ready", {}},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(lines[i]).get(doc), simdjson::SUCCESS) << lines[i];
    std::string_view type, name;
    ASSERT_EQ(doc["type"].get(type), simdjson::SUCCESS);
    ASSERT_EQ(doc["name"].get(name), simdjson::SUCCESS);
    EXPECT_EQ(type, want[i].type);
    EXPECT_EQ(name, want[i].name);
    simdjson::dom::object payloadObject;
    ASSERT_EQ(doc["payload"].get(payloadObject), simdjson::SUCCESS);
    std::map<std::string, std::string> got;
    // value() throws when a member is not a string, so this also checks that numbers such as the
    // cost are logged as text.
    for (auto [k, v] : payloadObject) got[std::string(k)] = std::string(v.get_string().value());
    EXPECT_EQ(got, want[i].payload) << lines[i];
  }
  simdjson::dom::element first;
  ASSERT_EQ(parser.parse(lines[0]).get(first), simdjson::SUCCESS);
  double time = 0;
  ASSERT_EQ(first["time"].get(time), simdjson::SUCCESS);
  EXPECT_EQ(time, 1.5);
}

TEST(LocalEngagementService, UnwritableLogIsReportedAndEventsStayInMemory) {
  testsupport::TempDir dir;
  Write(dir.File("file"), "not a folder");
  ErrorCapture errors;
  LocalEngagementOptions options;
  // A regular file stands where the folder would have to be, so the log can be neither created nor
  // opened. Sending and flushing together may give only one report.
  options.eventLogPath = dir.File("file/events.jsonl");
  Fixture f(options);
  f.service.SendEvent("Gameplay.ready", {});
  f.service.SendQueuedEvents();
  EXPECT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(f.service.SentEvents().size(), 1u);
}

}  // namespace

TEST(LocalEngagementService, APushPayloadKeepsItsMembersInOrderAsText) {
  auto payload = LocalEngagementService::ParsePushPayload(
      R"({"text":"Hi","gift":100,"ratio":0.5,"on":true,"none":null,"_sw":{"title":"T","subtitle":"S"},"list":[1,"a"]})",
      nullptr);
  ASSERT_TRUE(payload);
  // Unlike in a resources file, null is kept here as empty text, and nested objects and lists are
  // kept as their JSON text. The comparison includes the order of the members.
  const PushPayload want = {{"text", "Hi"},        {"gift", "100"}, {"ratio", "0.5"},
                            {"on", "true"},        {"none", ""},    {"_sw", R"({"title":"T","subtitle":"S"})"},
                            {"list", R"([1,"a"])"}};
  EXPECT_EQ(*payload, want);
  for (const char* bad : {"", "[1]", "\"text\"", "{\"a\":"}) {
    std::string error;
    EXPECT_FALSE(LocalEngagementService::ParsePushPayload(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// Files dropped into the inbox are delivered in name order and removed; a file that is no
// delivery is reported and renamed so it is not read again; other names are left alone.
TEST(LocalEngagementService, InboxFilesAreDeliveredOnceAndBadOnesSetAside) {
  testsupport::TempDir dir;
  const std::string inbox = dir.File("inbox");
  std::filesystem::create_directories(inbox);
  Write(inbox + "/2-push.json", R"({"push":{"giftID":"g7","gift":"100"}})");
  Write(inbox + "/1-both.json", R"([{"action":"vexo://openPack:5"},{"push":{"text":"first"}}])");
  Write(inbox + "/3-bad.json", R"({"push":"not an object"})");
  // Well-formed JSON of the right shape, so its size of over 70 KB is what gets it refused.
  Write(inbox + "/4-big.json", "{\"push\":{\"text\":\"" + std::string(70 * 1024, 'x') + "\"}}");
  Write(inbox + "/notes.txt", "not for the stand-in");
  Write(inbox + "/5-later.json.tmp", R"({"action":"half written"})");
  LocalEngagementOptions options;
  options.inboxDir = inbox;
  Fixture f(options);
  std::vector<PushPayload> pushes;
  std::vector<std::string> actions;
  f.service.SetPushListener([&](const PushPayload& p) { pushes.push_back(p); });
  f.service.SetMessageActionListener([&](const std::string& a) { actions.push_back(a); });
  ErrorCapture errors;
  f.service.Start({});
  f.service.Poll();
  EXPECT_EQ(actions, std::vector<std::string>{"vexo://openPack:5"});
  // The push from 1-both.json comes first although that file was written second, and its array
  // yields two deliveries, an action and a push.
  EXPECT_EQ(pushes, (std::vector<PushPayload>{{{"text", "first"}}, {{"giftID", "g7"}, {"gift", "100"}}}));
  EXPECT_EQ(errors.messages.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(inbox + "/1-both.json"));
  EXPECT_TRUE(std::filesystem::exists(inbox + "/3-bad.json.rejected"));
  EXPECT_TRUE(std::filesystem::exists(inbox + "/4-big.json.rejected"));
  EXPECT_TRUE(std::filesystem::exists(inbox + "/notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(inbox + "/5-later.json.tmp"));

  // A file renamed in later arrives at the next scan, half a second on.
  std::filesystem::rename(inbox + "/5-later.json.tmp", inbox + "/5-later.json");
  // The last scan was at 0, so a poll at 0.2 does not look in the folder yet, and one at 0.6 does.
  f.now = 0.2;
  f.service.Poll();
  EXPECT_EQ(actions.size(), 1u);
  f.now = 0.6;
  f.service.Poll();
  EXPECT_EQ(actions, (std::vector<std::string>{"vexo://openPack:5", "half written"}));
  f.now = 2;
  f.service.Poll();
  EXPECT_EQ(pushes.size(), 2u);
}
