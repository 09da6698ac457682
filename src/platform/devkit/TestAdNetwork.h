#pragma once
// STAND-IN for the ad mediation service and the offerwall service: a test ad network for
// developer builds and tests, in two parts behind the two seams (TestAdNetwork,
// TestOfferwall). It talks to no server.
//
// Real here:
//  - a load request is answered after a delay on the game's clock, and fills with a chance
//    (fill 0..1, drawn from a seeded generator, so a run repeats); one ad per unit: a request
//    while one loads or is loaded changes nothing; a loaded ad expires after a while; showing
//    uses it up;
//  - a request for a format whose networks were not prepared, and a rewarded request before
//    the rewarded service started, fail with "not initialized", as a mediation SDK's do;
//  - an interstitial stays on screen until the player closes it; a rewarded video counts down,
//    then reports the reward, and reports the close when the player closes it; a show with
//    nothing loaded, or while another ad is on screen, reports a failure;
//  - the banner of a created unit loads like any ad and is on screen while loaded and visible
//    (visible from creation); one that did not load tries again every 30 seconds;
//  - the offerwall becomes available after Init (same delay and fill) and lists offers; an
//    offer completed earns its credits, reported (client-side credits) on the next request;
//  - failures can be forced by kind (TestAdFailures); every event runs only inside Poll(), in
//    the order it arose (a countdown's end or an expiry in the first poll at or after its
//    time); what a Poll's handlers cause runs on the next Poll.
// Only pretended:
//  - the creatives are the devkit's own: the host draws what Screen() and the banner state
//    describe; a click opens nothing; no impression is counted or paid;
//  - ad unit ids and the app key are not checked against any account, and never logged or
//    shown; targeting options are accepted and ignored;
//  - loads succeed whether or not the device is online; credits reach no server.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AdMediationSdk.h"
#include "platform/OfferwallSdk.h"

namespace platform::devkit {

// Failures that can be forced, as bits.
enum TestAdFailure : unsigned {
  kAdFailNone = 0,
  kAdFailLoad = 1 << 0,       // every load request ends in a network error
  kAdFailShow = 1 << 1,       // an interstitial fails to show
  kAdFailPlay = 1 << 2,       // a rewarded video fails to play
  kAdFailOfferwall = 1 << 3,  // the offerwall fails to show
  kAdFailCredit = 1 << 4,     // a credit request fails
};
using TestAdFailures = unsigned;

// "load", "show", "play", "offerwall", "credit" or "none", several joined by commas; false
// with the reason for anything else.
bool ParseAdFailures(std::string_view text, TestAdFailures* out, std::string* error);
// The kinds a --ad-fail value may name, for usage texts.
std::string_view AdFailureNames();

// The test network's behaviour, shared by both parts.
struct TestAdOptions {
  // Seconds on the game's clock; empty: real time since construction.
  std::function<double()> now;
  double fill = 1;              // chance that a load request fills
  double loadDelaySeconds = 1;  // from a request to its answer
  TestAdFailures failures = kAdFailNone;
  double videoSeconds = 15;         // a rewarded video's countdown
  double expirySeconds = 4 * 3600;  // a loaded ad's life
  double bannerRetrySeconds = 30;   // a banner that did not load tries again after this
  float bannerHeightPx = 90;        // reported with the banner's load
  std::string rewardCurrency = "Coins";
  float rewardAmount = 10;
  uint32_t seed = 1;
};

namespace detail {

// Events waiting for their time. A run takes those due when it starts, in the order they
// arose; what they add waits for the next run.
class DueEvents {
 public:
  void Add(double due, std::function<void()> event);
  void RunDue(double now);
  size_t Size() const { return pending_.size(); }

 private:
  struct Pending {
    double due;
    uint64_t order;
    std::function<void()> event;
  };
  std::vector<Pending> pending_;
  uint64_t next_ = 0;
};

// The options' clock, or real seconds since construction.
class TestClock {
 public:
  explicit TestClock(std::function<double()> now);
  double Now() const;

 private:
  std::function<double()> now_;
  double constructedAt_ = 0;
};

// The fill draw: seeded, so a run repeats.
class FillDraw {
 public:
  explicit FillDraw(uint32_t seed) : random_(seed) {}
  bool Fills(double fill);

 private:
  std::mt19937 random_;
};

}  // namespace detail

// What a full-screen ad shows now.
enum class TestAdKind { None, Interstitial, RewardedVideo, Offerwall };
std::string_view TestAdKindName(TestAdKind kind);  // "Interstitial", "RewardedVideo", "Offerwall"

struct TestAdScreen {
  TestAdKind kind = TestAdKind::None;
  int creative = 0;        // which of the devkit's looks, counting up with each show
  double length = 0;       // rewarded video: seconds of countdown in all
  double secondsLeft = 0;  // rewarded video: seconds of countdown left
  bool rewarded = false;   // rewarded video: the countdown ended and the reward was reported
};

class TestAdNetwork final : public IAdMediationSdk {
 public:
  explicit TestAdNetwork(TestAdOptions options = {});

  void SetEventListener(AdMediationEvents events) override { events_ = std::move(events); }
  void PrepareNetworks(AdFormat format, const std::vector<std::string>& adUnitIds) override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerVisible(const std::string& adUnitId, bool visible) override;
  void RequestInterstitial(const std::string& adUnitId, const AdRequestOptions& options) override;
  void ShowInterstitial(const std::string& adUnitId) override;
  void InitializeRewardedVideo() override { rewardedStarted_ = true; }
  void RequestRewardedVideo(const std::string& adUnitId, const AdRequestOptions& options) override;
  void ShowRewardedVideo(const std::string& adUnitId) override;
  // Time first (countdowns, expiry, banner retries), then the events that are due.
  void Poll() override;

  // The player, on the full-screen ad: closes it (an interstitial at any time, a rewarded
  // video once its countdown ended); false, with the reason, when it cannot be closed now.
  bool Close(std::string* why);
  // The player taps the full-screen ad's call to action, or the banner; reports the click.
  void Click();
  void ClickBanner();
  // Ends a rewarded video's countdown now (the QA driver's shortcut); false when none plays.
  bool FinishVideo();

  const TestAdScreen& Screen() const { return screen_; }
  // The banner is loaded and visible.
  bool BannerOnScreen() const;
  int BannerCreative() const { return bannerCreative_; }
  float BannerHeight() const { return options_.bannerHeightPx; }
  // A unit of this format holds a loaded ad.
  bool Loaded(AdFormat format) const;

  void SetFill(double fill) { options_.fill = fill; }
  void SetLoadDelay(double seconds) { options_.loadDelaySeconds = seconds; }
  void SetFailures(TestAdFailures failures) { options_.failures = failures; }
  void SetVideoSeconds(double seconds) { options_.videoSeconds = seconds; }
  void SetExpiry(double seconds) { options_.expirySeconds = seconds; }
  // Called at each load request as it is made (the format and whether the unit started a
  // load), before anything else happens: tests see what the caller's state was then.
  std::function<void(AdFormat format, bool started)> onRequest;

  // Counts, for tests and the QA driver.
  int Requests(AdFormat format) const;
  int Rewards() const { return rewards_; }

 private:
  enum class UnitState { Idle, Loading, Loaded, Showing };
  struct Unit {
    AdFormat format = AdFormat::Interstitial;
    UnitState state = UnitState::Idle;
    double loadedAt = 0;
    // Banner only.
    bool created = false;
    bool visible = true;
    double retryAt = -1;
  };

  void Request(const std::string& adUnitId, AdFormat format);
  void Answer(const std::string& adUnitId);
  void Show(const std::string& adUnitId, AdFormat format);
  void Fail(const std::string& adUnitId, AdFormat format, std::string error);
  void TickVideo();
  double Now() const { return clock_.Now(); }

  TestAdOptions options_;
  detail::TestClock clock_;
  detail::DueEvents due_;
  detail::FillDraw draw_;
  AdMediationEvents events_;
  std::set<AdFormat> prepared_;
  bool rewardedStarted_ = false;
  std::map<std::string, Unit> units_;
  std::string showingUnit_;  // whose ad is on screen
  TestAdScreen screen_;
  double videoStartedAt_ = 0;
  int shows_ = 0;
  int bannerCreative_ = 0;
  std::map<AdFormat, int> requests_;
  int rewards_ = 0;
};

// One offer of the wall.
struct TestOffer {
  std::string icon;  // an emoji
  std::string title;
  int credits = 0;
  bool completed = false;
};

class TestOfferwall final : public IOfferwallSdk {
 public:
  explicit TestOfferwall(TestAdOptions options = {});

  void SetEventListener(OfferwallEvents events) override { events_ = std::move(events); }
  void SetClientSideCredits(bool clientSide) override { clientSide_ = clientSide; }
  void Init(const std::string& appKey) override;
  // Reports what is missing from the set-up (through the error channel); nothing when all is
  // in place.
  void ValidateIntegration() override;
  void SetPaused(bool paused) override;
  void ShowOfferwall(const std::string& placement) override;
  void RequestCredits() override;
  void Poll() override;

  // The player: completes an offer of the open wall (its credits wait for the next request);
  // false when no wall is open or the offer is done or unknown.
  bool CompleteOffer(size_t index);
  // The player closes the wall; false when none is open.
  bool Close();

  bool Showing() const { return showing_; }
  bool Available() const { return available_; }
  const std::vector<TestOffer>& Offers() const { return offers_; }
  int PendingCredits() const { return pendingCredits_; }
  const std::string& Placement() const { return placement_; }
  bool Paused() const { return paused_; }
  int PauseReports() const { return pauseReports_; }

  void SetFailures(TestAdFailures failures) { options_.failures = failures; }

 private:
  double Now() const { return clock_.Now(); }

  TestAdOptions options_;
  detail::TestClock clock_;
  detail::DueEvents due_;
  detail::FillDraw draw_;
  OfferwallEvents events_;
  bool clientSide_ = false;
  bool initialized_ = false;
  bool keyGiven_ = false;
  bool available_ = false;
  bool showing_ = false;
  bool paused_ = false;
  int pauseReports_ = 0;
  std::string placement_;
  std::vector<TestOffer> offers_;
  int pendingCredits_ = 0;
  int totalCredits_ = 0;
};

}  // namespace platform::devkit
