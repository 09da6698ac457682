// The test ads' videos on the running game: the rewarded video and the interstitial play the
// devkit's clip (frames decoded and counted on the game's clock, its sound handed to the
// headless audio), the frame drawn in the ad's screen area, the countdown, close and reward
// rules as they were, closing stopping picture and sound, and a clip that will not play
// leaving the still card, reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "ClipMaker.h"
#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "core/AppManager.h"
#include "core/GameSupport.h"
#include "framework/scene/Node.h"
#include "framework/video/VideoPlayer.h"
#include "framework/widgets/Image.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/ManualClock.h"
#include "platform/headless/SilentAudio.h"
#include "support/ErrorCapture.h"
#include "support/GameHarness.h"

using platform::devkit::TestAdKind;
using testsupport::GameHarness;

namespace {

struct VideoGame {
  explicit VideoGame(std::function<void(pellumo::app::HostOptions&)> prepare = {})
      : g([&](pellumo::app::HostOptions& o) {
          o.adDelaySeconds = 0;
          if (prepare) prepare(o);
        }) {}
  void Start() {
    ASSERT_TRUE(g.BootToGame());
    g.host->Wait(3.1);  // the ads start and load
  }
  platform::devkit::TestAdNetwork& network() { return g.host->AdNetwork(); }
  pellumo::app::TestAdOverlay& overlay() { return g.host->AdOverlay(); }
  platform::headless::SilentAudio& audio() { return *g.host->Audio(); }
  const ADVFramework::VideoPlayer* clip() { return overlay().ClipPlayer(); }
  double Now() { return g.host->Clock()->SecondsSinceStartup(); }
  bool Active(const std::string& path) {
    ADVFramework::Node* n = g.host->FindNode(path);
    EXPECT_NE(n, nullptr) << path;
    return n && n->ActiveInHierarchy();
  }
  // The colour drawn at the point (fx, fy) of the clip's picture, in the frame as a screenshot
  // draws it.
  void ClipPixel(const std::string& clipNode, double fx, double fy, int rgb[3]) {
    ADVFramework::Node* n = g.host->FindNode(clipNode);
    ASSERT_NE(n, nullptr);
    const pellumo::clip::ClipRecipe recipe;
    const ADVFramework::Rect r = n->GetBehaviour<ADVFramework::Image>()->DrawRect(
        n->WorldRect(), {static_cast<float>(recipe.width), static_cast<float>(recipe.height)});
    std::string error;
    auto renderer = g.host->DrawOffscreen(&error);
    ASSERT_NE(renderer, nullptr) << error;
    const platform::PixelBuffer px = renderer->ReadPixels();
    const int x = static_cast<int>(r.x + fx * r.w), y = static_cast<int>(r.y + fy * r.h);
    for (int k = 0; k < 3; ++k) rgb[k] = px.At(x, y)[k];
  }

  int rewards = 0, closed = 0, failed = 0;
  void ShowVideo() {
    g.main().gameSupport->adsHandler->ShowRewardedVideo([this] { ++rewards; }, [this] { ++closed; },
                                                        [this] { ++failed; });
    g.host->Frame();
  }

  GameHarness g;
};

// The sky of the clip at the height of (_, fy): left of the ball's path and below the clouds.
void SkyAt(double fy, uint8_t rgb[3]) {
  const pellumo::clip::ClipRecipe recipe;
  pellumo::clip::SkyColour(recipe, static_cast<int>(fy * recipe.height), rgb);
}

}  // namespace

TEST(AdVideo, TheRewardedVideoPlaysTheClipWithItsSoundAndKeepsItsCountdownCloseAndReward) {
  VideoGame a;
  a.Start();
  a.ShowVideo();
  ASSERT_EQ(a.overlay().Showing(), TestAdKind::RewardedVideo);
  const auto* clip = a.clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(clip->Playing());
  EXPECT_EQ(clip->Path(), std::string(PELLUMO_ASSETS_DIR) + "/devkit/test_ad.ogv");
  const double started = a.Now() - clip->ClipSeconds();

  a.g.host->Wait(2);
  // Frames on the game's clock: every frame due by now (24 a second) decoded, none more.
  EXPECT_NEAR(a.Now() - started, clip->ClipSeconds(), 1e-3);
  EXPECT_EQ(clip->FramesDecoded(), 1 + static_cast<int>(std::floor(clip->ClipSeconds() * 24 + 1e-6)));
  EXPECT_GE(clip->FramesDecoded(), 48);
  // Its sound went to the audio, a quarter second ahead of the picture.
  EXPECT_TRUE(a.audio().StreamOpen());
  EXPECT_EQ(a.audio().StreamRate(), 22050);
  EXPECT_EQ(a.audio().StreamedSamples(), clip->SamplesHanded());
  EXPECT_NEAR(static_cast<double>(a.audio().StreamedSamples()), (clip->ClipSeconds() + 0.25) * 22050, 2);

  // The decoded frame is what the screen area shows, in place of the still card's emoji.
  EXPECT_TRUE(a.Active("AdOverlay/RewardedVideo/Screen/Clip"));
  EXPECT_FALSE(a.Active("AdOverlay/RewardedVideo/Screen/Emoji"));
  EXPECT_FALSE(a.Active("AdOverlay/RewardedVideo/Screen/Headline"));
  EXPECT_TRUE(a.Active("AdOverlay/RewardedVideo/Caption"));
  int drawn[3];
  uint8_t sky[3];
  a.ClipPixel("AdOverlay/RewardedVideo/Screen/Clip", 0.08, 0.5, drawn);
  SkyAt(0.5, sky);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(drawn[k], sky[k], 10) << k;
  a.ClipPixel("AdOverlay/RewardedVideo/Screen/Clip", 0.08, 0.05, drawn);
  SkyAt(0.05, sky);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(drawn[k], sky[k], 10) << k;

  // The countdown's rules are the network's, as before: no close until it ends, one reward.
  std::string why;
  EXPECT_FALSE(a.overlay().Close(&why));
  EXPECT_FALSE(why.empty());
  a.g.host->Wait(13.2);
  EXPECT_EQ(a.rewards, 1);
  EXPECT_EQ(a.closed, 0);
  EXPECT_GE(clip->Loops(), 2) << "it looped while the countdown ran";
  // Rewarded: the clip plays to its end and holds its last frame; its sound ends.
  a.g.host->Wait(5.1);
  EXPECT_TRUE(clip->Ended());
  EXPECT_TRUE(a.Active("AdOverlay/RewardedVideo/Screen/Clip"));
  const int64_t handed = a.audio().StreamedSamples();
  const int frames = clip->FramesDecoded();
  a.g.host->Wait(1);
  EXPECT_EQ(a.audio().StreamedSamples(), handed);
  EXPECT_EQ(clip->FramesDecoded(), frames);

  // Closing stops the picture and the sound.
  ASSERT_TRUE(a.overlay().Close(&why)) << why;
  a.g.host->Frames(2);
  EXPECT_EQ(a.overlay().Showing(), TestAdKind::None);
  EXPECT_EQ(a.rewards, 1);
  EXPECT_EQ(a.closed, 1);
  EXPECT_EQ(a.failed, 0);
  EXPECT_FALSE(a.audio().StreamOpen());
  EXPECT_FALSE(ADVFramework::AppManager::Instance().videoManager->AnyPlaying());
  EXPECT_TRUE(ADVFramework::AppManager::Instance().videoManager->Pictures().empty());
}

TEST(AdVideo, TheInterstitialLoopsTheClipUntilClosedAndEachShowStartsItOver) {
  VideoGame a;
  a.Start();
  ASSERT_TRUE(a.g.main().gameSupport->adsHandler->ShowInterstitial([] {}));
  a.g.host->Frame();
  ASSERT_EQ(a.overlay().Showing(), TestAdKind::Interstitial);
  EXPECT_TRUE(a.Active("AdOverlay/Interstitial/Card/Art/Clip"));
  EXPECT_FALSE(a.Active("AdOverlay/Interstitial/Card/Art/Emoji"));
  a.g.host->Wait(6);
  const auto* clip = a.clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Loops(), 1);
  EXPECT_TRUE(clip->Playing());
  EXPECT_EQ(clip->FramesDecoded(), 1 + static_cast<int>(std::floor((clip->ClipSeconds() + 5) * 24 + 1e-6)));
  int drawn[3];
  uint8_t sky[3];
  a.ClipPixel("AdOverlay/Interstitial/Card/Art/Clip", 0.08, 0.5, drawn);
  SkyAt(0.5, sky);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(drawn[k], sky[k], 10) << k;

  ASSERT_TRUE(a.overlay().Close(nullptr));
  a.g.host->Frames(2);
  EXPECT_FALSE(a.audio().StreamOpen());
  EXPECT_EQ(a.overlay().ClipPlayer(), nullptr);
  // The next interstitial plays the clip from its start.
  ASSERT_TRUE(a.g.main().gameSupport->adsHandler->ShowInterstitial([] {}));
  a.g.host->Frame();
  ASSERT_NE(a.clip(), nullptr);
  EXPECT_LE(a.clip()->FramesDecoded(), 2);
  EXPECT_EQ(a.clip()->Loops(), 0);
  EXPECT_EQ(a.audio().StreamsOpened(), 2);
}

TEST(AdVideo, AClipThatCannotBePlayedLeavesTheStillCardReportedOnceAndTheRulesHold) {
  testsupport::ErrorCapture errors;
  testsupport::TempDir clips;
  const std::string cut = clips.File("cut.ogv");
  {
    std::ifstream in(std::string(PELLUMO_ASSETS_DIR) + "/devkit/test_ad.ogv", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 5000);
  }
  VideoGame a([&](pellumo::app::HostOptions& o) { o.adClipPath = cut; });
  a.Start();
  a.network().SetVideoSeconds(2);
  for (int show = 0; show < 2; ++show) {
    a.ShowVideo();
    ASSERT_EQ(a.overlay().Showing(), TestAdKind::RewardedVideo) << show;
    ASSERT_NE(a.clip(), nullptr);
    EXPECT_TRUE(a.clip()->Failed());
    // The still card, as before there was a clip.
    EXPECT_TRUE(a.Active("AdOverlay/RewardedVideo/Screen/Emoji"));
    EXPECT_TRUE(a.Active("AdOverlay/RewardedVideo/Screen/Headline"));
    EXPECT_FALSE(a.Active("AdOverlay/RewardedVideo/Screen/Clip"));
    EXPECT_FALSE(a.Active("AdOverlay/RewardedVideo/Caption"));
    EXPECT_FALSE(a.overlay().Close(nullptr));
    a.g.host->Wait(2.1);
    EXPECT_EQ(a.rewards, show + 1);
    ASSERT_TRUE(a.overlay().Close(nullptr));
    a.g.host->Frames(2);
    EXPECT_EQ(a.closed, show + 1);
  }
  EXPECT_EQ(a.audio().StreamsOpened(), 0);
  int reports = 0;
  for (const auto& m : errors.messages)
    reports += m.find("video " + cut + " not played: cut short") != std::string::npos;
  EXPECT_EQ(reports, 1);
}
