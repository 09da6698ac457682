#pragma once
// The ads manager: one small interface over the ad mediation service (banner, interstitial,
// rewarded video) and the offerwall service. It keeps one availability flag per ad kind, turns
// the services' events into a few callbacks, asks for a new interstitial or rewarded video as
// soon as one has been used, and says whether an ad is on screen. Process-wide; its one game
// user is the ad policy (AdsHandler). Only the offerwall's show checks availability: the
// policy checks before it calls the others.
//
// The services come from the installed platform (GamePlatform::adMediation, ::offerwall); when
// one is missing, its kinds never load and its operations do nothing.
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class IAdMediationSdk;
class IOfferwallSdk;
}  // namespace platform

namespace ADVFramework {
class Node;
}

namespace ADVFramework::Advertising {

enum class AdsType : int { Banner = 0, Interstitial = 1, RewardedVideo = 2, Offerwall = 3 };
std::string_view AdsTypeName(AdsType type);  // "Banner", "Interstitial", ...

struct AdsObject {
  std::string id;          // the ad unit id, or the offerwall's app key
  bool available = false;  // an ad of this kind is loaded and can be shown
  AdsObject() = default;
  explicit AdsObject(std::string inId) : id(std::move(inId)) {}
};

using OnAdsComplete = std::function<void(bool loaded, AdsType type)>;
using OnInterstitialDismissed = std::function<void(const std::string& adUnitId)>;
using OnRewardedVideoReceivedReward = std::function<void(const std::string& currencyType, float amount)>;
using OnRewardedVideoClosed = std::function<void(const std::string& adUnitId)>;
using OnRewardedVideoFailedToPlay = std::function<void(const std::string& errorMsg)>;
using OnOfferwallReceivedReward = std::function<void(int amount)>;

class AdsManager {
 public:
  // Created on first use; ResetInstance drops it (with its subscriptions), so the next run
  // starts from nothing.
  static AdsManager& Instance();
  static void ResetInstance();
  ~AdsManager();

  // An interstitial, rewarded video or offerwall is on screen or being opened.
  bool showingAds = false;
  AdsObject banner;
  AdsObject interstitial;
  AdsObject rewardedVideo;
  AdsObject offerwall;

  // Takes the unit ids and the offerwall key from the build settings, subscribes to both
  // services and starts the offerwall; its event relay goes under `parentTransform`.
  void Init(Node& parentTransform, OnAdsComplete inOnAdsComplete);
  // Prepares the enabled kinds, creates the banner (whatever withBanner says), starts the
  // rewarded service and asks for an interstitial and a rewarded video.
  void InitAds(bool withBanner, bool withInterstitial, bool withRewardedVideo);
  // Asks for an interstitial or a rewarded video when none of that kind is loaded.
  void LoadAds(AdsType type);
  void OnPause(bool isPause);
  // Shows or hides the banner, once it has loaded; before that nothing (and nothing kept).
  void SetBannerVisibility(bool val);
  void ShowInterstitialAd(OnInterstitialDismissed cb);
  void ShowRewardedVideo(OnRewardedVideoReceivedReward onReward, OnRewardedVideoClosed onClosed,
                         OnRewardedVideoFailedToPlay onFailed);
  void ShowOfferwall(const std::string& placement, OnOfferwallReceivedReward cb);
  void RequestOfferwallCredit();

  bool Initialized() const { return initialized; }

 private:
  void Subscribe();
  void OnInterstitialFailed();
  void OnInterstitialDismissedEvent(const std::string& adUnitId);
  void OnRewardedFailedToPlay(const std::string& error);
  void OnRewardedClosed(const std::string& adUnitId);
  void Complete(bool loaded, AdsType type);

  OnAdsComplete onAdsComplete;
  OnInterstitialDismissed onInterstitialDismissed;
  OnRewardedVideoReceivedReward onRewardedVideoReceivedReward;
  OnRewardedVideoClosed onRewardedVideoClosed;
  OnRewardedVideoFailedToPlay onRewardedVideoFailedToPlay;
  OnOfferwallReceivedReward onOfferwallReceivedReward;
  bool initialized = false;

  platform::IAdMediationSdk* mediation_ = nullptr;
  platform::IOfferwallSdk* offerwallSdk_ = nullptr;
  Node* relay_ = nullptr;
};

}  // namespace ADVFramework::Advertising
