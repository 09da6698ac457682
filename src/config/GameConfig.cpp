/*
 * Gives a fresh GameConfig its starting values and the way to replace them. The constructor fills
 * the four records from their GetDefault, and InitFromCachedData later overwrites them whole.
 */
#include "config/GameConfig.h"

#include "config/AppConfig.h"

AdsConfig AdsConfig::GetDefault() {
  AdsConfig c;
  c.footerBannerAdsEnabled = true;
  c.interstitialAdsEnabled = true;
  c.watchVideoEnabled = true;
  c.fakeFooterBannerAdsEnabled = false;
  c.watchVideoDurationDelay = 7200;
  c.watchVideoQuantityInOneDay = 4;
  c.watchVideoReward = 50;
  c.questionLimitForVideoReward = 20;
  c.interstitialAdsCorrectAnswer = 10;
  return c;
}

BoosterConfig BoosterConfig::GetDefault() {
  BoosterConfig c;
  c.skipCoinValue = 20;
  c.instantResolveCoinValue = 100;
  c.revealLetterCoinValue = 30;
  return c;
}

RewardConfig RewardConfig::GetDefault() {
  RewardConfig c;
  c.correctAnswerCoinReward = 20;
  c.facebookConnectCoinReward = 100;
  c.freebiesCoinReward = 500;
  c.giftCoinLimit = DEFAULT_GIFT_COIN_LIMIT;
  return c;
}

GeneralConfig GeneralConfig::GetDefault() {
  const ADVFramework::Config::AppSettings& s = ADVFramework::Config::BuiltInSettings();
  GeneralConfig c;
  c.initialCoinValue = 600;
  // Plain joining: the site setting must not end in "/", or the link gets "//s/". With the setting
  // missing, the link is just "/s/?id=".
  c.shareLink = s.generalShareSite + "/s/?id=";
  c.packShareLink = s.packShareLink;
  c.fbLikeLink = s.fbLikeLink;
  c.trackLink = s.trackHost + "/vexo/game.php?r=api/track";
  c.shouldCheckUpdate = false;
  return c;
}

GameConfig::GameConfig()
    : adsConfig(AdsConfig::GetDefault()),
      boosterConfig(BoosterConfig::GetDefault()),
      rewardConfig(RewardConfig::GetDefault()),
      generalConfig(GeneralConfig::GetDefault()) {}

// There is no merging by field: a 0 in `other` replaces the default too, so a skipCoinValue of 20
// becomes 0. A giftCoinLimit of 0 is harmless, since GiftCoinLimit() reads it as 1000.
void GameConfig::InitFromCachedData(const GameConfig& other) {
  adsConfig = other.adsConfig;
  boosterConfig = other.boosterConfig;
  rewardConfig = other.rewardConfig;
  generalConfig = other.generalConfig;
}
