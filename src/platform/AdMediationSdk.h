#pragma once
// The ad mediation service: bottom banner, interstitial and rewarded video, each addressed by
// its ad unit id. The ads manager asks it to load and show, and keeps its own availability
// flags from the events below. Events run on the main thread, only inside Poll().
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class AdFormat { Banner, Interstitial, RewardedVideo };

enum class BannerPosition { BottomCenter, TopCenter };

// Targeting sent with a load request; the game sends none.
struct AdRequestOptions {
  std::string keywords;
  std::string customerId;  // rewarded videos only: who is paid by server-side rewards
};

// One member per event; unset members are not called. Every event names its ad unit.
struct AdMediationEvents {
  std::function<void(const std::string& adUnitId, float heightPx)> bannerLoaded;
  std::function<void(const std::string& adUnitId, const std::string& error)> bannerFailed;
  std::function<void(const std::string& adUnitId)> bannerClicked;
  std::function<void(const std::string& adUnitId)> bannerExpanded;
  std::function<void(const std::string& adUnitId)> bannerCollapsed;

  std::function<void(const std::string& adUnitId)> interstitialLoaded;
  std::function<void(const std::string& adUnitId, const std::string& error)> interstitialFailed;
  std::function<void(const std::string& adUnitId)> interstitialDismissed;
  std::function<void(const std::string& adUnitId)> interstitialExpired;
  std::function<void(const std::string& adUnitId)> interstitialShown;
  std::function<void(const std::string& adUnitId)> interstitialClicked;

  std::function<void(const std::string& adUnitId)> rewardedLoaded;
  std::function<void(const std::string& adUnitId, const std::string& error)> rewardedFailed;
  std::function<void(const std::string& adUnitId)> rewardedExpired;
  std::function<void(const std::string& adUnitId)> rewardedShown;
  std::function<void(const std::string& adUnitId)> rewardedClicked;
  std::function<void(const std::string& adUnitId, const std::string& error)> rewardedFailedToPlay;
  std::function<void(const std::string& adUnitId, const std::string& currencyType, float amount)>
      rewardedReceivedReward;
  std::function<void(const std::string& adUnitId)> rewardedClosed;
  std::function<void(const std::string& adUnitId)> rewardedLeavingApplication;
};

class IAdMediationSdk {
 public:
  virtual ~IAdMediationSdk() = default;
  // Replaces the event receivers.
  virtual void SetEventListener(AdMediationEvents events) = 0;
  // Readies the ad networks that serve this format for these units; before any load of it.
  virtual void PrepareNetworks(AdFormat format, const std::vector<std::string>& adUnitIds) = 0;
  // Creates the banner of the unit and starts loading it; bannerLoaded/bannerFailed follow.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  // Shows or hides a created banner; nothing for an unknown unit.
  virtual void SetBannerVisible(const std::string& adUnitId, bool visible) = 0;
  virtual void RequestInterstitial(const std::string& adUnitId, const AdRequestOptions& options) = 0;
  // Shows the loaded interstitial; interstitialShown, then interstitialDismissed (or Failed).
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
  // Starts the rewarded-video service; once, before the first rewarded request.
  virtual void InitializeRewardedVideo() = 0;
  virtual void RequestRewardedVideo(const std::string& adUnitId, const AdRequestOptions& options) = 0;
  // Plays the loaded video; a completed one gives rewardedReceivedReward then rewardedClosed.
  virtual void ShowRewardedVideo(const std::string& adUnitId) = 0;
  // Runs the events that arrived since the last call; the frame loop calls it once a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
