// A video's frames on the renderer: one texture whose pixels each new frame replaces, a frame
// drawn again only where that picture shows (and the same pixels as a whole frame), and the
// scene renderer drawing when nothing but the picture changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "platform/desktop/SdlRenderer.h"

using platform::DrawList;
using platform::VideoPicture;
using platform::desktop::SdlRenderer;

namespace {

// A picture of one colour, given as Y'CbCr.
VideoPicture Solid(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  VideoPicture p;
  p.width = w;
  p.height = h;
  p.y.assign(static_cast<size_t>(w) * h, y);
  p.u.assign(static_cast<size_t>(p.ChromaWidth()) * p.ChromaHeight(), u);
  p.v.assign(p.u.size(), v);
  return p;
}
// BT.601 video range: red and green.
const VideoPicture kRed = Solid(64, 48, 81, 90, 240);
const VideoPicture kGreen = Solid(64, 48, 145, 54, 34);

std::unique_ptr<SdlRenderer> Offscreen() {
  std::string error;
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto r = SdlRenderer::CreateOffscreen(150, 267, options, &error);
  EXPECT_NE(r, nullptr) << error;
  return r;
}

DrawList Frame() {
  DrawList list;
  list.FillRect({0, 0, 750, 1334}, {0.5f, 0.5f, 0.5f, 1});
  list.Text({"Score 10", "bold", 48, {1, 1, 1, 1}, {50, 50, 650, 80}});
  list.Image("video/1", {100, 300, 400, 300});
  // Over part of the picture and past it: redrawn inside the picture's pixels only.
  list.FillRect({300, 450, 300, 300}, {1, 1, 1, 0.5f}, 30);
  return list;
}

void ExpectNear(const platform::PixelBuffer& px, int x, int y, int r, int g, int b) {
  const uint8_t* p = px.At(x, y);
  EXPECT_NEAR(p[0], r, 6) << x << "," << y;
  EXPECT_NEAR(p[1], g, 6) << x << "," << y;
  EXPECT_NEAR(p[2], b, 6) << x << "," << y;
}

}  // namespace

TEST(VideoPictures, ANewFrameReplacesThePixelsInPlaceAndOnlyWhereItShowsIsDrawn) {
  auto renderer = Offscreen();
  ASSERT_NE(renderer, nullptr);
  std::string error;
  ASSERT_TRUE(renderer->UpdatePicture("video/1", kRed, &error)) << error;
  const DrawList list = Frame();
  renderer->Draw(list, 750, 1334);
  EXPECT_FALSE(renderer->PicturesUpdated());
  ExpectNear(renderer->ReadPixels(), 60, 90, 255, 0, 0);
  const uint64_t version = renderer->TargetVersion();

  ASSERT_TRUE(renderer->UpdatePicture("video/1", kGreen, &error)) << error;
  EXPECT_TRUE(renderer->PicturesUpdated());
  EXPECT_EQ(renderer->TargetVersion(), version) << "the texture is the same one";
  renderer->Draw(list, 750, 1334);
  // The picture's pixels (20,60)-(100,120) at 150/750 of the canvas, and nothing else.
  const std::vector<int> region = renderer->LastDrawnRegion();
  EXPECT_EQ(region, (std::vector<int>{20, 60, 80, 60}));
  const platform::PixelBuffer partial = renderer->ReadPixels();
  ExpectNear(partial, 60, 90, 0, 255, 0);

  // The same pixels as the frame drawn whole on a fresh target.
  auto fresh = Offscreen();
  ASSERT_TRUE(fresh->UpdatePicture("video/1", kGreen, &error)) << error;
  fresh->Draw(list, 750, 1334);
  EXPECT_EQ(fresh->LastDrawnRegion(), (std::vector<int>{0, 0, 150, 267}));
  EXPECT_EQ(partial.rgba, fresh->ReadPixels().rgba);

  // Another size is a new texture; planes that do not fit the size are refused.
  ASSERT_TRUE(renderer->UpdatePicture("video/1", Solid(32, 32, 81, 90, 240), &error)) << error;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->TextureSize("video/1", &w, &h));
  EXPECT_EQ(w, 32);
  VideoPicture wrong = kGreen;
  wrong.u.pop_back();
  EXPECT_FALSE(renderer->UpdatePicture("video/1", wrong, &error));
  EXPECT_NE(error.find("planes of the wrong size"), std::string::npos) << error;
}

TEST(VideoPictures, TheSceneIsDrawnAgainWhenOnlyTheFrameChanged) {
  auto renderer = Offscreen();
  ASSERT_NE(renderer, nullptr);
  std::string error;
  ASSERT_TRUE(renderer->UpdatePicture("video/1", kRed, &error)) << error;
  ADVFramework::Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  ADVFramework::Node* clip = root.CreateChild("Clip");
  clip->rect = {{0, 0}, {0, 0}, {0, 0}, {100, 300}, {400, 300}, {1, 1}};
  auto* image = clip->AddBehaviour<ADVFramework::Image>();
  image->sprite = "video/1";
  image->preserveAspect = true;  // 64×48 in 400×300: the whole rect
  ADVFramework::SceneRenderer scene(*renderer);
  EXPECT_TRUE(scene.Render(root));
  EXPECT_FALSE(scene.Render(root)) << "nothing changed";
  ASSERT_TRUE(renderer->UpdatePicture("video/1", kGreen, &error)) << error;
  EXPECT_TRUE(scene.Render(root)) << "the same tree, a new frame";
  ExpectNear(renderer->ReadPixels(), 60, 90, 0, 255, 0);
  EXPECT_FALSE(scene.Render(root));
}
