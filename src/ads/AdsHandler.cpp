/*
 * Decides when ads may load and play, and turns what AdsManager reports into callbacks for the
 * screens and, for free-coins videos, into coins. Init has to come first, since it stores the
 * host, player and configuration pointers the other methods use; InitAds then settles which kinds
 * Update keeps asking for. A show call stores the screen's callbacks here and gives the manager
 * small lambdas that lead back to the private handlers, which run the stored ones.
 * WatchFreeCoinsVideo builds on ShowRewardedVideo and shares playingFreeCoins with
 * FreeCoinsVideoRefusal, so a second video is refused while the first is running.
 */
#include "ads/AdsHandler.h"

#include <memory>

#include "analytics/EventTracker.h"
#include "analytics/TrackingData.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/SystemHost.h"
#include "data/UserData.h"

using ADVFramework::Advertising::AdsManager;

namespace {

// Unit ids stay out of the log: the last four characters tell units apart well enough.
std::string Redacted(const std::string& id) {
  // An id of four characters or fewer is masked whole, because its last four would be all of it:
  // "abc" becomes "***", while "abcdefgh" becomes "****efgh".
  if (id.size() <= 4) return std::string(id.size(), '*');
  return "****" + id.substr(id.size() - 4);
}

}  // namespace

void AdsHandler::Init(SystemHost& host) {
  ADV::Log(ADVLogType::GameDebug, "Initializing adshandler");
  main = &host;
  userData = &host.Player();
  gameConfig = host.Settings();
  dtBuff = 0;
  requestTimeLimit = 60;
  // The manager keeps this lambda, which holds a bare `this`, so the handler has to live as long
  // as the manager may report a load.
  AdsManager::Instance().Init(host.HostNode(), [this](bool loaded, AdsType type) { OnAdsComplete(loaded, type); });
}

void AdsHandler::InitAds() {
  const AdsConfig& ads = gameConfig->adsConfig;
  const bool withBanner = ads.footerBannerAdsEnabled;
  // These two are copies taken once: a later configuration change does not alter what Update
  // reloads, while ShowInterstitial and the free-coins check read the configuration on every call.
  withInterstitial = ads.interstitialAdsEnabled;
  withRewardedVideo = ads.watchVideoEnabled;
  AdsManager::Instance().InitAds(withBanner, withInterstitial, withRewardedVideo);
}

void AdsHandler::Update(float dtSec) {
  dtBuff += dtSec;
  if (dtBuff < requestTimeLimit) return;
  if (withInterstitial) AdsManager::Instance().LoadAds(AdsType::Interstitial);
  if (withRewardedVideo) AdsManager::Instance().LoadAds(AdsType::RewardedVideo);
  // The timer restarts from zero and drops any excess, so two reloads are at least
  // requestTimeLimit seconds apart: frames that add up to 60.4 start the next wait at 0, not at
  // 0.4.
  dtBuff = 0;
}

void AdsHandler::OnPause(bool isPause) { AdsManager::Instance().OnPause(isPause); }

bool AdsHandler::IsShowingAds() const { return AdsManager::Instance().showingAds; }

bool AdsHandler::IsAdsAvailable(AdsType type) const {
  const AdsManager& ads = AdsManager::Instance();
  switch (type) {
    case AdsType::Banner:
      return ads.banner.available;
    case AdsType::Interstitial:
      return ads.interstitial.available;
    case AdsType::RewardedVideo:
      return ads.rewardedVideo.available;
    // The offerwall ends up here too; AdsManager tests its availability itself in ShowOfferwall.
    default:
      return false;
  }
}

void AdsHandler::SetBannerVisibility(bool val) { AdsManager::Instance().SetBannerVisibility(val); }

bool AdsHandler::ShowInterstitial(std::function<void()> onClosed) {
  if (!gameConfig->adsConfig.interstitialAdsEnabled) return false;
  // Stored before the availability test, so a call that finds no ad still replaces the earlier
  // callback; with interstitials switched off, the earlier one stays.
  onInterstitialClosed = std::move(onClosed);
  const bool available = IsAdsAvailable(AdsType::Interstitial);
  ADV::Log(ADVLogType::GameAds, "Show Interstitial adsExist {0}", available ? "True" : "False");
  if (!available) return false;
  AdsManager::Instance().ShowInterstitialAd([this](const std::string& id) { OnInterstitialDismissed(id); });
  return true;
}

void AdsHandler::ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onClosed,
                                   std::function<void()> onFailed) {
  onRewardedVideoReceivedReward = std::move(onReward);
  onRewardedVideoClosed = std::move(onClosed);
  onRewardedVideoFailedToPlay = std::move(onFailed);
  if (!IsAdsAvailable(AdsType::RewardedVideo)) return;
  AdsManager::Instance().ShowRewardedVideo(
      [this](const std::string& currency, float amount) { OnRewardedVideoReceivedReward(currency, amount); },
      [this](const std::string& id) { OnRewardedVideoClosed(id); },
      [this](const std::string& error) { OnRewardedVideoFailedToPlay(error); });
}

void AdsHandler::ShowOfferwall() {
  AdsManager::Instance().ShowOfferwall("DefaultOfferWall", [this](int val) { OnOfferwallReceivedReward(val); });
}

void AdsHandler::RequestOfferwallCredit() { AdsManager::Instance().RequestOfferwallCredit(); }

void AdsHandler::OnAdsComplete(bool loaded, AdsType adsType) {
  // Only a rewarded video that has just loaded can enable a video button, so failures and the
  // other kinds raise no event.
  if (adsType != AdsType::RewardedVideo || !loaded) return;
  // The screens look at their video buttons again.
  GameEvents::OnFreeCoinsVideoUpdated();
  GameEvents::OnBoosterVideoUpdated();
}

void AdsHandler::OnInterstitialDismissed(const std::string& adUnitId) {
  if (auto callback = onInterstitialClosed) callback();  // a copy: it may start the next ad
  ADV::Log(ADVLogType::GameAds, "OnInterstitialDismissed with {0}", Redacted(adUnitId));
}

void AdsHandler::OnRewardedVideoReceivedReward(const std::string&, float) {
  if (auto callback = onRewardedVideoReceivedReward) callback();
  ADV::Log(ADVLogType::GameAds, "OnRewardedVideoReceivedReward");
}

void AdsHandler::OnRewardedVideoClosed(const std::string&) {
  if (auto callback = onRewardedVideoClosed) callback();
  ADV::Log(ADVLogType::GameAds, "OnRewardedVideoClosed");
}

void AdsHandler::OnRewardedVideoFailedToPlay(const std::string&) {
  if (auto callback = onRewardedVideoFailedToPlay) callback();
  ADV::Log(ADVLogType::GameAds, "OnRewardedVideoFailedToPlay");
  // Asks for a replacement at once instead of leaving it to the next periodic reload.
  AdsManager::Instance().LoadAds(AdsType::RewardedVideo);
}

// Credits are reported and change no player data.
void AdsHandler::OnOfferwallReceivedReward(int val) {}

AdsHandler::FreeCoinsRefusal AdsHandler::FreeCoinsVideoRefusal() const {
  const AdsConfig& ads = gameConfig->adsConfig;
  if (!ads.watchVideoEnabled) return FreeCoinsRefusal::VideosOff;
  if (playingFreeCoins || IsShowingAds()) return FreeCoinsRefusal::Playing;
  if (!userData->isQuestionForVideoAchieved) return FreeCoinsRefusal::TooFewAnswers;
  // The limit counts videos already paid for: with 5 allowed a day, a count of 4 passes and a
  // count of 5 is refused.
  if (userData->freeCoinUsedPerDay >= ads.watchVideoQuantityInOneDay) return FreeCoinsRefusal::DailyLimit;
  if (userData->currentDelayRewardedVideo > 0) return FreeCoinsRefusal::CoolingDown;
  if (!main->InternetAvailable()) return FreeCoinsRefusal::Offline;
  if (!IsAdsAvailable(AdsType::RewardedVideo)) return FreeCoinsRefusal::NoVideo;
  return FreeCoinsRefusal::None;
}

bool AdsHandler::WatchFreeCoinsVideo(ADVFramework::Node* coinStart, const std::string& placement,
                                     const std::function<void(VideoEnd)>& done) {
  // This check also guarantees a loaded video, without which ShowRewardedVideo would return with
  // no callback and playingFreeCoins would stay set.
  if (FreeCoinsVideoRefusal() != FreeCoinsRefusal::None) return false;
  playingFreeCoins = true;
  main->Tracker()->TrackEvent("Video.watch", {{"placement", placement}});
  // The reward and the close both come for a watched video: `done` runs once, at the close.
  auto rewarded = std::make_shared<bool>(false);
  // Holds its own copy of `done`, because it runs from the ad callbacks, after this method has
  // returned.
  auto finish = [this, done](VideoEnd end) {
    playingFreeCoins = false;
    GameEvents::OnFreeCoinsVideoUpdated();
    if (done) done(end);
  };
  ShowRewardedVideo(
      [this, rewarded, coinStart] {
        *rewarded = true;
        const AdsConfig& ads = gameConfig->adsConfig;
        main->Tracker()->Data().AddCoinFromVideo(ads.watchVideoReward);
        userData->FinishWatchVideoRewardedVideo(ads);
        // Comes last because it saves: the tracked coins and the day's video count are already
        // updated by then. The caller keeps the `coinStart` node alive until the reward arrives.
        main->AddCoin(ads.watchVideoReward, coinStart);  // saves the game
      },
      [rewarded, finish] { finish(*rewarded ? VideoEnd::Rewarded : VideoEnd::Closed); },
      [finish] { finish(VideoEnd::Failed); });
  return true;
}
