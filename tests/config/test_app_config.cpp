/*
 * Follows a setting from JSON text to the value the game asks for: ReadSettings fills AppSettings,
 * AppConfigData::Init picks the production values and the tablet flag, and the AppConfig singleton
 * serves ids by device size. The log fixture makes silence checkable, since an empty sink means
 * that nothing was reported. The broken-setting cases change one member of the development file,
 * so the single line they expect can be traced to that member.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "config/AppConfig.h"
#include "config/EmbeddedText.h"
#include "framework/json/Value.h"
#include "framework/log/Logger.h"
#include "platform/headless/HeadlessScreen.h"
#include "platform/headless/StaticAppInfo.h"

using namespace ADVFramework;
using namespace ADVFramework::Config;
using platform::RuntimePlatform;
using platform::headless::HeadlessScreen;
using platform::headless::StaticAppInfo;

namespace {

// Binary mode keeps the bytes as they are, which the comparison with the embedded texts relies on.
// A file that cannot be opened gives an empty string and no failure here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kDevSettingsPath = std::string(PELLUMO_SOURCE_DIR) + "/config/settings.dev.json";

// Both channels (game lines and failures) into one memory sink, so that a test sees everything
// these files could write.
class ConfigLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::SetSink(&sink);
    // The error channel passes only a message, so it is filed under GameDebug to fit the sink's
    // Write.
    Logger::SetErrorSink([this](std::string_view m) { sink.Write(ADVLogType::GameDebug, m); });
  }
  // The error lambda holds this and the sink is a member, so both are unhooked before the fixture
  // goes away. Resetting the singleton keeps one test's Init out of the next.
  void TearDown() override {
    Logger::SetErrorSink(nullptr);
    Logger::SetSink(nullptr);
    AppConfig::ResetInstance();
  }
  MemoryLogSink sink;
};

// The development settings with one member replaced by `raw` JSON (added when it has none), or
// left out.
std::string WithSetting(const std::string& text, std::string_view field, std::optional<std::string> raw) {
  Json::Document doc;
  std::string error;
  EXPECT_TRUE(doc.Parse(text, &error)) << error;
  std::string out = "{";
  Json::Value::Cursor c;
  doc.Root().BeginObject(c);
  std::string_view key;
  Json::Value member;
  bool found = false;
  while (doc.Root().NextMember(c, key, member)) {
    std::string value = member.ToJsonText();
    if (key == field) {
      found = true;
      // A member to be left out still counts as found, otherwise the step after the loop could not
      // tell it from an absent one.
      if (!raw) continue;
      value = *raw;
    }
    // The size is 1 while only the brace is written, so a first member that was left out leaves no
    // stray comma behind.
    if (out.size() > 1) out += ',';
    out += "\"" + std::string(key) + "\":" + value;
  }
  // The comma is unconditional, so the text needs at least one member of its own: {"a":1} with
  // field b and raw 2 becomes {"a":1,"b":2}.
  if (!found && raw) out += ",\"" + std::string(field) + "\":" + *raw;
  return out + "}";
}

}  // namespace

TEST_F(ConfigLogTest, ConfigDevelopmentSettingsHaveEverySettingInItsForm) {
  AppSettings s = ReadSettings(ReadFile(kDevSettingsPath), kDevSettingsPath);
  // The message is built only when the expectation fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(sink.Entries().empty()) << sink.Entries().front().line;
  EXPECT_EQ(s.playfabTitleIDDevelopment, s.playfabTitleIDProduction);
  EXPECT_EQ(s.packHeaderURLProduction_Android, "http://127.0.0.1:8765/vexo/android/live/apiAmazon2.txt");
  EXPECT_EQ(s.packHeaderURLDevelopment_Android, "http://127.0.0.1:8765/vexo/android/dev/apiAmazon2.txt");
  EXPECT_NE(ReadFile(kDevSettingsPath).find("DEVELOPMENT"), std::string::npos);
}

TEST(ConfigSettings, EmbeddedTextIsTheConfiguredFile) {
  // The origin serves as a path that is read at run time, so a file edited after its text was
  // embedded shows up as a difference.
  EXPECT_EQ(embedded::settingsText, ReadFile(std::string(embedded::settingsTextOrigin)));
  EXPECT_EQ(embedded::englishCopyText, ReadFile(std::string(embedded::englishCopyTextOrigin)));
}

TEST_F(ConfigLogTest, ConfigBrokenSettingIsReportedByNameAndNoSecretIsLogged) {
  const std::string dev = ReadFile(kDevSettingsPath);
  const AppSettings good = ReadSettings(dev, "dev");
  ASSERT_TRUE(sink.Entries().empty());
  // These values are searched for in each report below. An empty one would be found at position 0
  // of any line and fail the test, so the development file must set all three.
  const std::string secrets[] = {good.appsflyerKey, good.productionSwrveAPIKey_Android,
                                 good.developmentSwrveAPIKey_Android};
  struct Case {
    std::string field;
    std::optional<std::string> raw;  // nullopt: left out
    std::string badValue;            // must not be logged either
  };
  // The raw column is JSON source, quotes included: 123456 is a bare number given to a text
  // setting, and "12" in quotes is a text given to a numeric one.
  const Case cases[] = {
      {"apiURL", std::nullopt, ""},
      {"apiURL", "\"ftp://api.example.invalid\"", "ftp://api.example.invalid"},
      {"apiBuildKey", "\"has spaces\"", "has spaces"},
      // A server's secret an older settings file still carries: named, never echoed, never read.
      {"awsSecretKey", "\"devSecretKeyForLocalBuildsOnly0000000000\"", "devSecretKeyForLocalBuildsOnly0000000000"},
      {"kestrovaAPIKey", "\"DE00000000000000000000000000000000000000000000000000000001\"",
       "DE00000000000000000000000000000000000000000000000000000001"},
      {"appsflyerKey", "\"has spaces in it 000000\"", "has spaces in it 000000"},
      {"productionSwrveAPIKey_Android", "123456", "123456"},
      {"productionSwrveID_Android", "\"12\"", ""},
      {"packHeaderURLProduction_Android", "\"ftp://example.invalid/a.txt\"", "ftp://example.invalid/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " = " + c.raw.value_or("(missing)"));
    sink.Clear();
    AppSettings s = ReadSettings(WithSetting(dev, c.field, c.raw), "broken.json");
    auto entries = sink.Entries();
    // The unchanged file logs nothing, so one broken member must give one line, with no follow-up
    // reports from the other settings.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].line.find(c.field), std::string::npos) << entries[0].line;
    EXPECT_NE(entries[0].line.find("broken.json"), std::string::npos) << entries[0].line;
    for (const std::string& secret : secrets) EXPECT_EQ(entries[0].line.find(secret), std::string::npos);
    if (!c.badValue.empty()) {
      EXPECT_EQ(entries[0].line.find(c.badValue), std::string::npos) << entries[0].line;
    }
    // The other settings are still read.
    EXPECT_EQ(s.ironSourceID, good.ironSourceID);
  }
}

TEST_F(ConfigLogTest, ConfigSettingsThatAreNotJsonAreReportedAndLeftEmpty) {
  // The last text is valid JSON but not an object. Each of the three must give one report for the
  // whole file rather than one for each absent setting.
  for (std::string_view text : {"", "not json", "[1,2]"}) {
    sink.Clear();
    AppSettings s = ReadSettings(text, "bad.json");
    ASSERT_EQ(sink.Entries().size(), 1u) << text;
    EXPECT_NE(sink.Entries()[0].line.find("bad.json"), std::string::npos);
    EXPECT_TRUE(s.apiBuildKey.empty());
    EXPECT_EQ(s.productionSwrveID_Android, 0);
  }
}

TEST(ConfigAppConfigData, InitSelectsProductionValuesAndStoreLinks) {
  // Each field gets its own value, so a swap of tablet and phone, or of production and
  // development, fails on the exact line.
  AppSettings s;
  s.productionMopubBanner_Tablet = "pbt";
  s.productionMopubBanner_Phone = "pbp";
  s.productionMopubInterstitial_Tablet = "pit";
  s.productionMopubInterstitial_Phone = "pip";
  s.productionMopubRewardedVideo_Tablet = "prt";
  s.productionMopubRewardedVideo_Phone = "prp";
  s.developmentMopubBanner_Tablet = "dbt";
  s.developmentMopubBanner_Phone = "dbp";
  s.productionSwrveID_Android = 1111;
  s.developmentSwrveID_Android = 2222;
  s.productionSwrveAPIKey_Android = "prodKey";
  s.developmentSwrveAPIKey_Android = "devKey";
  s.packHeaderURLProduction_Android = "http://live/cat.txt";
  s.packHeaderURLDevelopment_Android = "http://dev/cat.txt";
  s.playfabTitleIDProduction = "AAAA";
  s.playfabTitleIDDevelopment = "BBBB";

  AppConfigData d(s);
  // No screen is passed, and the values must be filled all the same. Tablet and phone ids are both
  // kept here; the choice between them falls to the AppConfig getters.
  d.Init(StaticAppInfo("1.0.0", "Pellumo", "com.pellumo.game"), nullptr);
  EXPECT_EQ(d.mopubBannerTablet, "pbt");
  EXPECT_EQ(d.mopubBannerPhone, "pbp");
  EXPECT_EQ(d.mopubInterstitialTablet, "pit");
  EXPECT_EQ(d.mopubInterstitialPhone, "pip");
  EXPECT_EQ(d.mopubRewardedVideoTablet, "prt");
  EXPECT_EQ(d.mopubRewardedVideoPhone, "prp");
  EXPECT_EQ(d.swrveID, 1111);
  EXPECT_EQ(d.swrveAPIKey, "prodKey");
  EXPECT_EQ(d.swrveAppStoreType, "google");
  EXPECT_EQ(d.packHeaderURL, "http://live/cat.txt");
  EXPECT_EQ(d.playfabTitleID, "AAAA");
  EXPECT_EQ(d.storeURL, "market://details?id=com.pellumo.game");
  EXPECT_EQ(d.rateAppURL, d.storeURL);
}

TEST(ConfigAppConfigData, TabletIsDecidedByPlatform) {
  struct Case {
    const char* name;
    RuntimePlatform platform;
    std::optional<HeadlessScreen> screen;
    std::string_view model;
    bool tablet;
  };
  // On Android the height in inches decides: 2048 / 320 = 6.4 is a tablet, while 1920 / 320 = 6 is
  // not, so the limit itself is excluded. A density of 0 or no screen at all means no tablet. On
  // iOS the model decides: the iPhone stays a phone although 2048 / 100 is over 20 inches. The
  // desktop row stays false even with a large screen and an iPad model.
  const Case cases[] = {
      {"android 6.4 in tall", RuntimePlatform::Android, HeadlessScreen({1536, 2048}, 320), "", true},
      {"android exactly 6 in", RuntimePlatform::Android, HeadlessScreen({1080, 1920}, 320), "", false},
      {"android phone", RuntimePlatform::Android, HeadlessScreen({750, 1334}, 326), "", false},
      {"android without density", RuntimePlatform::Android, HeadlessScreen({1536, 2048}, 0), "", false},
      {"android without screen", RuntimePlatform::Android, std::nullopt, "", false},
      {"ipad", RuntimePlatform::IPhone, HeadlessScreen({750, 1334}, 326), "iPad8,1", true},
      {"iphone on a tall screen", RuntimePlatform::IPhone, HeadlessScreen({1536, 2048}, 100), "iPhone12,1", false},
      {"desktop", RuntimePlatform::Desktop, HeadlessScreen({1536, 2048}, 100), "iPad", false},
  };
  for (const Case& c : cases) {
    AppConfigData d{AppSettings{}};
    // Starting from the opposite of the expected answer makes Init write the flag; a default that
    // happened to match would not pass.
    d.isTablet = !c.tablet;
    d.Init(StaticAppInfo("1.0.0", "Pellumo", "com.pellumo.game", c.platform), c.screen ? &*c.screen : nullptr, c.model);
    EXPECT_EQ(d.isTablet, c.tablet) << c.name;
  }
}

TEST_F(ConfigLogTest, ConfigInstanceUsesTheBuildSettingsAndResets) {
  const AppSettings& s = BuiltInSettings();
  AppConfig& config = AppConfig::Instance();
  EXPECT_EQ(&config, &AppConfig::Instance());
  EXPECT_FALSE(config.isTrackingEnabled);

  HeadlessScreen tablet({1536, 2048}, 320);
  config.Init(StaticAppInfo("1.0.0", "Pellumo", "com.pellumo.game"), &tablet);
  EXPECT_TRUE(config.isTrackingEnabled);
  EXPECT_FALSE(config.isAppsFlyerDebug);
  EXPECT_FALSE(config.isQADevice);
  ASSERT_TRUE(config.IsTablet());
  EXPECT_EQ(config.GetMoPubBannerID(), s.productionMopubBanner_Tablet);
  EXPECT_EQ(config.GetMoPubInterstitialID(), s.productionMopubInterstitial_Tablet);
  EXPECT_EQ(config.GetMoPubRewardedVideoID(), s.productionMopubRewardedVideo_Tablet);
  EXPECT_EQ(config.GetSwrveGameId(), s.productionSwrveID_Android);
  EXPECT_EQ(config.GetPackHeaderURL(), s.packHeaderURLProduction_Android);
  // Differs from the package name passed to Init, so this id is not taken from the app info.
  EXPECT_EQ(config.GetAppsFlyerAppId(), "com.kestrova.vexo");

  HeadlessScreen phone({750, 1334}, 326);
  // A second Init on the same instance must work out the size again: 1334 / 326 is about 4.1
  // inches, so the phone ids replace the tablet ones.
  config.Init(StaticAppInfo("1.0.0", "Pellumo", "com.pellumo.game"), &phone);
  EXPECT_EQ(config.GetMoPubBannerID(), s.productionMopubBanner_Phone);
  EXPECT_EQ(config.GetMoPubInterstitialID(), s.productionMopubInterstitial_Phone);
  EXPECT_EQ(config.GetMoPubRewardedVideoID(), s.productionMopubRewardedVideo_Phone);

  config.SetPackHeaderURL("http://127.0.0.1:9999/catalogue.txt");
  EXPECT_EQ(config.GetPackHeaderURL(), "http://127.0.0.1:9999/catalogue.txt");

  // The config reference is not used past this point. Instance() is called afresh and must show
  // the state from before Init, with tracking off and no URL.
  AppConfig::ResetInstance();
  EXPECT_FALSE(AppConfig::Instance().isTrackingEnabled);
  EXPECT_TRUE(AppConfig::Instance().GetPackHeaderURL().empty());
  // Nothing above wrote a line, let alone a key.
  EXPECT_TRUE(sink.Entries().empty());
}
