// The devkit test ad network on its own, on a manual clock: loads that take their time and fill
// by chance, formats that were not prepared, one ad per unit, shows with nothing loaded, the
// rewarded countdown, the banner's retry, forced failures, and the offerwall's credits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devkit/TestAdNetwork.h"
#include "support/ErrorCapture.h"

using namespace platform;
using namespace platform::devkit;

namespace {

// The network with its events written down as "name unit detail" lines.
struct Rig {
  // The clock given to net reads this through the captured this, so it is declared first and has
  // its value before net is constructed.
  double now = 0;
  TestAdNetwork net;
  std::vector<std::string> events;

  explicit Rig(TestAdOptions o = {}) : net(WithClock(o)) {
    AdMediationEvents e;
    // Each handler below holds its own copy of note, and with it a pointer to this Rig, so a Rig
    // must not be copied or moved once built.
    auto note = [this](std::string line) { events.push_back(std::move(line)); };
    // The height is cut to a whole number, as is the reward amount further down, so expected lines
    // read 90 and not 90.000000.
    e.bannerLoaded = [note](const std::string& u, float h) {
      note("bannerLoaded " + u + " " + std::to_string(int(h)));
    };
    e.bannerFailed = [note](const std::string& u, const std::string& why) { note("bannerFailed " + u + " " + why); };
    e.interstitialLoaded = [note](const std::string& u) { note("interstitialLoaded " + u); };
    e.interstitialFailed = [note](const std::string& u, const std::string& why) {
      note("interstitialFailed " + u + " " + why);
    };
    e.interstitialShown = [note](const std::string& u) { note("interstitialShown " + u); };
    e.interstitialDismissed = [note](const std::string& u) { note("interstitialDismissed " + u); };
    e.interstitialExpired = [note](const std::string& u) { note("interstitialExpired " + u); };
    e.rewardedLoaded = [note](const std::string& u) { note("rewardedLoaded " + u); };
    e.rewardedFailed = [note](const std::string& u, const std::string& why) {
      note("rewardedFailed " + u + " " + why);
    };
    e.rewardedShown = [note](const std::string& u) { note("rewardedShown " + u); };
    e.rewardedFailedToPlay = [note](const std::string& u, const std::string& why) {
      note("rewardedFailedToPlay " + u + " " + why);
    };
    e.rewardedReceivedReward = [note](const std::string& u, const std::string& c, float a) {
      note("rewardedReceivedReward " + u + " " + c + " " + std::to_string(int(a)));
    };
    e.rewardedClosed = [note](const std::string& u) { note("rewardedClosed " + u); };
    net.SetEventListener(std::move(e));
  }
  TestAdOptions WithClock(TestAdOptions o) {
    o.now = [this] { return now; };
    return o;
  }
  // Moves the clock on and polls; the events of that poll.
  std::vector<std::string> At(double t) {
    now = t;
    // Clearing comes before the poll, so a line written between two calls of At would be lost.
    // Tests still see the events of a show or a close made just before, because the network holds
    // them back until Poll.
    events.clear();
    net.Poll();
    return events;
  }
  // Rewarded video needs both steps, preparing the format and starting its service; with only the
  // first, requests fail as not initialized.
  void PrepareAll() {
    net.PrepareNetworks(AdFormat::Banner, {"b"});
    net.PrepareNetworks(AdFormat::Interstitial, {"i"});
    net.PrepareNetworks(AdFormat::RewardedVideo, {"r"});
    net.InitializeRewardedVideo();
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(TestAdNetwork, LoadsAnswerAfterTheDelayOneAdPerUnitAndOnlyForPreparedFormats) {
  TestAdOptions o;
  o.loadDelaySeconds = 2;
  Rig r(o);
  r.net.PrepareNetworks(AdFormat::Interstitial, {"i"});
  r.net.RequestInterstitial("i", {});
  r.net.RequestRewardedVideo("r", {});  // its format was not prepared
  // Both requests were made at 0 with a delay of 2, so nothing may answer at 1.9. The refusal of
  // the unprepared format waits just as long as a real load.
  EXPECT_EQ(r.At(1.9), Lines{});
  // Asked at 1.9, this must not restart the wait: the ad still arrives at 2, not at 3.9, and only
  // once.
  r.net.RequestInterstitial("i", {});  // already loading: changes nothing
  EXPECT_EQ(r.At(2), (Lines{"interstitialLoaded i", "rewardedFailed r not initialized"}));
  r.net.RequestInterstitial("i", {});  // already loaded
  EXPECT_EQ(r.At(10), Lines{});
  // The count includes the two requests that changed nothing, so it measures calls made and not
  // loads started.
  EXPECT_EQ(r.net.Requests(AdFormat::Interstitial), 3);
  EXPECT_TRUE(r.net.Loaded(AdFormat::Interstitial));

  // Prepared but the rewarded service not started: still not initialized.
  r.net.PrepareNetworks(AdFormat::RewardedVideo, {"r"});
  r.net.RequestRewardedVideo("r", {});
  EXPECT_EQ(r.At(12), Lines{"rewardedFailed r not initialized"});
}

TEST(TestAdNetwork, FillIsAChanceDrawnFromTheSeedAndForcedFailuresWin) {
  // Runs 200 requests on a fresh Rig and returns how many were filled. Building the Rig anew
  // restarts the random draws from the seed, so equal arguments must give equal counts.
  auto fills = [](double fill, uint32_t seed) {
    TestAdOptions o;
    o.fill = fill;
    o.seed = seed;
    o.loadDelaySeconds = 0;
    Rig r(o);
    r.PrepareAll();
    int loaded = 0;
    for (int i = 0; i < 200; ++i) {
      r.net.RequestInterstitial("i", {});
      // Adds one for an exact match only; the same poll can also carry the shown and dismissed
      // lines of the round before.
      for (const auto& line : r.At(i)) loaded += line == "interstitialLoaded i";
      // The ad has to be shown and closed before the next round, since a request for a unit that
      // already holds an ad does nothing and the count would stop at 1.
      if (r.net.Loaded(AdFormat::Interstitial)) {
        r.net.ShowInterstitial("i");
        r.net.Close(nullptr);
      }
    }
    return loaded;
  };
  EXPECT_EQ(fills(1, 7), 200);
  EXPECT_EQ(fills(0, 7), 0);
  const int half = fills(0.5, 7);
  // Of 200 draws at 0.5 about 100 should fill, with a standard deviation near 7. A margin of 30
  // either way is more than four deviations, wide enough for a change of seed.
  EXPECT_GT(half, 70);
  EXPECT_LT(half, 130);
  EXPECT_EQ(fills(0.5, 7), half);  // the same seed, the same run

  TestAdOptions o;
  o.failures = kAdFailLoad;
  o.loadDelaySeconds = 0;
  Rig r(o);
  r.PrepareAll();
  r.net.RequestInterstitial("i", {});
  // The reason tells a forced failure from an unlucky draw, which reports "no fill".
  EXPECT_EQ(r.At(0), Lines{"interstitialFailed i network error"});
}

TEST(TestAdNetwork, ShowsUseTheAdUpAndAShowWithNothingLoadedFails) {
  TestAdOptions o;
  o.loadDelaySeconds = 0;
  Rig r(o);
  r.PrepareAll();
  r.net.ShowInterstitial("i");
  r.net.ShowRewardedVideo("r");
  // An interstitial reports a failed show through the same event as a failed load, with only the
  // reason differing; rewarded video has an event of its own for it.
  EXPECT_EQ(r.At(0), (Lines{"interstitialFailed i no ad loaded", "rewardedFailedToPlay r no ad loaded"}));

  r.net.RequestInterstitial("i", {});
  r.At(1);
  r.net.ShowInterstitial("i");
  EXPECT_EQ(r.net.Screen().kind, TestAdKind::Interstitial);
  // No rewarded video was loaded either, yet the reason given is the occupied screen, so that
  // check comes before the one for a loaded ad.
  r.net.ShowRewardedVideo("r");  // another ad is on screen
  EXPECT_EQ(r.At(2), (Lines{"interstitialShown i", "rewardedFailedToPlay r another ad is on screen"}));
  EXPECT_TRUE(r.net.Close(nullptr));
  EXPECT_EQ(r.At(3), Lines{"interstitialDismissed i"});
  // The show used the ad up, so the unit is empty after the close and has to be requested again.
  EXPECT_FALSE(r.net.Loaded(AdFormat::Interstitial));

  // A forced show failure uses the loaded ad up as well.
  r.net.RequestInterstitial("i", {});
  r.At(4);
  // Set after the load has succeeded, so it is the show alone that fails. Nothing goes on screen,
  // which the check for None confirms.
  r.net.SetFailures(kAdFailShow);
  r.net.ShowInterstitial("i");
  EXPECT_EQ(r.At(5), Lines{"interstitialFailed i the ad could not be shown"});
  EXPECT_FALSE(r.net.Loaded(AdFormat::Interstitial));
  EXPECT_EQ(r.net.Screen().kind, TestAdKind::None);
}

TEST(TestAdNetwork, ARewardedVideoCountsDownRewardsOnceAndClosesOnlyAfterItsEnd) {
  TestAdOptions o;
  o.loadDelaySeconds = 0;
  o.videoSeconds = 10;
  Rig r(o);
  r.PrepareAll();
  r.net.RequestRewardedVideo("r", {});
  r.At(0);
  r.net.ShowRewardedVideo("r");
  // The video started at 0 and lasts 10 seconds, so at 4 there are 6 left.
  EXPECT_EQ(r.At(4), Lines{"rewardedShown r"});
  EXPECT_DOUBLE_EQ(r.net.Screen().secondsLeft, 6);
  std::string why;
  // A refused close leaves the video running and puts the reason in why; the reward still arrives
  // at 10.
  EXPECT_FALSE(r.net.Close(&why));
  EXPECT_NE(why.find("countdown"), std::string::npos);
  EXPECT_EQ(r.At(9.9), Lines{});
  EXPECT_EQ(r.At(10), Lines{"rewardedReceivedReward r Coins 10"});  // the poll that sees the end
  EXPECT_TRUE(r.net.Screen().rewarded);
  EXPECT_EQ(r.At(30), Lines{});  // the end card stays until the player closes it
  EXPECT_TRUE(r.net.Close(nullptr));
  EXPECT_EQ(r.At(30), Lines{"rewardedClosed r"});
  EXPECT_EQ(r.net.Rewards(), 1);

  // The QA shortcut ends the countdown at once; a forced play failure uses the video up.
  r.net.RequestRewardedVideo("r", {});
  r.At(31);
  r.net.ShowRewardedVideo("r");
  // Returns true because a countdown is running. Shown and reward then come out of one poll, in
  // that order.
  EXPECT_TRUE(r.net.FinishVideo());
  EXPECT_EQ(r.At(31), (Lines{"rewardedShown r", "rewardedReceivedReward r Coins 10"}));
  r.net.Close(nullptr);
  r.net.RequestRewardedVideo("r", {});
  // This poll loads the third video and also flushes the close made just before it, so its lines
  // are not compared.
  r.At(32);
  r.At(33);
  r.net.SetFailures(kAdFailPlay);
  r.net.ShowRewardedVideo("r");
  EXPECT_EQ(r.At(34), Lines{"rewardedFailedToPlay r the video could not be played"});
  EXPECT_FALSE(r.net.Loaded(AdFormat::RewardedVideo));
  // With no video on screen there is no countdown to end, so the call is refused.
  EXPECT_FALSE(r.net.FinishVideo());
}

TEST(TestAdNetwork, TheBannerShowsOnceLoadedHidesOnRequestRetriesAfterAFailureAndLoadedAdsExpire) {
  TestAdOptions o;
  o.loadDelaySeconds = 1;
  o.fill = 0;
  o.expirySeconds = 100;
  Rig r(o);
  r.PrepareAll();
  r.net.CreateBanner("b", BannerPosition::BottomCenter);
  // Fill is 0, so the first load is sure to fail, 1 second after the banner was created.
  EXPECT_EQ(r.At(1), Lines{"bannerFailed b no fill"});
  // Raised before the retry is due. The failure came at 1 and the wait is 30 seconds, so the retry
  // starts at 31 and, with the delay of 1, answers at 32.
  r.net.SetFill(1);
  EXPECT_EQ(r.At(30.9), Lines{});
  EXPECT_EQ(r.At(31), Lines{});                     // the retry goes out...
  EXPECT_EQ(r.At(32), Lines{"bannerLoaded b 90"});  // ...and answers after the delay
  EXPECT_TRUE(r.net.BannerOnScreen());
  r.net.SetBannerVisible("b", false);
  EXPECT_FALSE(r.net.BannerOnScreen());
  r.net.SetBannerVisible("b", true);
  EXPECT_TRUE(r.net.BannerOnScreen());
  EXPECT_EQ(r.At(500), Lines{});  // banners do not expire

  // Requested at 500 and loaded at 501. The 100 seconds count from the load, so the ad is still
  // there at 600.9 and expires at 601; counted from the request it would have gone at 600.
  r.net.RequestInterstitial("i", {});
  EXPECT_EQ(r.At(501), Lines{"interstitialLoaded i"});
  EXPECT_EQ(r.At(600.9), Lines{});
  EXPECT_EQ(r.At(601), Lines{"interstitialExpired i"});
  EXPECT_FALSE(r.net.Loaded(AdFormat::Interstitial));
}

TEST(TestAdNetwork, TheOfferwallOpensWhenAvailablePaysCompletedOffersOnRequestAndFailsAsForced) {
  double now = 0;
  TestAdOptions o;
  // Captures the local clock by reference. Both walls in this test are built from these options
  // and so share the same time.
  o.now = [&] { return now; };
  o.loadDelaySeconds = 1;
  TestOfferwall wall(o);
  std::vector<std::string> events;
  OfferwallEvents e;
  e.availabilityChanged = [&](bool a) { events.push_back(a ? "available" : "unavailable"); };
  e.opened = [&] { events.push_back("opened"); };
  e.closed = [&] { events.push_back("closed"); };
  e.showFailed = [&](const std::string& why) { events.push_back("showFailed " + why); };
  e.credited = [&](const std::map<std::string, std::string>& c) {
    events.push_back("credited " + c.at("credits") + "/" + c.at("totalCredits"));
  };
  e.creditRequestFailed = [&](const std::string& why) { events.push_back("creditFailed " + why); };
  // Does for the offerwall what Rig::At does for the ads: set the time, clear, poll, return the
  // new events. It polls wall only.
  auto at = [&](double t) {
    now = t;
    events.clear();
    wall.Poll();
    return events;
  };
  wall.SetEventListener(e);
  wall.SetClientSideCredits(true);
  // Shown before Init, so the wall cannot be available; the failure arrives as an event at the
  // next poll.
  wall.ShowOfferwall("P");
  EXPECT_EQ(at(0), Lines{"showFailed the offerwall is not available"});
  wall.Init("de000001");
  {
    testsupport::ErrorCapture errors;
    wall.ValidateIntegration();  // all in place: nothing to say
    EXPECT_TRUE(errors.messages.empty());
  }
  EXPECT_EQ(at(1), Lines{"available"});
  EXPECT_FALSE(wall.CompleteOffer(0));  // no wall open
  wall.ShowOfferwall("P");
  EXPECT_TRUE(wall.Showing());
  EXPECT_EQ(at(1), Lines{"opened"});
  EXPECT_TRUE(wall.CompleteOffer(0));
  EXPECT_FALSE(wall.CompleteOffer(0));  // done already
  EXPECT_TRUE(wall.CompleteOffer(2));
  wall.RequestCredits();
  // Offers 0 and 2 pay 170 together, and the refused second try at offer 0 adds nothing. The first
  // number is what is new since the last request, the second the running total.
  EXPECT_EQ(at(2), Lines{"credited 170/170"});
  wall.RequestCredits();
  // A request with nothing new is still answered, with 0 credits and the total unchanged.
  EXPECT_EQ(at(3), Lines{"credited 0/170"});
  wall.SetFailures(kAdFailCredit);
  wall.RequestCredits();
  EXPECT_EQ(at(4), Lines{"creditFailed network error"});
  EXPECT_TRUE(wall.Close());
  EXPECT_EQ(at(4), Lines{"closed"});
  wall.SetFailures(kAdFailOfferwall);
  wall.ShowOfferwall("P");
  EXPECT_EQ(at(5), Lines{"showFailed the offerwall could not be shown"});
  EXPECT_FALSE(wall.Showing());

  TestOfferwall keyless(o);
  keyless.SetEventListener(e);
  keyless.Init("");
  {
    testsupport::ErrorCapture errors;
    keyless.ValidateIntegration();  // the key is missing, credits go to no app
    ASSERT_EQ(errors.messages.size(), 2u);
    for (const auto& line : errors.messages) EXPECT_EQ(line.find("de000001"), std::string::npos);
  }
  now = 10;
  events.clear();
  // Polled directly, because the at helper drives the other wall. At 10 the load delay of 1 second
  // is long over.
  keyless.Poll();
  EXPECT_EQ(events, Lines{"unavailable"});
}

TEST(TestAdNetwork, FailureKindsParseFromTheirNames) {
  struct Case {
    const char* text;
    bool ok;
    TestAdFailures failures;
  };
  const Case cases[] = {
      {"none", true, kAdFailNone},
      {"load", true, kAdFailLoad},
      {"play,show", true, kAdFailPlay | kAdFailShow},
      {"offerwall,credit,load", true, kAdFailOfferwall | kAdFailCredit | kAdFailLoad},
      {"", false, 0},
      {"loads", false, 0},
      {"load,", false, 0},
      {"Load", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no successful case expects, so a parser that returns true without writing
    // the result is caught.
    TestAdFailures out = 99;
    std::string error;
    EXPECT_EQ(ParseAdFailures(c.text, &out, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.failures) << c.text;
    } else {
      // A single bad item fails the whole text: "load," is refused although its first name is
      // known, and "Load" because case matters.
      EXPECT_NE(error.find("unknown ad failure"), std::string::npos) << c.text;
    }
  }
}
