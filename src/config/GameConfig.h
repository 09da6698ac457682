#pragma once
// The game's tunable numbers and links. The records start empty (0, false, "") so that one
// read from a remote resource that leaves keys out has those at zero; GetDefault gives the
// values the game ships with. GameConfig as a whole caches as JSON.
#include <string>

#include "framework/json/Fields.h"

struct AdsConfig {
  bool footerBannerAdsEnabled = false;
  bool interstitialAdsEnabled = false;
  bool watchVideoEnabled = false;
  bool fakeFooterBannerAdsEnabled = false;
  int watchVideoDurationDelay = 0;  // seconds between two rewarded videos
  int watchVideoQuantityInOneDay = 0;
  int watchVideoReward = 0;
  int questionLimitForVideoReward = 0;
  int interstitialAdsCorrectAnswer = 0;  // correct answers between two interstitials

  static AdsConfig GetDefault();
  ADV_FIELDS(AdsConfig, footerBannerAdsEnabled, interstitialAdsEnabled, watchVideoEnabled, fakeFooterBannerAdsEnabled,
             watchVideoDurationDelay, watchVideoQuantityInOneDay, watchVideoReward, questionLimitForVideoReward,
             interstitialAdsCorrectAnswer)
};

struct BoosterConfig {
  int skipCoinValue = 0;
  int instantResolveCoinValue = 0;
  int revealLetterCoinValue = 0;

  static BoosterConfig GetDefault();
  ADV_FIELDS(BoosterConfig, skipCoinValue, instantResolveCoinValue, revealLetterCoinValue)
};

struct RewardConfig {
  static constexpr int DEFAULT_GIFT_COIN_LIMIT = 1000;

  int correctAnswerCoinReward = 0;
  int facebookConnectCoinReward = 0;
  int freebiesCoinReward = 0;
  // The most coins one gift (a push's "gift") pays. 0 or less, as a remote record that leaves
  // the key out reads, means the default.
  int giftCoinLimit = 0;

  int GiftCoinLimit() const { return giftCoinLimit > 0 ? giftCoinLimit : DEFAULT_GIFT_COIN_LIMIT; }
  static RewardConfig GetDefault();
  ADV_FIELDS(RewardConfig, correctAnswerCoinReward, facebookConnectCoinReward, freebiesCoinReward, giftCoinLimit)
};

struct GeneralConfig {
  int initialCoinValue = 0;
  std::string shareLink;
  std::string packShareLink;
  std::string fbLikeLink;
  std::string trackLink;
  bool shouldCheckUpdate = false;

  // The links come from the build's settings, so this works before AppConfig is initialised.
  static GeneralConfig GetDefault();
  ADV_FIELDS(GeneralConfig, initialCoinValue, shareLink, packShareLink, fbLikeLink, trackLink, shouldCheckUpdate)
};

struct GameConfig {
  AdsConfig adsConfig;
  BoosterConfig boosterConfig;
  RewardConfig rewardConfig;
  GeneralConfig generalConfig;

  GameConfig();
  // Takes every sub-record of a cached or downloaded configuration.
  void InitFromCachedData(const GameConfig& other);

  ADV_FIELDS(GameConfig, adsConfig, boosterConfig, rewardConfig, generalConfig)
};
