// The game in a window (SDL's display-less drivers, real time): a rewarded test ad's clip is
// decoded as the window's frames go by and the window's own frame shows it, with its sound on
// the audio device.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ClipMaker.h"
#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "core/GameSupport.h"
#include "framework/scene/Node.h"
#include "framework/video/VideoPlayer.h"
#include "framework/widgets/Image.h"
#include "platform/devkit/TestAdNetwork.h"
#include "support/GameHarness.h"

using platform::devkit::TestAdKind;

TEST(WindowVideo, TheWindowsFrameShowsTheDecodedClip) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testsupport::GameHarness g([](pellumo::app::HostOptions& o) {
    o.window = true;
    o.adDelaySeconds = 0;
    // The remote values at once, so the ads start at once.
    o.engagementResources = std::string(PELLUMO_ASSETS_DIR) + "/devkit/remote_values.json";
    o.engagementDelaySeconds = 0;
  });
  ASSERT_TRUE(g.host->Windowed());
  ASSERT_TRUE(g.RunUntil(
      [&] {
        return g.main().gameReady &&
               g.main().gameSupport->adsHandler->IsAdsAvailable(ADVFramework::Advertising::AdsType::RewardedVideo);
      },
      600));
  g.main().gameSupport->adsHandler->ShowRewardedVideo([] {}, [] {}, [] {});
  ASSERT_TRUE(g.RunUntil([&] { return g.host->AdOverlay().Showing() == TestAdKind::RewardedVideo; }, 60));
  const ADVFramework::VideoPlayer* clip = g.host->AdOverlay().ClipPlayer();
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(g.RunUntil([&] { return clip->FramesDecoded() >= 12; }, 600));
  EXPECT_TRUE(clip->HasSound()) << "on the audio device";

  const std::string png = g.dir.File("window.png");
  std::string error;
  ASSERT_TRUE(g.host->Screenshot(png, &error)) << error;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  // The clip's sky, left of the ball's path, where the still card would be its flat colour.
  ADVFramework::Node* node = g.host->FindNode("AdOverlay/RewardedVideo/Screen/Clip");
  ASSERT_NE(node, nullptr);
  const pellumo::clip::ClipRecipe recipe;
  const ADVFramework::Rect r = node->GetBehaviour<ADVFramework::Image>()->DrawRect(
      node->WorldRect(), {static_cast<float>(recipe.width), static_cast<float>(recipe.height)});
  const float k = static_cast<float>(rgba->h) / 1334.0f;  // window pixels a canvas unit
  const float ox = (rgba->w - g.host->Root().WorldRect().w * k) / 2;
  const int x = static_cast<int>(ox + (r.x + 0.08f * r.w) * k), y = static_cast<int>((r.y + 0.5f * r.h) * k);
  const uint8_t* px = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
  uint8_t sky[3];
  pellumo::clip::SkyColour(recipe, recipe.height / 2, sky);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], sky[c], 12) << c;
  SDL_FreeSurface(rgba);
  g.host->Quit();
}
