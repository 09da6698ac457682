// Pictures decoded once, on the decoder's workers when they are handed ahead, and font files
// read once whatever the sizes drawn: counted on the offscreen renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/TempDir.h"

using namespace ADVFramework;
using platform::desktop::SdlRenderer;
using platform::desktop::SdlRendererOptions;

namespace {

// A w×h PNG of one colour.
std::vector<uint8_t> Png(int w, int h, SDL_Color c) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  IMG_SavePNG_RW(s, rw, 0);
  out.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

const SDL_Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// A white canvas drawn offscreen, with an assets folder and an image source of the test's own.
class PictureDecoding : public ::testing::Test {
 public:
  void SetUp() override {
    SdlRendererOptions opt;
    opt.assetsDir = dir.Path().string();
    opt.background = {1, 1, 1, 1};
    opt.imageSource = [this](const std::string& key) -> std::optional<std::vector<uint8_t>> {
      auto it = source.find(key);
      if (it == source.end()) return std::nullopt;
      return it->second;
    };
    std::string error;
    renderer = SdlRenderer::CreateOffscreen(375, 667, opt, &error);
    ASSERT_NE(renderer, nullptr) << error;
    scene = std::make_unique<SceneRenderer>(*renderer);
    canvas.SetCanvasSize({750, 1334});
  }

  void WriteAsset(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir.Path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  Node* Picture(Node& parent, const std::string& sprite, float x, float y) {
    Node* n = parent.CreateChild(sprite);
    n->rect = RectTransform::TopLeft({x, y}, {100, 100});
    n->AddBehaviour<Image>()->sprite = sprite;
    return n;
  }

  // The colour drawn at canvas unit (x, y).
  SDL_Color At(float x, float y) {
    platform::PixelBuffer px = renderer->ReadPixels();
    const uint8_t* p = px.At(static_cast<int>(x / 2), static_cast<int>(y / 2));
    return {p[0], p[1], p[2], p[3]};
  }

  uint64_t Total() const {
    const auto d = renderer->Decodes();
    return d.ahead + d.atDraw;
  }

  testsupport::TempDir dir;
  std::map<std::string, std::vector<uint8_t>> source;
  std::unique_ptr<SdlRenderer> renderer;
  std::unique_ptr<SceneRenderer> scene;
  Node canvas{"Canvas"};
};

::testing::AssertionResult Is(SDL_Color got, SDL_Color want) {
  if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ")";
}

// Where a picture's bytes come from: registered, the image source, the assets folder.
struct Origin {
  const char* name;
  std::function<void(PictureDecoding&, const std::string& key, const std::vector<uint8_t>&)> give;
  bool registered;
};

void PrintTo(const Origin& o, std::ostream* os) { *os << o.name; }

class EachOrigin : public PictureDecoding, public ::testing::WithParamInterface<Origin> {};

TEST_P(EachOrigin, APictureIsDecodedOnceHoweverOftenItIsSizedAndDrawn) {
  GetParam().give(*this, "pic", Png(16, 8, kRed));
  Picture(canvas, "pic", 0, 0);
  Picture(canvas, "pic", 200, 0)->GetBehaviour<Image>()->preserveAspect = true;  // asks its size
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->TextureSize("pic", &w, &h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  for (int i = 0; i < 3; ++i) {
    scene->Invalidate();
    scene->Render(canvas);
  }
  EXPECT_TRUE(Is(At(50, 50), kRed));
  EXPECT_EQ(Total(), 1u);
  // Registered bytes are decoded on a worker; the check at registering decodes nothing.
  EXPECT_EQ(renderer->Decodes().ahead, GetParam().registered ? 1u : 0u);
}

TEST_P(EachOrigin, APreparedScreensFirstFrameDecodesNothing) {
  GetParam().give(*this, "a", Png(8, 8, kRed));
  Node* screen = canvas.CreateChild("Screen");
  screen->rect = RectTransform::TopLeft({0, 0}, {750, 1334});
  Picture(*screen, "a", 0, 0);
  // The other two come from the other origins, so that one screen mixes all three.
  source["b"] = Png(8, 8, kGreen);
  WriteAsset("c.png", Png(8, 8, kBlue));
  Picture(*screen, "b", 200, 0);
  Picture(*screen, "c", 400, 0);
  screen->SetActive(false);
  scene->Render(canvas);  // the screen is hidden: nothing of it is asked for
  EXPECT_EQ(renderer->Decodes().atDraw, 0u);

  scene->Prepare(canvas);
  screen->SetActive(true);
  scene->Render(canvas);  // not waited for: the frame takes each decode as it finishes
  EXPECT_EQ(renderer->Decodes().atDraw, 0u);
  EXPECT_EQ(renderer->Decodes().ahead, 3u);
  EXPECT_TRUE(Is(At(50, 50), kRed));
  EXPECT_TRUE(Is(At(250, 50), kGreen));
  EXPECT_TRUE(Is(At(450, 50), kBlue));
  scene->Prepare(canvas);  // what has its texture is not decoded again
  renderer->WaitForPrepared();
  EXPECT_EQ(Total(), 3u);
}

void Register(PictureDecoding& fixture, const std::string& key, const std::vector<uint8_t>& bytes) {
  std::string error;
  ASSERT_TRUE(fixture.renderer->RegisterImage(key, bytes, &error)) << error;
}
void Serve(PictureDecoding& fixture, const std::string& key, const std::vector<uint8_t>& bytes) {
  fixture.source[key] = bytes;
}
void Ship(PictureDecoding& fixture, const std::string& key, const std::vector<uint8_t>& bytes) {
  fixture.WriteAsset(key + ".png", bytes);
}
std::string OriginName(const ::testing::TestParamInfo<Origin>& origin) { return origin.param.name; }

INSTANTIATE_TEST_SUITE_P(Origins, EachOrigin,
                         ::testing::Values(Origin{"Registered", Register, true}, Origin{"Source", Serve, false},
                                           Origin{"AssetsFile", Ship, false}),
                         OriginName);

TEST_F(PictureDecoding, APictureWhoseBytesComeLaterIsPreparedWhenTheyHaveCome) {
  source["late"] = {};  // its bundle is still loading
  Picture(canvas, "late", 0, 0)->SetActive(false);
  scene->Prepare(canvas);
  renderer->WaitForPrepared();
  EXPECT_EQ(Total(), 0u);
  source["late"] = Png(8, 8, kGreen);
  scene->Prepare(canvas);
  canvas.Child(0)->SetActive(true);
  scene->Render(canvas);
  EXPECT_TRUE(Is(At(50, 50), kGreen));
  EXPECT_EQ(renderer->Decodes().ahead, 1u);
  EXPECT_EQ(renderer->Decodes().atDraw, 0u);
}

TEST_F(PictureDecoding, BytesReplacedBeforeTheirDecodeIsTakenDrawTheNewPicture) {
  std::string error;
  ASSERT_TRUE(renderer->RegisterImage("icon", Png(64, 64, kRed), &error));
  ASSERT_TRUE(renderer->RegisterImage("icon", Png(64, 64, kBlue), &error));
  Picture(canvas, "icon", 0, 0);
  scene->Render(canvas);
  EXPECT_TRUE(Is(At(50, 50), kBlue));
  EXPECT_LE(Total(), 2u);
  ASSERT_TRUE(renderer->RegisterImage("icon", Png(64, 64, kGreen), &error));
  scene->Render(canvas);
  EXPECT_TRUE(Is(At(50, 50), kGreen));
}

TEST_F(PictureDecoding, BrokenBytesInAPictureFormatAreReportedOnceAtTheirFirstDraw) {
  std::vector<std::string> reports;
  platform::SetErrorHandler([&](std::string_view m) { reports.emplace_back(m); });
  std::vector<uint8_t> broken = Png(8, 8, kRed);
  broken.resize(40);  // the signature and the header, no pixels
  std::string error;
  EXPECT_TRUE(renderer->RegisterImage("torn", broken, &error)) << error;
  EXPECT_FALSE(renderer->RegisterImage("junk", {1, 2, 3, 4}, &error));
  EXPECT_NE(error.find("junk"), std::string::npos);
  Picture(canvas, "torn", 0, 0);
  scene->Render(canvas);
  scene->Invalidate();
  scene->Render(canvas);
  platform::SetErrorHandler(nullptr);
  EXPECT_TRUE(Is(At(50, 50), {255, 255, 255, 255}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("'torn' did not load"), std::string::npos) << reports[0];
}

TEST_F(PictureDecoding, AFontFileIsReadOnceForEverySizeItIsDrawnAt) {
  // More sizes than the renderer keeps faces open for, so that some are opened again.
  for (int size = 8; size < 80; ++size) {
    renderer->MeasureText("default", static_cast<float>(size), "Quiz", 0);
    renderer->MeasureText("bold", static_cast<float>(size), "Quiz", 0);
  }
  renderer->MeasureText("default", 12, "Quiz", 0);
  EXPECT_GT(renderer->MeasureText("bold", 30, "Quiz", 0).w, 0);
  const bool oneFile = renderer->FontFile("default") == renderer->FontFile("bold");
  EXPECT_EQ(renderer->FontFileReads(), oneFile ? 1 : 2);
}

}  // namespace
