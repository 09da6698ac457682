/*
 * Simulates ads and an offerwall as small state machines driven by a clock. Calls change state at
 * once but queue their events, and Poll hands these to the listeners, so a caller is not called
 * back from inside its own request, show or close. An ad unit goes from idle to loading, loaded
 * and showing, then back to idle, and a failure or an expiry returns it to idle early. Both parts
 * keep their own clock, queue and random generator, and neither makes progress unless its Poll is
 * called regularly.
 */
#include "platform/devkit/TestAdNetwork.h"

#include <algorithm>
#include <chrono>

#include "platform/Diagnostics.h"

namespace platform::devkit {

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "none" is absent because the parser accepts it without a lookup: it adds no bit, so "none,load"
// means the same as "load".
constexpr std::pair<std::string_view, TestAdFailure> kFailureNames[] = {{"load", kAdFailLoad},
                                                                        {"show", kAdFailShow},
                                                                        {"play", kAdFailPlay},
                                                                        {"offerwall", kAdFailOfferwall},
                                                                        {"credit", kAdFailCredit}};

}  // namespace

// The bits gather in a local and reach *out only after every name has passed, so a bad list leaves
// the caller's value alone. For "load,play" the first comma is at 4, the second name starts at 5,
// and the result is 1 | 4 = 5. Names must match exactly, without spaces.
bool ParseAdFailures(std::string_view text, TestAdFailures* out, std::string* error) {
  TestAdFailures result = kAdFailNone;
  size_t start = 0;
  // With <= a trailing comma still yields one last, empty name, which is refused like any unknown
  // one. An empty text is refused the same way.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view name =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (name != "none") {
      auto it = std::find_if(std::begin(kFailureNames), std::end(kFailureNames),
                             [&](const auto& entry) { return entry.first == name; });
      if (it == std::end(kFailureNames)) {
        if (error) *error = "unknown ad failure '" + std::string(name) + "' (" + std::string(AdFailureNames()) + ")";
        return false;
      }
      result |= it->second;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  *out = result;
  return true;
}

std::string_view AdFailureNames() { return "load, show, play, offerwall, credit or none, joined by commas"; }

std::string_view TestAdKindName(TestAdKind kind) {
  switch (kind) {
    case TestAdKind::Interstitial:
      return "Interstitial";
    case TestAdKind::RewardedVideo:
      return "RewardedVideo";
    case TestAdKind::Offerwall:
      return "Offerwall";
    // None has no name and gives an empty string.
    default:
      return "";
  }
}

namespace detail {

void DueEvents::Add(double due, std::function<void()> event) { pending_.push_back({due, next_++, std::move(event)}); }

// Due events are moved out of pending_ before any runs, because a handler may call Add, which
// would disturb a walk over the vector. With now at 1.5 and events due at 2, 1 and 1, the last two
// run in the order they were added and the first stays.
void DueEvents::RunDue(double now) {
  std::vector<Pending> run;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= now) {
      run.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Time decides first, and the running number settles ties. Without it events due at the same
  // moment could swap, since std::sort does not keep the order of equals.
  std::sort(run.begin(), run.end(),
            [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& p : run) p.event();
}

TestClock::TestClock(std::function<double()> now) : now_(std::move(now)), constructedAt_(SteadySeconds()) {}

// The steady clock does not jump when the system time is changed, and subtracting the construction
// time makes the count start near 0.
double TestClock::Now() const { return now_ ? now_() : SteadySeconds() - constructedAt_; }

bool FillDraw::Fills(double fill) {
  // The sure cases draw nothing, so they never depend on the seed.
  if (fill >= 1) return true;
  if (fill <= 0) return false;
  // The generator gives 0 to 4294967295, so the quotient is at least 0 and below 1. A fill of 0.25
  // accepts draws below 1073741824, a quarter of them.
  return static_cast<double>(random_()) / 4294967296.0 < fill;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The mediation part.

TestAdNetwork::TestAdNetwork(TestAdOptions options)
    : options_(std::move(options)), clock_(options_.now), draw_(options_.seed) {}

// Answer looks at this set when the load ends, not when it is requested, so preparing a format
// during the load delay is still in time.
void TestAdNetwork::PrepareNetworks(AdFormat format, const std::vector<std::string>&) { prepared_.insert(format); }

// Calling this again for a loaded banner makes it visible and counts a request, but the ad already
// there stays.
void TestAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition) {
  Unit& unit = units_[adUnitId];
  unit.format = AdFormat::Banner;
  unit.created = true;
  unit.visible = true;
  Request(adUnitId, AdFormat::Banner);
}

void TestAdNetwork::SetBannerVisible(const std::string& adUnitId, bool visible) {
  auto it = units_.find(adUnitId);
  // A unit that was not created as a banner is left alone, and find avoids adding an entry for an
  // unknown id.
  if (it != units_.end() && it->second.created) it->second.visible = visible;
}

void TestAdNetwork::RequestInterstitial(const std::string& adUnitId, const AdRequestOptions&) {
  Request(adUnitId, AdFormat::Interstitial);
}

void TestAdNetwork::RequestRewardedVideo(const std::string& adUnitId, const AdRequestOptions&) {
  Request(adUnitId, AdFormat::RewardedVideo);
}

void TestAdNetwork::ShowInterstitial(const std::string& adUnitId) { Show(adUnitId, AdFormat::Interstitial); }

void TestAdNetwork::ShowRewardedVideo(const std::string& adUnitId) { Show(adUnitId, AdFormat::RewardedVideo); }

void TestAdNetwork::Request(const std::string& adUnitId, AdFormat format) {
  // Counted before the state is looked at, so requests that start no load are included.
  ++requests_[format];
  Unit& unit = units_[adUnitId];
  unit.format = format;
  const bool start = unit.state == UnitState::Idle;
  if (onRequest) onRequest(format, start);
  if (!start) return;  // one ad per unit: it is loading, loaded or on screen
  unit.state = UnitState::Loading;
  // A negative retryAt means that no retry is planned.
  unit.retryAt = -1;
  // The event keeps a copy of the id and looks the unit up again when it runs. It also holds this,
  // so the queue must not outlive the network; as a member it does not.
  due_.Add(Now() + options_.loadDelaySeconds, [this, adUnitId] { Answer(adUnitId); });
}

void TestAdNetwork::Answer(const std::string& adUnitId) {
  Unit& unit = units_[adUnitId];
  if (unit.state != UnitState::Loading) return;
  const AdFormat format = unit.format;
  std::string error;
  // The order matters for repeatable runs: a draw is taken only when the first two checks pass, so
  // unprepared formats and forced failures use up no random numbers. Options are read now, so a
  // change made during the load applies to it.
  if (!prepared_.count(format) || (format == AdFormat::RewardedVideo && !rewardedStarted_)) error = "not initialized";
  else if (options_.failures & kAdFailLoad) error = "network error";
  else if (!draw_.Fills(options_.fill)) error = "no fill";

  if (!error.empty()) {
    // Set before the event goes out, so a handler can request the same unit again straight away
    // and have that start a new load.
    unit.state = UnitState::Idle;
    if (format == AdFormat::Banner) {
      // A failure at second 10 with a delay of 30 makes the banner due again at 40; Poll picks it
      // up from there.
      unit.retryAt = Now() + options_.bannerRetrySeconds;
      if (events_.bannerFailed) events_.bannerFailed(adUnitId, error);
    } else if (format == AdFormat::Interstitial) {
      if (events_.interstitialFailed) events_.interstitialFailed(adUnitId, error);
    } else if (events_.rewardedFailed) {
      events_.rewardedFailed(adUnitId, error);
    }
    return;
  }
  unit.state = UnitState::Loaded;
  unit.loadedAt = Now();
  if (format == AdFormat::Banner) {
    ++bannerCreative_;
    if (events_.bannerLoaded) events_.bannerLoaded(adUnitId, options_.bannerHeightPx);
  } else if (format == AdFormat::Interstitial) {
    if (events_.interstitialLoaded) events_.interstitialLoaded(adUnitId);
  } else if (events_.rewardedLoaded) {
    events_.rewardedLoaded(adUnitId);
  }
}

// Interstitials report a failed show through the same event as a failed load, while rewarded
// videos have a separate one for playing.
void TestAdNetwork::Fail(const std::string& adUnitId, AdFormat format, std::string error) {
  due_.Add(Now(), [this, adUnitId, format, error = std::move(error)] {
    if (format == AdFormat::Interstitial) {
      if (events_.interstitialFailed) events_.interstitialFailed(adUnitId, error);
    } else if (events_.rewardedFailedToPlay) {
      events_.rewardedFailedToPlay(adUnitId, error);
    }
  });
}

void TestAdNetwork::Show(const std::string& adUnitId, AdFormat format) {
  auto it = units_.find(adUnitId);
  // Checked before the unit is touched, so a show refused because of another ad leaves the loaded
  // ad available for later.
  if (screen_.kind != TestAdKind::None) return Fail(adUnitId, format, "another ad is on screen");
  if (it == units_.end() || it->second.format != format || it->second.state != UnitState::Loaded)
    return Fail(adUnitId, format, "no ad loaded");
  Unit& unit = it->second;
  // A failed show uses the ad up, as a broken creative would.
  if (format == AdFormat::Interstitial && (options_.failures & kAdFailShow)) {
    unit.state = UnitState::Idle;
    return Fail(adUnitId, format, "the ad could not be shown");
  }
  if (format == AdFormat::RewardedVideo && (options_.failures & kAdFailPlay)) {
    unit.state = UnitState::Idle;
    return Fail(adUnitId, format, "the video could not be played");
  }
  // While the unit is showing, Request starts no new load for it; Close makes it idle again.
  unit.state = UnitState::Showing;
  showingUnit_ = adUnitId;
  screen_ = {};
  screen_.kind = format == AdFormat::Interstitial ? TestAdKind::Interstitial : TestAdKind::RewardedVideo;
  screen_.creative = shows_++;
  if (format == AdFormat::RewardedVideo) {
    // The length is fixed here, so SetVideoSeconds affects later videos only. A negative setting
    // counts as 0, and such a video earns its reward at the first tick.
    screen_.length = screen_.secondsLeft = std::max(0.0, options_.videoSeconds);
    videoStartedAt_ = Now();
  }
  due_.Add(Now(), [this, adUnitId, format] {
    if (format == AdFormat::Interstitial) {
      if (events_.interstitialShown) events_.interstitialShown(adUnitId);
    } else if (events_.rewardedShown) {
      events_.rewardedShown(adUnitId);
    }
  });
}

// The time left is worked out from the start time instead of being lowered tick by tick, so uneven
// polling adds no drift. A 15 second video started at 100 has 6 left at 109, and at 116 the result
// of -1 is raised to 0.
void TestAdNetwork::TickVideo() {
  if (screen_.kind != TestAdKind::RewardedVideo || screen_.rewarded) return;
  screen_.secondsLeft = std::max(0.0, screen_.length - (Now() - videoStartedAt_));
  if (screen_.secondsLeft > 0) return;
  // This flag makes the reward happen once per video and is also what lets Close succeed.
  screen_.rewarded = true;
  ++rewards_;
  due_.Add(Now(), [this, unit = showingUnit_] {
    if (events_.rewardedReceivedReward)
      events_.rewardedReceivedReward(unit, options_.rewardCurrency, options_.rewardAmount);
  });
}

void TestAdNetwork::Poll() {
  // One reading serves expiry, retries and the queue, so an expiry found in this pass is due at
  // exactly now and goes out in the same Poll.
  const double now = Now();
  TickVideo();
  for (auto& [id, unit] : units_) {
    // Banners do not expire. A unit on screen is not in the Loaded state, so an ad cannot expire
    // while it is being shown.
    if (unit.format != AdFormat::Banner && unit.state == UnitState::Loaded &&
        now - unit.loadedAt >= options_.expirySeconds) {
      unit.state = UnitState::Idle;
      due_.Add(now, [this, adUnitId = id, format = unit.format] {
        if (format == AdFormat::Interstitial) {
          if (events_.interstitialExpired) events_.interstitialExpired(adUnitId);
        } else if (events_.rewardedExpired) {
          events_.rewardedExpired(adUnitId);
        }
      });
    }
    // Request sets the unit to loading and clears retryAt, so one failure leads to one retry. The
    // id is already in the map, so this lookup adds nothing during the loop.
    if (unit.created && unit.state == UnitState::Idle && unit.retryAt >= 0 && now >= unit.retryAt)
      Request(id, AdFormat::Banner);
  }
  due_.RunDue(now);
}

bool TestAdNetwork::Close(std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (screen_.kind == TestAdKind::None) return refuse("no ad on screen");
  // Brings the countdown up to date, so a video that ended since the last Poll can be closed. Its
  // reward is queued here, ahead of the close event below.
  TickVideo();
  if (screen_.kind == TestAdKind::RewardedVideo && !screen_.rewarded)
    return refuse("the video is still playing: it can be closed once its countdown ends");
  const AdFormat format = screen_.kind == TestAdKind::Interstitial ? AdFormat::Interstitial : AdFormat::RewardedVideo;
  // Copied before showingUnit_ is cleared, as both the state change and the event need it.
  const std::string unit = showingUnit_;
  units_[unit].state = UnitState::Idle;
  showingUnit_.clear();
  screen_ = {};
  due_.Add(Now(), [this, unit, format] {
    if (format == AdFormat::Interstitial) {
      if (events_.interstitialDismissed) events_.interstitialDismissed(unit);
    } else if (events_.rewardedClosed) {
      events_.rewardedClosed(unit);
    }
  });
  return true;
}

// Only the event is queued: the ad stays on screen and its countdown goes on.
void TestAdNetwork::Click() {
  if (screen_.kind == TestAdKind::None) return;
  const bool interstitial = screen_.kind == TestAdKind::Interstitial;
  due_.Add(Now(), [this, unit = showingUnit_, interstitial] {
    if (interstitial) {
      if (events_.interstitialClicked) events_.interstitialClicked(unit);
    } else {
      if (events_.rewardedClicked) events_.rewardedClicked(unit);
    }
  });
}

void TestAdNetwork::ClickBanner() {
  // Each banner on screen reports its own click, so two visible banners give two events.
  for (auto& [id, unit] : units_)
    if (unit.created && unit.visible && unit.state == UnitState::Loaded)
      due_.Add(Now(), [this, adUnitId = id] {
        if (events_.bannerClicked) events_.bannerClicked(adUnitId);
      });
}

bool TestAdNetwork::FinishVideo() {
  if (screen_.kind != TestAdKind::RewardedVideo) return false;
  // Moves the start back by a full length: at 105 a 15 second video now counts as started at 90,
  // which leaves 0. A video already rewarded also returns true, but TickVideo gives no second
  // reward.
  videoStartedAt_ = Now() - screen_.length;
  TickVideo();
  return true;
}

bool TestAdNetwork::BannerOnScreen() const {
  return std::any_of(units_.begin(), units_.end(), [](const auto& entry) {
    const Unit& u = entry.second;
    return u.created && u.visible && u.state == UnitState::Loaded;
  });
}

bool TestAdNetwork::Loaded(AdFormat format) const {
  return std::any_of(units_.begin(), units_.end(), [format](const auto& entry) {
    // An ad on screen no longer counts, since showing has used it up.
    return entry.second.format == format && entry.second.state == UnitState::Loaded;
  });
}

int TestAdNetwork::Requests(AdFormat format) const {
  auto it = requests_.find(format);
  return it == requests_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------------------------
// The offerwall part.

TestOfferwall::TestOfferwall(TestAdOptions options)
    : options_(std::move(options)), clock_(options_.now), draw_(options_.seed + 1) {
  // The three offers are worth 220 credits together. The seed above is one higher than the ad
  // part's, so equal options still give the two parts different random sequences.
  offers_ = {{"\U0001F3AC", "Watch a game trailer", 20, false},
             {"\U0001F4DD", "Answer a short survey", 50, false},
             {"\U0001F3C6", "Reach level 5 in a test game", 150, false}};
}

void TestOfferwall::Init(const std::string& appKey) {
  initialized_ = true;
  keyGiven_ = !appKey.empty();
  // An unavailable wall is reported as false through the same event, not as an error. An empty key
  // fails without taking a draw.
  due_.Add(Now() + options_.loadDelaySeconds, [this] {
    available_ = keyGiven_ && draw_.Fills(options_.fill);
    if (events_.availabilityChanged) events_.availabilityChanged(available_);
  });
}

// All gaps are collected, so one call lists everything. The empty key is mentioned only after
// Init, because before that keyGiven_ is false anyway.
void TestOfferwall::ValidateIntegration() {
  std::vector<std::string> missing;
  if (!initialized_) missing.push_back("Init was not called");
  else if (!keyGiven_) missing.push_back("the app key is empty");
  if (!clientSide_) missing.push_back("credits are not reported to the app (client-side credits off)");
  if (!events_.credited) missing.push_back("nothing listens for credits");
  if (!events_.availabilityChanged) missing.push_back("nothing listens for availability");
  for (const auto& m : missing) ReportError("offerwall (test network): integration: " + m);
}

void TestOfferwall::SetPaused(bool paused) {
  paused_ = paused;
  // Repeated calls with the same value count too.
  ++pauseReports_;
}

void TestOfferwall::ShowOfferwall(const std::string& placement) {
  std::string error;
  if (showing_) error = "the offerwall is already open";
  else if (!available_) error = "the offerwall is not available";
  else if (options_.failures & kAdFailOfferwall) error = "the offerwall could not be shown";
  if (!error.empty()) {
    due_.Add(Now(), [this, error] {
      if (events_.showFailed) events_.showFailed(error);
    });
    return;
  }
  // Set at once, before the opened event goes out, so a second show before the next Poll is
  // refused as already open.
  showing_ = true;
  placement_ = placement;
  due_.Add(Now(), [this] {
    if (events_.opened) events_.opened();
  });
}

bool TestOfferwall::CompleteOffer(size_t index) {
  // A completed offer stays completed for the life of this object, so its credits are earned once,
  // even if the wall is reopened.
  if (!showing_ || index >= offers_.size() || offers_[index].completed) return false;
  offers_[index].completed = true;
  pendingCredits_ += offers_[index].credits;
  return true;
}

bool TestOfferwall::Close() {
  if (!showing_) return false;
  // Earned credits are untouched by closing and wait for RequestCredits.
  showing_ = false;
  due_.Add(Now(), [this] {
    if (events_.closed) events_.closed();
  });
  return true;
}

void TestOfferwall::RequestCredits() {
  std::string error;
  if (!initialized_) error = "not initialized";
  else if (!clientSide_) error = "credits are reported to the server only";
  else if (options_.failures & kAdFailCredit) error = "network error";
  // A failed request returns before the pending credits are touched, so a later one can still
  // collect them.
  if (!error.empty()) {
    due_.Add(Now() + options_.loadDelaySeconds, [this, error] {
      if (events_.creditRequestFailed) events_.creditRequestFailed(error);
    });
    return;
  }
  const int credits = pendingCredits_;
  // Emptied at request time, not when the report arrives, so two overlapping requests cannot pay
  // twice. With 70 pending and nothing paid before, the first reports credits 70 and totalCredits
  // 70, the second 0 and 70.
  pendingCredits_ = 0;
  totalCredits_ += credits;
  std::map<std::string, std::string> report{{"credits", std::to_string(credits)},
                                            {"totalCredits", std::to_string(totalCredits_)}};
  due_.Add(Now() + options_.loadDelaySeconds, [this, report = std::move(report)] {
    if (events_.credited) events_.credited(report);
  });
}

// The wall has no countdown, expiry or retry, so running the queue is enough.
void TestOfferwall::Poll() { due_.RunDue(Now()); }

}  // namespace platform::devkit
