// Whole frames against reference PNGs: every pixel must match. The references were drawn by
// the renderer before its fast paths (opaque fills and images without blending, cached text,
// skipped clears) went in, so any of those that changes a pixel fails here.
//
// The views are frozen copies of their templates (tests/fixtures/frames/ui), so the references
// guard the renderer and stay valid while the game's own views change.
// PELLUMO_UPDATE_REFERENCE_FRAMES=1 rewrites the references from what is drawn now.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/TempDir.h"

using namespace ADVFramework;
using platform::desktop::SdlRenderer;

namespace {

const std::filesystem::path kFrames = std::filesystem::path(PELLUMO_TEST_DATA) / "frames";

// A PNG's pixels as RGBA, rows without padding; empty when it cannot be read.
platform::PixelBuffer ReadPng(const std::string& path) {
  platform::PixelBuffer out;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return out;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) return out;
  out.width = s->w;
  out.height = s->h;
  out.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(out.rgba.data() + static_cast<size_t>(y) * s->w * 4,
                static_cast<const Uint8*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
  SDL_FreeSurface(s);
  return out;
}

// Equal, or how many pixels differ and where the first one is.
::testing::AssertionResult SamePixels(const platform::PixelBuffer& got, const platform::PixelBuffer& want) {
  if (want.Empty()) return ::testing::AssertionFailure() << "no reference";
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << ", reference " << want.width
                                         << "x" << want.height;
  int differ = 0, fx = -1, fy = -1;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (std::memcmp(got.At(x, y), want.At(x, y), 4) != 0 && differ++ == 0) fx = x, fy = y;
  if (differ == 0) return ::testing::AssertionSuccess();
  const uint8_t* g = got.At(fx, fy);
  const uint8_t* w = want.At(fx, fy);
  return ::testing::AssertionFailure() << differ << " pixels differ; first at (" << fx << "," << fy << "): (" << +g[0]
                                       << "," << +g[1] << "," << +g[2] << "," << +g[3] << ") against (" << +w[0] << ","
                                       << +w[1] << "," << +w[2] << "," << +w[3] << ")";
}

// A PNG of a w×h picture: a diagonal colour ramp, with `alpha` everywhere (opaque or not) and
// a transparent hole in the middle when `hole`.
std::vector<uint8_t> RampPng(int w, int h, Uint8 alpha, bool hole) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      bool inHole = hole && x > w / 3 && x < 2 * w / 3 && y > h / 3 && y < 2 * h / 3;
      p[0] = static_cast<Uint8>(255 * x / w);
      p[1] = static_cast<Uint8>(255 * y / h);
      p[2] = static_cast<Uint8>(255 - 255 * (x + y) / (w + h));
      p[3] = inHole ? 0 : alpha;
    }
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  IMG_SavePNG_RW(s, rw, 0);
  out.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

struct FrameCase {
  const char* name;   // the reference is frames/<name>.png
  int width, height;  // pixels of the target
  // Draws the frame (twice or more is allowed: the last one counts).
  std::function<void(SdlRenderer&)> draw;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// Templates instantiated in order over one canvas, run for `seconds` of fixed frames so their
// entrance animations and particles have moved, then drawn.
std::function<void(SdlRenderer&)> Views(std::vector<std::string> templates, float seconds) {
  return [templates, seconds](SdlRenderer& renderer) {
    TemplateLibrary library(kFrames / "ui");
    Node root("Canvas");
    root.SetCanvasSize({750, 1334});
    for (auto& t : templates) {
      std::string error;
      ASSERT_NE(library.Instantiate(t, root, &error), nullptr) << error;
    }
    FrameLoop loop(root);
    loop.onLayout = [](Node& r) { LayoutSystem::Apply(r); };
    loop.Advance(seconds);
    SceneRenderer scene(renderer);
    scene.Render(root);
    scene.Render(root);  // the second of two unchanged frames must look the same
  };
}

// Pictures and panels straight through the draw list, letterboxed: opaque and translucent
// sprites, tinted and rounded, clips, text in colour and with alpha, emoji.
void DrawListFrame(SdlRenderer& renderer, bool coverFirst) {
  std::string error;
  ASSERT_TRUE(renderer.RegisterImage("opaque", RampPng(64, 48, 255, false), &error)) << error;
  ASSERT_TRUE(renderer.RegisterImage("holed", RampPng(64, 48, 255, true), &error)) << error;
  ASSERT_TRUE(renderer.RegisterImage("glass", RampPng(40, 40, 140, false), &error)) << error;
  platform::DrawList list;
  if (coverFirst) list.FillRect({0, 0, 750, 1334}, {0.95f, 0.92f, 0.85f, 1});
  else list.FillRect({40, 40, 670, 300}, {0.2f, 0.5f, 0.9f, 1}, 30);
  list.Image("opaque", {60, 380, 300, 220});
  list.Image("opaque", {390, 380, 300, 220}, {1, 0.6f, 0.3f, 1});
  list.Image("opaque", {60, 630, 300, 220}, {1, 1, 1, 0.5f});
  list.Image("opaque", {390, 630, 300, 220}, {1, 1, 1, 1}, 40);
  list.Image("holed", {60, 880, 300, 220});
  list.Image("glass", {390, 880, 300, 220}, {0.5f, 1, 1, 1});
  list.FillRect({200, 500, 350, 260}, {0.1f, 0.1f, 0.2f, 0.4f}, 24);
  list.PushClip({100, 1120, 400, 120});
  list.FillRect({0, 1100, 750, 200}, {0.3f, 0.75f, 0.45f, 1});
  list.Image("opaque", {420, 1110, 200, 150});
  platform::TextCmd text;
  text.text = "Clipped words 🐱 wrap\nacross lines";
  text.font = "bold";
  text.size = 44;
  text.color = {0.15f, 0.2f, 0.35f, 1};
  text.rect = {110, 1125, 380, 200};
  text.wrap = true;
  list.Text(text);
  list.PopClip();
  text.text = "Half-seen 🍕 text";
  text.font = "default";
  text.size = 36;
  text.color = {0.9f, 0.2f, 0.3f, 0.6f};
  text.rect = {60, 1250, 630, 60};
  text.hAlign = platform::TextHAlign::Center;
  text.wrap = false;
  list.Text(text);
  text.text = "White";
  text.color = {1, 1, 1, 1};
  text.rect = {60, 60, 300, 60};
  text.hAlign = platform::TextHAlign::Left;
  list.Text(text);
  renderer.Draw(list, 750, 1334);
  renderer.Draw(list, 750, 1334);
}

const FrameCase kCases[] = {
    {"showcase", 375, 667, Views({"showcase"}, 1.0f)},
    {"home_settings", 375, 667, Views({"home_view", "popup_settings"}, 0.5f)},
    {"boot", 375, 667, Views({"boot_view"}, 0.5f)},
    {"question", 375, 667, Views({"gameplay_view"}, 0.5f)},
    {"drawlist_letterboxed", 300, 400, [](SdlRenderer& r) { DrawListFrame(r, true); }},
    {"drawlist_uncovered", 300, 533, [](SdlRenderer& r) { DrawListFrame(r, false); }},
};

class ReferenceFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ReferenceFrame, MatchesItsReferencePixelForPixel) {
  const FrameCase& c = GetParam();
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  options.background = {1, 1, 1, 1};
  options.letterbox = {0.1f, 0.1f, 0.1f, 1};
  std::string error;
  auto renderer = SdlRenderer::CreateOffscreen(c.width, c.height, options, &error);
  ASSERT_NE(renderer, nullptr) << error;
  c.draw(*renderer);
  if (HasFatalFailure()) return;
  const std::string reference = (kFrames / (std::string(c.name) + ".png")).string();
  if (const char* update = std::getenv("PELLUMO_UPDATE_REFERENCE_FRAMES"); update && std::string(update) == "1") {
    ASSERT_TRUE(renderer->SavePng(reference, &error)) << error;
    GTEST_SKIP() << "reference rewritten: " << reference;
  }
  auto result = SamePixels(renderer->ReadPixels(), ReadPng(reference));
  if (!result) {
    const std::string actual =
        (std::filesystem::temp_directory_path() / (std::string(c.name) + "-actual.png")).string();
    renderer->SavePng(actual, &error);
    ADD_FAILURE() << reference << ": " << result.message() << " (this frame: " << actual << ")";
  }
}

// Frames redrawn only where they changed must come out as the same frames drawn whole.
platform::desktop::SdlRendererOptions FrameOptions() {
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  options.background = {1, 1, 1, 1};
  options.letterbox = {0.1f, 0.1f, 0.1f, 1};
  return options;
}

// One thing of the sample list changed: what a frame of a running game changes.
struct Knobs {
  float panelX = 200;
  platform::RectF glass{390, 880, 300, 220};
  float tintAlpha = 0.5f;
  std::string clipped = "Clipped words 🐱 wrap\nacross lines";
  float halfSeenX = 60;
  float clipY = 1120;
  bool extra = false;
  bool extraClip = false;
  bool sparkle = false;  // one more picture between others, as a particle born
};

platform::DrawList SampleList(const Knobs& k) {
  platform::DrawList list;
  list.FillRect({40, 40, 670, 300}, {0.2f, 0.5f, 0.9f, 1}, 30);
  list.Image("opaque", {60, 380, 300, 220});
  if (k.sparkle) list.Image("glass", {330, 590, 37, 29}, {1, 1, 0.6f, 0.8f});
  list.Image("opaque", {60, 630, 300, 220}, {1, 1, 1, k.tintAlpha});
  list.Image("opaque", {390, 630, 300, 220}, {1, 1, 1, 1}, 40);
  list.Image("holed", {60, 880, 300, 220});
  list.Image("glass", k.glass, {0.5f, 1, 1, 1});
  list.FillRect({k.panelX, 500, 350, 260}, {0.1f, 0.1f, 0.2f, 0.4f}, 24);
  list.PushClip({100, k.clipY, 400, 120});
  list.FillRect({0, 1100, 750, 200}, {0.3f, 0.75f, 0.45f, 1});
  list.Image("opaque", {420, 1110, 200, 150});
  platform::TextCmd text;
  text.text = k.clipped;
  text.font = "bold";
  text.size = 44;
  text.color = {0.15f, 0.2f, 0.35f, 1};
  text.rect = {110, 1125, 380, 200};
  text.wrap = true;
  list.Text(text);
  list.PopClip();
  text.text = "Half-seen 🍕 text";
  text.font = "default";
  text.size = 36;
  text.color = {0.9f, 0.2f, 0.3f, 0.6f};
  text.rect = {k.halfSeenX, 1250, 630, 60};
  text.hAlign = platform::TextHAlign::Center;
  text.wrap = false;
  list.Text(text);
  if (k.extra) list.FillRect({300, 300, 40, 40}, {1, 0, 0, 1});
  if (k.extraClip) {
    list.PushClip({0, 0, 200, 200});
    list.FillRect({150, 150, 100, 100}, {0, 0, 1, 0.5f});
    list.PopClip();
  }
  return list;
}

void RegisterSamplePictures(SdlRenderer& renderer) {
  std::string error;
  ASSERT_TRUE(renderer.RegisterImage("opaque", RampPng(64, 48, 255, false), &error)) << error;
  ASSERT_TRUE(renderer.RegisterImage("holed", RampPng(64, 48, 255, true), &error)) << error;
  ASSERT_TRUE(renderer.RegisterImage("glass", RampPng(40, 40, 140, false), &error)) << error;
}

struct ChangeCase {
  const char* name;
  std::function<void(Knobs&)> change;
  bool partial;  // whether only part of the target is to be drawn again
};

TEST(PartialFrames, AChangedListRedrawnWhereItChangedEqualsItDrawnWhole) {
  const ChangeCase cases[] = {
      {"a translucent rounded panel moves", [](Knobs& k) { k.panelX = 213.5f; }, true},
      {"a scaled translucent picture moves over scaled ones",
       [](Knobs& k) {
         k.glass = {250, 800, 300, 220};
       },
       true},
      {"a picture's alpha changes", [](Knobs& k) { k.tintAlpha = 0.8f; }, true},
      {"clipped text with an emoji changes", [](Knobs& k) { k.clipped = "Other words 🐶"; }, true},
      {"text with an emoji moves half out of the canvas", [](Knobs& k) { k.halfSeenX = 410; }, true},
      {"a clip moves", [](Knobs& k) { k.clipY = 1150; }, false},
      {"a command is added", [](Knobs& k) { k.extra = true; }, true},
      {"a clip with a panel in it is added", [](Knobs& k) { k.extraClip = true; }, false},
      {"a small scaled picture comes between others", [](Knobs& k) { k.sparkle = true; }, true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Knobs before, after;
    c.change(after);
    std::string error;
    auto stepped = SdlRenderer::CreateOffscreen(300, 533, FrameOptions(), &error);
    auto whole = SdlRenderer::CreateOffscreen(300, 533, FrameOptions(), &error);
    ASSERT_TRUE(stepped && whole) << error;
    RegisterSamplePictures(*stepped);
    RegisterSamplePictures(*whole);
    stepped->Draw(SampleList(before), 750, 1334);
    stepped->Draw(SampleList(after), 750, 1334);
    whole->Draw(SampleList(after), 750, 1334);
    const std::vector<int> region = stepped->LastDrawnRegion();
    const bool wasPartial = region[2] * region[3] < 300 * 533;
    EXPECT_EQ(wasPartial, c.partial) << region[0] << "," << region[1] << " " << region[2] << "x" << region[3];
    EXPECT_TRUE(SamePixels(stepped->ReadPixels(), whole->ReadPixels()));
    // Back again: what the change uncovered is drawn as before.
    stepped->Draw(SampleList(before), 750, 1334);
    auto first = SdlRenderer::CreateOffscreen(300, 533, FrameOptions(), &error);
    ASSERT_TRUE(first) << error;
    RegisterSamplePictures(*first);
    first->Draw(SampleList(before), 750, 1334);
    EXPECT_TRUE(SamePixels(stepped->ReadPixels(), first->ReadPixels()));
  }
}

// The frozen views running (bouncing tiles, pulses, particles, entrances), drawn frame after
// frame as a window does, against each frame drawn whole on a target of its own.
TEST(PartialFrames, RunningViewsDrawnFrameByFrameEqualTheirFramesDrawnWhole) {
  const std::vector<std::vector<std::string>> views = {{"home_view"}, {"showcase"}, {"boot_view"}, {"gameplay_view"}};
  for (const auto& templates : views) {
    SCOPED_TRACE(templates.front());
    TemplateLibrary library(kFrames / "ui");
    Node root("Canvas");
    root.SetCanvasSize({750, 1334});
    for (auto& t : templates) {
      std::string error;
      ASSERT_NE(library.Instantiate(t, root, &error), nullptr) << error;
    }
    FrameLoop loop(root);
    loop.onLayout = [](Node& r) { LayoutSystem::Apply(r); };
    std::string error;
    auto window = SdlRenderer::CreateOffscreen(375, 667, FrameOptions(), &error);
    ASSERT_NE(window, nullptr) << error;
    SceneRenderer scene(*window);
    int partial = 0;
    for (int frame = 1; frame <= 150; ++frame) {
      loop.Advance(1.0f / 60, 1.0f / 60);
      if (!scene.Render(root)) continue;
      const std::vector<int> region = window->LastDrawnRegion();
      partial += region[2] * region[3] < 375 * 667;
      if (frame % 9 != 0) continue;
      auto whole = SdlRenderer::CreateOffscreen(375, 667, FrameOptions(), &error);
      ASSERT_NE(whole, nullptr) << error;
      SceneRenderer fresh(*whole);
      fresh.Render(root);
      ASSERT_TRUE(SamePixels(window->ReadPixels(), whole->ReadPixels())) << "frame " << frame;
    }
    EXPECT_GT(partial, 0) << "no frame was drawn in part";
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, ReferenceFrame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FrameCase>& tp) { return std::string(tp.param.name); });

}  // namespace
