// The remote game values' hand-off: the delayed service start, the cache, resources that lack
// keys, and the JSON text built from a resource.
#include <gtest/gtest.h>

#include "analytics/SwrveHandler.h"
#include "core/ADV.h"
#include "core/GameSupport.h"
#include "framework/json/Record.h"
#include "platform/devkit/LocalEngagementService.h"
#include "platform/devkit/TestAdNetwork.h"
#include "support/GameHarness.h"

using testsupport::GameHarness;

namespace {

// The ads started: the banner was created (InitAds creates it whatever the configuration).
bool AdsStarted(GameHarness& g) { return g.host->AdNetwork().Requests(platform::AdFormat::Banner) > 0; }
// A banner that was requested may still not be shown, so the tests ask for the two separately:
// turning the banner off hides it without stopping the request.
bool BannerOnScreen(GameHarness& g) { return g.host->AdNetwork().BannerOnScreen(); }

// Redirects the log for its own scope. The sink is built before the constructor registers it and
// unregistered before it is destroyed, so the logger is not left with a dangling pointer. The
// destructor sets null, not an earlier sink, so two captures must not overlap.
struct LogCapture {
  ADVFramework::MemoryLogSink sink{5000};
  LogCapture() { ADVFramework::Logger::SetSink(&sink); }
  ~LogCapture() { ADVFramework::Logger::SetSink(nullptr); }
};

// The argument is the whole AdsConfig resource. The other three carry one key each, so fields such
// as skipCoinValue are missing from what is delivered.
platform::RemoteResources AllFour(std::map<std::string, std::string> ads) {
  return {{"AdsConfig", std::move(ads)},
          {"BoosterConfig", {{"revealLetterCoinValue", "45"}}},
          {"RewardConfig", {{"correctAnswerCoinReward", "25"}}},
          {"GeneralConfig", {{"initialCoinValue", "900"}}}};
}

}  // namespace

// The waits add up to 2.9 s, just before the start, then 3.1 s, just after it, then 4.2 s, when
// the banner has had its answer.
TEST(ConfigHandoff, OfflineFreshInstallKeepsTheDefaultsAndStartsAdsAfterThreeSeconds) {
  GameHarness g;
  g.host->SetInternet(false);
  Main& main = g.main();
  g.host->Engagement()->SetResources(AllFour({{"footerBannerAdsEnabled", "false"}}), 1.0);
  g.host->Wait(2.9);
  EXPECT_FALSE(AdsStarted(g));
  g.host->Wait(0.2);
  EXPECT_TRUE(AdsStarted(g));
  g.host->Wait(1.1);                                                        // the test network's answer
  EXPECT_TRUE(BannerOnScreen(g));                                           // no cache: the defaults
  EXPECT_FALSE(main.gameSupport->swrveHandler->IsOnlineConfigRetrieved());  // offline: not applied
  // Had the resources been applied, the reveal would cost 45 and this count, absent from them,
  // would be 0.
  EXPECT_EQ(main.gameConfig->adsConfig.interstitialAdsCorrectAnswer, 10);
  EXPECT_EQ(main.gameConfig->boosterConfig.revealLetterCoinValue, 30);
}

// The waits reach 3.1 s (cache in force, ads started), 4.2 s (banner answered), 5.3 s (resources
// due at 5 s have arrived) and 36.3 s.
TEST(ConfigHandoff, RemoteValuesAfterTheCacheReplaceItButKeepTheBannerDecision) {
  GameHarness g;
  // A previous run cached a configuration whose banner is off.
  GameConfig cached;
  cached.adsConfig.footerBannerAdsEnabled = false;
  cached.boosterConfig.skipCoinValue = 11;
  ADV::Save().SetData(SwrveHandler::cachedGameConfigKey, cached);
  Main& main = g.main();
  LogCapture log;
  g.host->Engagement()->SetResources(AllFour({{"footerBannerAdsEnabled", "true"}}), 5.0);

  g.host->Wait(3.1);
  EXPECT_TRUE(AdsStarted(g));
  // 11 can only come from the cache stored above, as the resources have no such key and are not
  // due yet.
  EXPECT_EQ(main.gameConfig->boosterConfig.skipCoinValue, 11);
  g.host->Wait(1.1);
  EXPECT_FALSE(BannerOnScreen(g));  // the cached values said no banner

  g.host->Wait(1.1);
  EXPECT_TRUE(main.gameSupport->swrveHandler->IsOnlineConfigRetrieved());
  EXPECT_TRUE(main.gameConfig->adsConfig.footerBannerAdsEnabled);
  EXPECT_EQ(main.gameConfig->boosterConfig.revealLetterCoinValue, 45);
  g.host->Wait(31);                 // past the banner's retry too
  EXPECT_FALSE(BannerOnScreen(g));  // decided at 3 s, kept for the run
  int decisions = 0;
  // rfind with position 0 matches only at the start of the line, and each match adds 1. A second
  // decision when the remote values arrive would make the count 2.
  for (const auto& e : log.sink.Entries()) decisions += e.line.rfind("GameConfig footerBannerAdsEnabled", 0) == 0;
  EXPECT_EQ(decisions, 1);
  auto stored = ADV::Save().GetData<GameConfig>(SwrveHandler::cachedGameConfigKey);
  ASSERT_TRUE(stored);
  // 900 comes from the resources, so the remote values have also overwritten the stored cache for
  // the next run.
  EXPECT_EQ(stored->generalConfig.initialCoinValue, 900);

  // Later updates of the same run change nothing.
  g.host->Engagement()->SetResources(AllFour({{"footerBannerAdsEnabled", "false"}}), 0);
  g.host->Frames(2);
  EXPECT_TRUE(main.gameConfig->adsConfig.footerBannerAdsEnabled);
}

TEST(ConfigHandoff, AResourceWithMissingKeysGivesZeroAndFalseNotTheDefaults) {
  GameHarness g;
  Main& main = g.main();
  g.host->Engagement()->SetResources(AllFour({{"footerBannerAdsEnabled", "false"}}), 0.5);
  g.host->Wait(1);
  ASSERT_TRUE(main.gameSupport->swrveHandler->IsOnlineConfigRetrieved());
  const AdsConfig& ads = main.gameConfig->adsConfig;
  EXPECT_FALSE(ads.footerBannerAdsEnabled);
  EXPECT_FALSE(ads.interstitialAdsEnabled);
  EXPECT_FALSE(ads.watchVideoEnabled);
  // The default is 10, as the offline test shows. An applied resource therefore replaces the whole
  // record and is not merged into it.
  EXPECT_EQ(ads.interstitialAdsCorrectAnswer, 0);
  EXPECT_EQ(ads.watchVideoQuantityInOneDay, 0);
  EXPECT_EQ(main.gameConfig->boosterConfig.skipCoinValue, 0);
  EXPECT_EQ(main.gameConfig->generalConfig.initialCoinValue, 900);
  // Only 2.1 s have passed, so applied remote values start the ads without waiting for the three
  // seconds.
  g.host->Wait(1.1);
  EXPECT_TRUE(AdsStarted(g));
  EXPECT_FALSE(BannerOnScreen(g));  // applied at once: the banner follows it
}

TEST(ConfigHandoff, AMissingResourceLeavesItsRecordEmpty) {
  GameHarness g;
  Main& main = g.main();
  platform::RemoteResources three = AllFour({{"watchVideoReward", "75"}});
  three.erase("BoosterConfig");
  g.host->Engagement()->SetResources(three, 0.2);
  g.host->Wait(0.5);
  ASSERT_TRUE(main.gameSupport->swrveHandler->IsOnlineConfigRetrieved());
  EXPECT_EQ(main.gameConfig->adsConfig.watchVideoReward, 75);
  EXPECT_EQ(main.gameConfig->boosterConfig.skipCoinValue, 0);
}

TEST(ConfigHandoff, JsonFromADictionaryIsEscapedAndOrdinaryValuesAreUnchanged) {
  const std::map<std::string, std::string> ordinary{{"footerBannerAdsEnabled", "true"}, {"watchVideoReward", "75"}};
  // Keys come out in the map's sorted order, and booleans and numbers stay quoted strings.
  EXPECT_EQ(SwrveHandler::CreateJsonFromDictionary(&ordinary),
            R"({"footerBannerAdsEnabled":"true","watchVideoReward":"75"})");
  // Null and an empty map both give empty text, not "{}".
  EXPECT_EQ(SwrveHandler::CreateJsonFromDictionary(nullptr), "");
  const std::map<std::string, std::string> empty;
  EXPECT_EQ(SwrveHandler::CreateJsonFromDictionary(&empty), "");

  // A quote, a backslash and a newline would each break the JSON string if written raw. Reading
  // the text back checks the meaning, not one spelling of the escapes.
  const std::map<std::string, std::string> tricky{{"shareLink", "http://x/\"q\"\\path\n"}, {"initialCoinValue", "5"}};
  const std::string text = SwrveHandler::CreateJsonFromDictionary(&tricky);
  auto general = ADVFramework::Json::FromJson<GeneralConfig>(text);
  ASSERT_TRUE(general) << text;
  EXPECT_EQ(general->shareLink, "http://x/\"q\"\\path\n");
  EXPECT_EQ(general->initialCoinValue, 5);
}
