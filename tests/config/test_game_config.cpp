/*
 * Checks where the game's tuning values come from: a freshly built GameConfig carries the shipped
 * numbers and links, while a sub-record built by itself or read from JSON starts from zeros and
 * empty strings. The tests then send a changed config through JSON text and back, read numbers and
 * flags written as strings, and copy one config over another. Whole records are compared by their
 * serialized text, so one assertion covers each field that ToJson writes.
 */
#include <gtest/gtest.h>

#include "config/AppConfig.h"
#include "config/GameConfig.h"
#include "framework/json/Record.h"

using namespace ADVFramework;

TEST(GameConfig, DefaultsAreTheShippedValuesWithoutAppConfigInit) {
  // The AppConfig instance is shared by the tests in a process, so it is reset first; otherwise
  // settings left by an earlier test could feed the defaults.
  Config::AppConfig::ResetInstance();
  GameConfig c;
  EXPECT_TRUE(c.adsConfig.footerBannerAdsEnabled);
  EXPECT_TRUE(c.adsConfig.interstitialAdsEnabled);
  EXPECT_TRUE(c.adsConfig.watchVideoEnabled);
  EXPECT_FALSE(c.adsConfig.fakeFooterBannerAdsEnabled);
  EXPECT_EQ(c.adsConfig.watchVideoDurationDelay, 7200);
  EXPECT_EQ(c.adsConfig.watchVideoQuantityInOneDay, 4);
  EXPECT_EQ(c.adsConfig.watchVideoReward, 50);
  EXPECT_EQ(c.adsConfig.questionLimitForVideoReward, 20);
  EXPECT_EQ(c.adsConfig.interstitialAdsCorrectAnswer, 10);
  EXPECT_EQ(c.boosterConfig.skipCoinValue, 20);
  EXPECT_EQ(c.boosterConfig.instantResolveCoinValue, 100);
  EXPECT_EQ(c.boosterConfig.revealLetterCoinValue, 30);
  EXPECT_EQ(c.rewardConfig.correctAnswerCoinReward, 20);
  EXPECT_EQ(c.rewardConfig.facebookConnectCoinReward, 100);
  EXPECT_EQ(c.rewardConfig.freebiesCoinReward, 500);
  EXPECT_EQ(c.generalConfig.initialCoinValue, 600);
  EXPECT_FALSE(c.generalConfig.shouldCheckUpdate);
  // The links are built from the build's settings, which are read without AppConfig::Init.
  const Config::AppSettings& s = Config::BuiltInSettings();
  // With an empty site both sides of the next comparison could be just "/s/?id=" and still match,
  // so the test stops here instead.
  ASSERT_FALSE(s.generalShareSite.empty());
  EXPECT_EQ(c.generalConfig.shareLink, s.generalShareSite + "/s/?id=");
  EXPECT_EQ(c.generalConfig.trackLink, s.trackHost + "/vexo/game.php?r=api/track");
  EXPECT_EQ(c.generalConfig.packShareLink, s.packShareLink);
  EXPECT_EQ(c.generalConfig.fbLikeLink, s.fbLikeLink);
  EXPECT_FALSE(c.generalConfig.packShareLink.empty());
  EXPECT_FALSE(c.generalConfig.fbLikeLink.empty());
}

TEST(GameConfig, RecordsReadWithMissingKeysHaveZerosNotDefaults) {
  auto ads = Json::FromJson<AdsConfig>(R"({"watchVideoReward":75})");
  // The result is dereferenced below, so a failed parse has to end the test at this point.
  ASSERT_TRUE(ads);
  EXPECT_EQ(ads->watchVideoReward, 75);
  EXPECT_FALSE(ads->footerBannerAdsEnabled);
  // A default-built GameConfig has 7200 here; the 0 shows that a key absent from the text does not
  // fall back to the shipped value.
  EXPECT_EQ(ads->watchVideoDurationDelay, 0);
  EXPECT_EQ(ads->interstitialAdsCorrectAnswer, 0);

  auto booster = Json::FromJson<BoosterConfig>("{}");
  ASSERT_TRUE(booster);
  EXPECT_EQ(Json::ToJson(*booster), Json::ToJson(BoosterConfig{}));
  EXPECT_EQ(booster->skipCoinValue, 0);

  auto reward = Json::FromJson<RewardConfig>("{}");
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->freebiesCoinReward, 0);

  auto general = Json::FromJson<GeneralConfig>(R"({"initialCoinValue":10})");
  ASSERT_TRUE(general);
  EXPECT_EQ(general->initialCoinValue, 10);
  EXPECT_EQ(general->shareLink, "");
  EXPECT_EQ(general->trackLink, "");
}

TEST(GameConfig, RoundTripsThroughJson) {
  GameConfig c;
  // Each value set here differs from its default (true, 50, 20, 500, the built link, false), so a
  // field dropped on the way cannot pass by being refilled.
  c.adsConfig.watchVideoEnabled = false;
  c.adsConfig.watchVideoReward = 77;
  c.boosterConfig.skipCoinValue = 5;
  c.rewardConfig.freebiesCoinReward = 9;
  c.generalConfig.shareLink = "https://other.example.invalid/s/?id=";
  c.generalConfig.shouldCheckUpdate = true;
  const std::string text = Json::ToJson(c);
  auto back = Json::FromJson<GameConfig>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(Json::ToJson(*back), text);
  EXPECT_FALSE(back->adsConfig.watchVideoEnabled);
  EXPECT_EQ(back->generalConfig.shareLink, "https://other.example.invalid/s/?id=");
  // The sub-records are nested objects under their own names, not flattened into the outer one.
  EXPECT_NE(text.find("\"adsConfig\":{"), std::string::npos);
}

TEST(GameConfig, TextValuesConvertToNumbersAndFlags) {
  auto c = Json::FromJson<GameConfig>(
      R"({"adsConfig":{"watchVideoReward":"75","watchVideoEnabled":"false","fakeFooterBannerAdsEnabled":"true"},)"
      R"("boosterConfig":{"skipCoinValue":" 15 "},"generalConfig":{"shouldCheckUpdate":"TRUE"}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->adsConfig.watchVideoReward, 75);
  // The text "false" must read as false, not as true merely for being non-empty.
  EXPECT_FALSE(c->adsConfig.watchVideoEnabled);
  EXPECT_TRUE(c->adsConfig.fakeFooterBannerAdsEnabled);
  // Spaces around the digits are ignored: " 15 " gives 15. Likewise "TRUE" below shows that the
  // case of a flag does not matter.
  EXPECT_EQ(c->boosterConfig.skipCoinValue, 15);
  EXPECT_TRUE(c->generalConfig.shouldCheckUpdate);
}

TEST(GameConfig, InitFromCachedDataTakesEverySubRecord) {
  GameConfig cached;
  // All four sub-records are made to differ from what c starts with: ads and general become zeros
  // and empty strings, revealLetterCoinValue goes from 30 to 1 and correctAnswerCoinReward from 20
  // to 2. If InitFromCachedData skipped one, the texts would differ.
  cached.adsConfig = AdsConfig{};
  cached.boosterConfig.revealLetterCoinValue = 1;
  cached.rewardConfig.correctAnswerCoinReward = 2;
  cached.generalConfig = GeneralConfig{};
  GameConfig c;
  c.InitFromCachedData(cached);
  EXPECT_EQ(Json::ToJson(c), Json::ToJson(cached));
}
