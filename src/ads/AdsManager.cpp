/*
 * Stands between the game and two platform services, ad mediation and the offerwall, and keeps a
 * unit id and an availability flag for each ad kind. Init must run before InitAds, since it fills
 * in the ids, picks up the services and subscribes to their events. Requests then go out through
 * the load and show methods, and the answers return as events that update the flags and run the
 * callback stored by the latest show call. The availability flag steers loading: a kind is
 * requested through LoadAds only while it has nothing ready. Either service may be absent, in
 * which case its pointer is null and calls to it are skipped.
 */
#include "ads/AdsManager.h"

#include <charconv>
#include <map>
#include <memory>

#include "config/AppConfig.h"
#include "core/GamePlatform.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "platform/AdMediationSdk.h"
#include "platform/OfferwallSdk.h"

namespace ADVFramework::Advertising {

namespace {

// Holding the instance in a function-local static creates the holder on first use. ResetInstance
// empties it and the next Instance() call builds a new manager, so a reference kept from before a
// reset must not be used after it.
std::unique_ptr<AdsManager>& TheInstance() {
  static std::unique_ptr<AdsManager> instance;
  return instance;
}

// The offerwall service's event relay: it hands the service's events to the game, on the main
// thread, once a frame.
class OfferwallEventRelay : public Behaviour {
 public:
  explicit OfferwallEventRelay(platform::IOfferwallSdk* sdk) : sdk_(sdk) {}

 protected:
  void Update(float) override {
    if (sdk_) sdk_->Poll();
  }

 private:
  platform::IOfferwallSdk* sdk_;
};

// The value under `key` as an integer; 0 when it is missing or not a whole number.
int IntegerAt(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return 0;
  int value = 0;
  const std::string& text = it->second;
  // The whole text has to be consumed: "25" gives 25, but "25.5" stops at the point and gives 0,
  // as do an empty text, a leading plus sign and a number too large for int.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::string_view AdsTypeName(AdsType type) {
  switch (type) {
    case AdsType::Banner:
      return "Banner";
    case AdsType::Interstitial:
      return "Interstitial";
    case AdsType::RewardedVideo:
      return "RewardedVideo";
    case AdsType::Offerwall:
      return "Offerwall";
  }
  // Reached only by a value outside the four kinds. With no default in the switch, compilers that
  // check enum switches can warn when a new kind has no name.
  return "";
}

AdsManager& AdsManager::Instance() {
  auto& instance = TheInstance();
  if (!instance) instance = std::make_unique<AdsManager>();
  return *instance;
}

void AdsManager::ResetInstance() { TheInstance().reset(); }

AdsManager::~AdsManager() {
  // The services outlive this object; they must not call into it afterwards.
  if (mediation_) mediation_->SetEventListener({});
  if (offerwallSdk_) offerwallSdk_->SetEventListener({});
}

void AdsManager::Init(Node& parentTransform, OnAdsComplete inOnAdsComplete) {
  onAdsComplete = std::move(inOnAdsComplete);

  Config::AppConfig& config = Config::AppConfig::Instance();
  // The ids are set before anything else because the offerwall's Init below, and later every load
  // and show call, take them from these objects.
  banner = AdsObject(config.GetMoPubBannerID());
  interstitial = AdsObject(config.GetMoPubInterstitialID());
  rewardedVideo = AdsObject(config.GetMoPubRewardedVideoID());
  offerwall = AdsObject(config.GetIronSourceID());

  const GamePlatform& platform = GamePlatform::Installed();
  mediation_ = platform.adMediation;
  offerwallSdk_ = platform.offerwall;
  Subscribe();

  if (offerwallSdk_) {
    offerwallSdk_->SetClientSideCredits(true);
    relay_ = parentTransform.CreateChild("OfferwallEvents");
    relay_->AddBehaviour<OfferwallEventRelay>(offerwallSdk_);
    offerwallSdk_->Init(offerwall.id);

    platform::OfferwallEvents events;
    // For the offerwall showingAds follows the service's own events, unlike interstitials and
    // rewarded videos, where the show call sets it.
    events.closed = [this] { showingAds = false; };
    events.opened = [this] { showingAds = true; };
    events.showFailed = [this](const std::string&) { showingAds = false; };
    events.credited = [this](const std::map<std::string, std::string>& credit) {
      const int amount = IntegerAt(credit, "credits");
      // An amount of 0 covers a missing or unreadable "credits" entry as well as a real zero, and
      // none of them reaches the game. Credits that arrive before the first ShowOfferwall find no
      // callback and are dropped too.
      if (auto callback = onOfferwallReceivedReward; amount != 0 && callback) callback(amount);
    };
    events.creditRequestFailed = [](const std::string&) {};
    events.availabilityChanged = [this](bool available) {
      offerwall.available = available;
      Complete(available, AdsType::Offerwall);
    };
    offerwallSdk_->SetEventListener(std::move(events));
    offerwallSdk_->ValidateIntegration();
  }
  initialized = true;
}

void AdsManager::Subscribe() {
  if (!mediation_) return;
  platform::AdMediationEvents e;
  e.bannerLoaded = [this](const std::string&, float) {
    banner.available = true;
    Complete(true, AdsType::Banner);
  };
  e.bannerFailed = [this](const std::string&, const std::string&) {
    banner.available = false;
    Complete(false, AdsType::Banner);
  };
  e.bannerClicked = [](const std::string&) {};
  e.bannerExpanded = [](const std::string&) {};
  e.bannerCollapsed = [](const std::string&) {};

  e.interstitialLoaded = [this](const std::string&) {
    interstitial.available = true;
    Complete(true, AdsType::Interstitial);
  };
  e.interstitialFailed = [this](const std::string&, const std::string&) { OnInterstitialFailed(); };
  e.interstitialDismissed = [this](const std::string& id) { OnInterstitialDismissedEvent(id); };
  // Expiry reports nothing to the game; clearing the flag is enough, because the next LoadAds then
  // asks for a fresh ad.
  e.interstitialExpired = [this](const std::string&) { interstitial.available = false; };
  e.interstitialShown = [](const std::string&) {};
  e.interstitialClicked = [](const std::string&) {};

  e.rewardedLoaded = [this](const std::string&) {
    rewardedVideo.available = true;
    Complete(true, AdsType::RewardedVideo);
  };
  e.rewardedFailed = [this](const std::string&, const std::string&) {
    rewardedVideo.available = false;
    showingAds = false;
    Complete(false, AdsType::RewardedVideo);
  };
  e.rewardedExpired = [this](const std::string&) { rewardedVideo.available = false; };
  e.rewardedShown = [](const std::string&) {};
  e.rewardedClicked = [](const std::string&) {};
  e.rewardedFailedToPlay = [this](const std::string&, const std::string& error) { OnRewardedFailedToPlay(error); };
  e.rewardedReceivedReward = [this](const std::string&, const std::string& currency, float amount) {
    if (auto callback = onRewardedVideoReceivedReward) callback(currency, amount);
    showingAds = false;
  };
  e.rewardedClosed = [this](const std::string& id) { OnRewardedClosed(id); };
  e.rewardedLeavingApplication = [](const std::string&) {};
  mediation_->SetEventListener(std::move(e));
}

void AdsManager::InitAds(bool withBanner, bool withInterstitial, bool withRewardedVideo) {
  if (mediation_) {
    if (withBanner) mediation_->PrepareNetworks(platform::AdFormat::Banner, {banner.id});
    if (withInterstitial) mediation_->PrepareNetworks(platform::AdFormat::Interstitial, {interstitial.id});
    if (withRewardedVideo) mediation_->PrepareNetworks(platform::AdFormat::RewardedVideo, {rewardedVideo.id});
    mediation_->CreateBanner(banner.id, platform::BannerPosition::BottomCenter);
    mediation_->InitializeRewardedVideo();
  }
  // The first requests go out here, without waiting for the handler's periodic reload.
  LoadAds(AdsType::Interstitial);
  LoadAds(AdsType::RewardedVideo);
}

// Asks only for a kind with nothing ready, so the periodic calls cannot request a second ad on top
// of a loaded one. Banner and Offerwall match neither branch and do nothing.
void AdsManager::LoadAds(AdsType type) {
  if (!mediation_) return;
  // No targeting of any kind: no keywords, no customer id (and no location or settings).
  if (type == AdsType::RewardedVideo && !rewardedVideo.available)
    mediation_->RequestRewardedVideo(rewardedVideo.id, {});
  else if (type == AdsType::Interstitial && !interstitial.available)
    mediation_->RequestInterstitial(interstitial.id, {});
}

void AdsManager::OnPause(bool isPause) {
  if (offerwallSdk_) offerwallSdk_->SetPaused(isPause);
}

void AdsManager::SetBannerVisibility(bool val) {
  // A call made before the banner has loaded is dropped, not remembered, so visibility has to be
  // set again once it is available.
  if (banner.available && mediation_) mediation_->SetBannerVisible(banner.id, val);
}

void AdsManager::ShowInterstitialAd(OnInterstitialDismissed cb) {
  onInterstitialDismissed = std::move(cb);
  // The callback and the flag are set before the service is called, so that an event raised during
  // the call finds the right callback and a failure can clear the flag for good.
  showingAds = true;
  if (mediation_) mediation_->ShowInterstitial(interstitial.id);
  else showingAds = false;  // nothing can ever close it
}

void AdsManager::ShowRewardedVideo(OnRewardedVideoReceivedReward onReward, OnRewardedVideoClosed onClosed,
                                   OnRewardedVideoFailedToPlay onFailed) {
  onRewardedVideoReceivedReward = std::move(onReward);
  onRewardedVideoClosed = std::move(onClosed);
  onRewardedVideoFailedToPlay = std::move(onFailed);
  // As with interstitials, the state is complete before the service is called. With no mediation
  // service the three callbacks are stored but not run.
  showingAds = true;
  if (mediation_) mediation_->ShowRewardedVideo(rewardedVideo.id);
  else showingAds = false;
}

void AdsManager::ShowOfferwall(const std::string& placement, OnOfferwallReceivedReward cb) {
  // Replaced even when the offerwall cannot open, since credits asked for through
  // RequestOfferwallCredit are delivered to this same callback.
  onOfferwallReceivedReward = std::move(cb);
  if (offerwall.available && offerwallSdk_) offerwallSdk_->ShowOfferwall(placement);
}

void AdsManager::RequestOfferwallCredit() {
  if (offerwallSdk_) offerwallSdk_->RequestCredits();
}

// With the flag cleared, the next LoadAds asks again. Clearing showingAds matters when the failure
// comes after a show call, as no dismissal would then follow to do it.
void AdsManager::OnInterstitialFailed() {
  interstitial.available = false;
  showingAds = false;
  Complete(false, AdsType::Interstitial);
}

void AdsManager::OnInterstitialDismissedEvent(const std::string& adUnitId) {
  // The new request goes out before the flag is cleared; only its "loaded" sets it again.
  if (mediation_) mediation_->RequestInterstitial(interstitial.id, {});
  if (auto callback = onInterstitialDismissed) callback(adUnitId);  // a copy: it may show the next
  interstitial.available = false;
  showingAds = false;
}

void AdsManager::OnRewardedFailedToPlay(const std::string& error) {
  // The video that failed is used up: with the flag still set, the policy's request for a new
  // one (LoadAds) would ask for nothing and the kind would stay "available" with no video.
  rewardedVideo.available = false;
  // No new request goes out from here, unlike after a close: the callback AdsHandler passes in
  // makes it.
  if (auto callback = onRewardedVideoFailedToPlay) callback(error);
  showingAds = false;
}

void AdsManager::OnRewardedClosed(const std::string& adUnitId) {
  // Asks the service directly, because the flag is still set from the video just watched and
  // LoadAds would therefore skip the request.
  if (mediation_) mediation_->RequestRewardedVideo(rewardedVideo.id, {});
  if (auto callback = onRewardedVideoClosed) callback(adUnitId);
  rewardedVideo.available = false;
  showingAds = false;
}

// Callers update the kind's availability flag before calling this, because the listener may make
// screens check availability at once: a loaded video raises the handler's update events, and a
// button that looked at a stale flag would stay off.
void AdsManager::Complete(bool loaded, AdsType type) {
  if (onAdsComplete) onAdsComplete(loaded, type);
}

}  // namespace ADVFramework::Advertising
