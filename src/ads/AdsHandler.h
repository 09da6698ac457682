#pragma once
// The game's ad policy over the ads manager: it starts the kinds the configuration enables
// (once, when the remote values arrived or the wait ran out), asks again every minute for the
// enabled kinds that are not loaded, decides whether an interstitial may show, runs rewarded
// videos for the screens that pay for them, opens the offerwall, sets the banner's visibility
// and passes pause and resume on.
#include <functional>
#include <string>

#include "ads/AdsManager.h"
#include "ads/BannerControl.h"

class SystemHost;
class GameSupport;
namespace ADVFramework {
class Node;
}
class UserData;
struct GameConfig;

class AdsHandler : public BannerControl {
 public:
  using AdsType = ADVFramework::Advertising::AdsType;

  void Init(SystemHost& host);
  // Starts the ad kinds with the configuration in force now; the service container calls it
  // once a run, after the configuration is settled.
  void InitAds();
  // The periodic reload; called every frame.
  void Update(float dtSec);
  // Called on every pause and resume, before anything else.
  void OnPause(bool isPause);
  // An ad is on screen: leaving the app for it is not a suspension.
  bool IsShowingAds() const;
  // The availability of a banner, interstitial or rewarded video; false for other kinds.
  bool IsAdsAvailable(AdsType type) const;
  void SetBannerVisibility(bool val) override;
  // Shows a loaded interstitial when interstitials are enabled; false when it did not.
  // `onClosed` runs when the player closes it.
  bool ShowInterstitial(std::function<void()> onClosed);
  // Plays a loaded rewarded video; with none loaded nothing happens and no callback runs
  // (callers test availability first). A completed video runs onReward, then onClosed.
  void ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onClosed,
                         std::function<void()> onFailed);
  void ShowOfferwall();
  void RequestOfferwallCredit();

  // Free coins for a rewarded video, asked before it is offered: why it cannot be watched
  // now (the first that applies, in this order), or None when it can.
  enum class FreeCoinsRefusal {
    None,
    VideosOff,      // the configuration has no rewarded videos
    Playing,        // an ad is on screen already
    TooFewAnswers,  // fewer right answers than the videos need
    DailyLimit,     // today's free-coins videos are used up
    CoolingDown,    // the delay since the last one is running
    Offline,
    NoVideo,  // none loaded yet
  };
  enum class VideoEnd { Rewarded, Closed, Failed };
  FreeCoinsRefusal FreeCoinsVideoRefusal() const;
  // Plays the free-coins video when FreeCoinsVideoRefusal() is None, else does nothing and
  // answers false. Watched to its end, it pays the configured reward (the coins fly from
  // `coinStart`), counts toward the day's videos, starts the delay, saves and raises
  // OnFreeCoinsVideoUpdated; `done` then runs once with how it ended. `placement` names the
  // screen in the tracked event.
  bool WatchFreeCoinsVideo(ADVFramework::Node* coinStart, const std::string& placement,
                           const std::function<void(VideoEnd)>& done);

 private:
  void OnAdsComplete(bool loaded, AdsType adsType);
  void OnInterstitialDismissed(const std::string& adUnitId);
  void OnRewardedVideoReceivedReward(const std::string& currencyType, float amount);
  void OnRewardedVideoClosed(const std::string& adUnitId);
  void OnRewardedVideoFailedToPlay(const std::string& errorMsg);
  void OnOfferwallReceivedReward(int val);

  std::function<void()> onInterstitialClosed;
  std::function<void()> onRewardedVideoReceivedReward;
  std::function<void()> onRewardedVideoClosed;
  std::function<void()> onRewardedVideoFailedToPlay;
  SystemHost* main = nullptr;
  UserData* userData = nullptr;
  GameConfig* gameConfig = nullptr;
  bool withInterstitial = false;
  bool withRewardedVideo = false;
  float dtBuff = 0;
  float requestTimeLimit = 60;
  bool playingFreeCoins = false;
};
