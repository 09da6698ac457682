// The offscreen renderer end to end: a node tree is drawn, written as PNG, read back with
// SDL_image and checked at known pixels.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/layout/LayoutSystem.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/templates/Palette.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/PngFile.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/desktop/SdlWindow.h"
#include "support/TempDir.h"

using namespace ADVFramework;
using platform::desktop::SdlRenderer;
using platform::desktop::SdlRendererOptions;

namespace {

// Channels are ints, not bytes, so the subtractions in Near can go below zero. Three values name
// an opaque colour, because alpha starts at 255.
struct Px {
  int r = 0, g = 0, b = 0, a = 255;
};

// Lets both Near's message and gtest's own output print a pixel as (r,g,b,a) rather than as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

::testing::AssertionResult Near(Px got, Px want, int tol = 2) {
  // Each channel is compared on its own, so a pixel may be off by the tolerance in all four and
  // still pass. With the default of 2, a half-covered black over white passes as 127 or 128,
  // whichever way it was rounded. Negated, as in CountDifferent and Ink, it means that at least
  // one channel is further off than that.
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol &&
      std::abs(got.a - want.a) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want << " ±" << tol;
}

// A PNG read back from disk, as RGBA.
class Png {
 public:
  // A file that cannot be loaded or converted leaves the surface null, which Ok reports. The
  // conversion makes a second surface whose bytes lie as R, G, B, A whatever the PNG stored, so
  // the loaded one is freed here and the converted one in the destructor.
  explicit Png(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return;
    s_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
  }
  ~Png() {
    if (s_) SDL_FreeSurface(s_);
  }
  // The object owns its surface; a copy would free the same one a second time.
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;

  bool Ok() const { return s_ != nullptr; }
  // W, H, At and the scans built on them read the surface without a check, so they may be called
  // only once Ok has returned true.
  int W() const { return s_->w; }
  int H() const { return s_->h; }
  Px At(int x, int y) const {
    // Rows are found by the pitch, which is in bytes and may be more than four times the width.
    // The coordinates are not checked, so they must lie inside the picture.
    const Uint8* p = static_cast<const Uint8*>(s_->pixels) + y * s_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // Pixels whose colour is far from `bg`, within the rect [x0,x1)×[y0,y1).
  int CountDifferent(Px bg, int x0, int y0, int x1, int y1, int tol = 40) const {
    int n = 0;
    // The rect is cut to the picture before it is scanned, so callers may pass one that reaches
    // outside it. The upper bounds are exclusive: 300 to 400 covers rows 300..399.
    for (int y = std::max(0, y0); y < std::min(H(), y1); ++y)
      for (int x = std::max(0, x0); x < std::min(W(), x1); ++x)
        if (!Near(At(x, y), bg, tol)) ++n;
    return n;
  }
  struct Box {
    // Starts inside out, so the first pixel found sets all four sides and no pixel at all leaves
    // x1 at -1. The far sides are exclusive, so x1 - x0 is a width: a single pixel at (5,7) gives
    // 5, 7, 6, 8.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
  };
  // The bounding box of the pixels far from `bg`.
  Box Ink(Px bg, int tol = 40) const {
    Box b;
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < W(); ++x)
        if (!Near(At(x, y), bg, tol)) {
          // Widens the box to take in this pixel; the + 1 below keeps the far sides exclusive.
          // Faint smoothed edges within the tolerance of the background are not counted, which is
          // why tests that need tight bounds pass a smaller one.
          b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
        }
    return b;
  }

 private:
  SDL_Surface* s_ = nullptr;
};

// The same colour as the background set in MakeTarget, so a pixel near it inside the canvas means
// that nothing was drawn there.
const Px kWhite{255, 255, 255, 255};

// A white canvas of 750×1334 units drawn offscreen; each test builds its tree under `canvas`.
class OffscreenRender : public ::testing::Test {
 protected:
  // One canvas unit is one pixel on this target, so tests can use node coordinates directly as
  // pixel positions. A fatal failure in here keeps the test body from running.
  void SetUp() override { MakeTarget(750, 1334); }

  // May be called again from a test to get a target of another size. The scene renderer is built
  // on the renderer, so both are replaced together, while the tree under the canvas stays as it
  // is.
  void MakeTarget(int w, int h) {
    SdlRendererOptions opt;
    opt.assetsDir = PELLUMO_ASSETS_DIR;
    opt.background = {1, 1, 1, 1};
    // Black bars around a white canvas, so that CanvasFit can tell the letterbox from the
    // background.
    opt.letterbox = {0, 0, 0, 1};
    std::string error;
    renderer = SdlRenderer::CreateOffscreen(w, h, opt, &error);
    ASSERT_NE(renderer, nullptr) << error;
    scene = std::make_unique<SceneRenderer>(*renderer);
  }

  // The rect counts from the parent's top-left corner, not the canvas's: a child at (50,50) in a
  // panel at (100,100) is drawn from (150,150). A radius of 0 gives square corners.
  Node* Panel(Node& parent, const char* name, Rect r, Color c, float radius = 0) {
    Node* n = parent.CreateChild(name);
    n->rect = RectTransform::TopLeft({r.x, r.y}, {r.w, r.h});
    auto* img = n->AddBehaviour<Image>();
    img->color = c;
    img->cornerRadius = radius;
    return n;
  }

  // Returns the Text rather than its node, so that a test can still set alignment or wrapping
  // before the tree is drawn.
  Text* Label(Node& parent, Rect r, std::string text, float size, Color c = {0, 0, 0, 1}) {
    Node* n = parent.CreateChild("Label");
    n->rect = RectTransform::TopLeft({r.x, r.y}, {r.w, r.h});
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = c;
    return t;
  }

  // Draws the tree, saves it and loads the PNG back.
  std::unique_ptr<Png> Capture(const std::string& name = "frame.png") {
    // Drawing comes first because SavePng fails on a renderer that has no frame yet.
    scene->Render(canvas);
    std::string path = dir.File(name), error;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this method
    // has to return the picture. A failed save or load is therefore recorded and the test goes on.
    EXPECT_TRUE(renderer->SavePng(path, &error)) << error;
    // The pixels are held in memory from here on, so a later capture may reuse the same file name
    // without changing this one.
    auto png = std::make_unique<Png>(path);
    EXPECT_TRUE(png->Ok()) << IMG_GetError();
    return png;
  }

  testsupport::TempDir dir;
  // Must stay declared before the scene, which refers to it: members are destroyed in reverse
  // order, so the scene goes first.
  std::unique_ptr<SdlRenderer> renderer;
  std::unique_ptr<SceneRenderer> scene;
  Node canvas{"Canvas"};
  // The canvas keeps these units whatever target MakeTarget creates, so a target of another size
  // has to scale them.
  OffscreenRender() { canvas.SetCanvasSize({750, 1334}); }
};

// --- panels ---

struct PanelCase {
  const char* name;
  Color color;
  Px want;
};
// gtest finds this by the argument's type and prints the case's name instead of a dump of its
// bytes.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes through WithParamInterface because OffscreenRender is already a gtest Test,
// and TestWithParam would bring in a second one.
class PanelColour : public OffscreenRender, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelColour, FillsItsRectExactly) {
  // Covers x 100..399 and y 200..349, far sides exclusive. The first loop below looks at the
  // first, a middle and the last pixel of that, the second one pixel beyond each of the four
  // sides, so an edge shifted by a single pixel fails.
  Panel(canvas, "P", {100, 200, 300, 150}, GetParam().color);
  auto png = Capture();
  ASSERT_EQ(png->W(), 750);
  ASSERT_EQ(png->H(), 1334);
  for (auto [x, y] : {std::pair{100, 200}, {250, 275}, {399, 349}})
    EXPECT_TRUE(Near(png->At(x, y), GetParam().want)) << x << "," << y;
  for (auto [x, y] : {std::pair{99, 275}, {400, 275}, {250, 199}, {250, 350}})
    EXPECT_TRUE(Near(png->At(x, y), kWhite)) << x << "," << y;
}

// Half of 255 is 127.5, so teal may come out as 127 or 128; the default tolerance of 2 takes
// either.
INSTANTIATE_TEST_SUITE_P(Colours, PanelColour,
                         ::testing::Values(PanelCase{"red", {1, 0, 0, 1}, {255, 0, 0, 255}},
                                           PanelCase{"teal", {0, 0.5f, 0.5f, 1}, {0, 128, 128, 255}},
                                           PanelCase{"black", {0, 0, 0, 1}, {0, 0, 0, 255}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OffscreenRender, LaterSiblingsDrawOverEarlierOnesAndChildrenOverParents) {
  // Back covers 100..299 on both axes, Child 150..199 inside it, and Front begins at x = 200. So
  // (120,120) lies in Back alone, (175,175) in Back and Child, and (250,150) in Back and Front.
  Node* back = Panel(canvas, "Back", {100, 100, 200, 200}, {1, 0, 0, 1});
  Panel(*back, "Child", {50, 50, 50, 50}, {0, 0, 1, 1});
  Panel(canvas, "Front", {200, 100, 200, 200}, {0, 1, 0, 1});
  auto png = Capture();
  EXPECT_TRUE(Near(png->At(120, 120), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(png->At(175, 175), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(png->At(250, 150), {0, 255, 0, 255}));  // the overlap goes to the later sibling
}

TEST_F(OffscreenRender, InactiveNodesAndDisabledImagesDrawNothing) {
  Panel(canvas, "Off", {100, 100, 100, 100}, {1, 0, 0, 1})->SetActive(false);
  Node* parent = Panel(canvas, "HiddenParent", {300, 100, 100, 100}, {1, 0, 0, 1});
  Panel(*parent, "Child", {0, 0, 50, 50}, {0, 0, 1, 1});
  // The child is itself still active, so it stays out of the picture only if its parent's state
  // counts for it.
  parent->SetActive(false);
  // Here the node stays active and just its Image is switched off, a separate way of being hidden.
  Panel(canvas, "Disabled", {500, 100, 100, 100}, {1, 0, 0, 1})->GetBehaviour<Image>()->SetEnabled(false);
  auto png = Capture();
  EXPECT_EQ(png->CountDifferent(kWhite, 0, 0, 750, 1334, 4), 0);
  // The draw list itself must be empty: hidden nodes add no commands, rather than commands that
  // happen to leave no trace.
  EXPECT_TRUE(scene->LastFrame().Empty());
}

TEST_F(OffscreenRender, RoundedCornersLeaveTheBackground) {
  Panel(canvas, "Round", {100, 100, 200, 200}, {0, 0, 1, 1}, 40);
  Panel(canvas, "Square", {400, 100, 200, 200}, {0, 0, 1, 1}, 0);
  auto png = Capture();
  const Px blue{0, 0, 255, 255};
  // Each corner of the rounded panel shows the background; the square one's does not.
  for (auto [x, y] : {std::pair{101, 101}, {298, 101}, {101, 298}, {298, 298}}) {
    // With a radius of 40 the first arc is centred on (140,140). The middle of pixel (101,101) is
    // about 54 from there, so outside the arc, while (115,115), checked further down, is about 35
    // away and so inside.
    EXPECT_TRUE(Near(png->At(x, y), kWhite)) << x << "," << y;
    // The square panel stands 300 to the right, so the same corner offsets must be filled there.
    EXPECT_TRUE(Near(png->At(x + 300, y), blue)) << x + 300 << "," << y;
  }
  // Straight edges and the area inside the corner arcs are filled.
  for (auto [x, y] : {std::pair{200, 100}, {100, 200}, {299, 200}, {200, 299}, {115, 115}, {285, 285}})
    EXPECT_TRUE(Near(png->At(x, y), blue)) << x << "," << y;
  // The arc is smoothed: some pixel on the diagonal through a corner is between the two colours.
  bool blended = false;
  // Walks the diagonal from the corner towards the arc's centre; the arc crosses it near 112. Red
  // falls from 255 in the white to 0 in the blue, so a value in between can only be a partly
  // covered pixel.
  for (int i = 0; i < 40; ++i) {
    Px p = png->At(100 + i, 100 + i);
    blended |= p.r > 20 && p.r < 235;
  }
  EXPECT_TRUE(blended);
}

TEST_F(OffscreenRender, TranslucentRoundedPanelBlendsEachPixelOnce) {
  // The corner pieces and bands must not overlap, or seams would come out darker.
  Panel(canvas, "Glass", {100, 100, 300, 200}, {0, 0, 0, 0.5f}, 30);
  auto png = Capture();
  // Black at half alpha over white. A pixel blended twice would come out near 64, far beyond the
  // tolerance.
  const Px half{127, 127, 127, 255};
  // Between the corner columns, where the panel has its full height; the next loop takes the rows
  // between the corners at full width. Together they cross the places where corner pieces meet
  // bands. ASSERT stops at the first bad pixel instead of reporting hundreds.
  for (int y = 100; y < 300; y += 7)
    for (int x = 131; x < 370; x += 7) ASSERT_TRUE(Near(png->At(x, y), half)) << x << "," << y;
  for (int y = 131; y < 270; y += 7)
    for (int x = 100; x < 400; x += 7) ASSERT_TRUE(Near(png->At(x, y), half)) << x << "," << y;
}

// --- opacity ---

struct AlphaCase {
  const char* name;
  // The three factors multiply into one coverage, and black over white leaves 255 × (1 -
  // coverage). Node and group at 0.5 each make 0.25, hence 191; a group at 0 leaves the white as
  // it was.
  float nodeAlpha;
  float groupAlpha;
  float colourAlpha;
  Px want;  // black over white
};
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class AlphaOverWhite : public OffscreenRender, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaOverWhite, MultipliesNodeGroupAndColourAlpha) {
  const auto& c = GetParam();
  Node* group = canvas.CreateChild("Group");
  // The group fills the canvas, so the panel below it keeps canvas coordinates and the group adds
  // nothing but its alpha.
  group->rect = RectTransform::Fill();
  group->AddBehaviour<CanvasGroup>()->SetAlpha(c.groupAlpha);
  Node* p = Panel(*group, "P", {100, 100, 200, 200}, {0, 0, 0, c.colourAlpha});
  p->alpha = c.nodeAlpha;
  auto png = Capture();
  EXPECT_TRUE(Near(png->At(200, 200), c.want, 3));
  EXPECT_TRUE(Near(png->At(50, 50), kWhite));
}

INSTANTIATE_TEST_SUITE_P(Cases, AlphaOverWhite,
                         ::testing::Values(AlphaCase{"opaque", 1, 1, 1, {0, 0, 0, 255}},
                                           AlphaCase{"node_half", 0.5f, 1, 1, {127, 127, 127, 255}},
                                           AlphaCase{"group_half", 1, 0.5f, 1, {127, 127, 127, 255}},
                                           AlphaCase{"colour_half", 1, 1, 0.5f, {127, 127, 127, 255}},
                                           AlphaCase{"group_and_node", 0.5f, 0.5f, 1, {191, 191, 191, 255}},
                                           AlphaCase{"group_zero", 1, 0, 1, {255, 255, 255, 255}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OffscreenRender, TintMultipliesTheColour) {
  Node* p = Panel(canvas, "P", {100, 100, 100, 100}, {1, 1, 0, 1});
  // Each channel is multiplied by its own: red 1 × 0.5 gives 128, green 1 × 1 stays 255, and blue
  // is 0 already, so the tint's 1 cannot bring it back.
  p->tint = {0.5f, 1, 1, 1};
  auto png = Capture();
  EXPECT_TRUE(Near(png->At(150, 150), {128, 255, 0, 255}));
}

// --- text ---

TEST_F(OffscreenRender, TextInksInsideItsRectOnly) {
  Label(canvas, {100, 300, 500, 100}, "Pellumo quiz", 48);
  auto png = Capture();
  EXPECT_GT(png->CountDifferent(kWhite, 100, 300, 600, 400), 200);
  // Searches the whole frame and not just the rect, so a glyph that spills over any side moves the
  // box and fails one of the four bounds.
  auto ink = png->Ink(kWhite);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.x0, 100);
  EXPECT_GE(ink.y0, 300);
  EXPECT_LE(ink.x1, 600);
  EXPECT_LE(ink.y1, 400);
  // Black text: its darkest pixels are black.
  int darkest = 255;
  for (int y = ink.y0; y < ink.y1; ++y)
    for (int x = ink.x0; x < ink.x1; ++x) darkest = std::min(darkest, png->At(x, y).r);
  // Smoothed edges are grey, so most glyph pixels prove little; the darkest one shows that the
  // strokes reach the text's own black.
  EXPECT_LT(darkest, 30);
}

struct AlignCase {
  const char* name;
  HAlign h;
  VAlign v;
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class TextAlignment : public OffscreenRender, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, PlacesTheInkWhereTheAlignmentSays) {
  const Rect box{100, 300, 500, 300};
  Text* t = Label(canvas, box, "Word", 60);
  t->hAlign = GetParam().h;
  t->vAlign = GetParam().v;
  // Measured without a wrapping width, to work out below where the block should lie: left over
  // space goes after it, is halved, or goes before it.
  auto size = scene->MeasureText(*t);
  auto png = Capture();
  auto ink = png->Ink(kWhite);
  ASSERT_FALSE(ink.Empty());
  float inkCx = (ink.x0 + ink.x1) / 2.0f, inkCy = (ink.y0 + ink.y1) / 2.0f;
  // The ink lies inside the measured block, which is placed by the alignment.
  float bx = box.x + (t->hAlign == HAlign::Left     ? 0
                      : t->hAlign == HAlign::Center ? (box.w - size.x) / 2
                                                    : box.w - size.x);
  float by = box.y + (t->vAlign == VAlign::Top      ? 0
                      : t->vAlign == VAlign::Middle ? (box.h - size.y) / 2
                                                    : box.h - size.y);
  // The 2 pixels of slack are for smoothed edges and rounding.
  EXPECT_GE(ink.x0, bx - 2);
  EXPECT_LE(ink.x1, bx + size.x + 2);
  EXPECT_GE(ink.y0, by - 2);
  EXPECT_LE(ink.y1, by + size.y + 2);
  // Glyphs do not fill the measured block evenly, since it also has room for ascenders and
  // descenders. So the ink's centre may stray by a quarter of the block's width and a third of its
  // height, still far less than a wrong alignment in a 500×300 box would move it.
  EXPECT_NEAR(inkCx, bx + size.x / 2, size.x / 4);
  EXPECT_NEAR(inkCy, by + size.y / 2, size.y / 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         ::testing::Values(AlignCase{"top_left", HAlign::Left, VAlign::Top},
                                           AlignCase{"middle_center", HAlign::Center, VAlign::Middle},
                                           AlignCase{"bottom_right", HAlign::Right, VAlign::Bottom}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OffscreenRender, WrappedTextBreaksAtTheRectWidth) {
  const std::string words = "guess the word behind the picture";
  Text* t = Label(canvas, {100, 300, 260, 600}, words, 40);
  t->wrap = true;
  // A width of 0 measures the text on one line. It must exceed 260, checked below, or there would
  // be nothing to wrap.
  auto one = renderer->MeasureText("default", 40, words, 0);
  auto wrapped = scene->MeasureText(*t, 260);
  EXPECT_GT(one.w, 260);
  EXPECT_LE(wrapped.x, 260);
  EXPECT_GE(wrapped.y, 3 * one.h);
  auto png = Capture();
  auto ink = png->Ink(kWhite);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.x0, 100);
  EXPECT_LE(ink.x1, 360);
  // Asks for less than the three line heights of the measured block, because the ink does not
  // reach the top of the first line or the bottom of the last.
  EXPECT_GT(ink.y1 - ink.y0, 2 * one.h);  // several lines
  EXPECT_LE(ink.y1, 300 + wrapped.y + 2);
}

TEST_F(OffscreenRender, ExplicitLineBreaksStackLines) {
  auto one = renderer->MeasureText("default", 30, "A", 0);
  auto three = renderer->MeasureText("default", 30, "A\nB\nC", 0);
  // A block of several lines is as wide as its widest line, whichever of the three letters that is
  // in this font.
  EXPECT_FLOAT_EQ(three.w, std::max({one.w, renderer->MeasureText("default", 30, "B", 0).w,
                                     renderer->MeasureText("default", 30, "C", 0).w}));
  // 2.5 and not 3, which leaves room for lines set closer together than the height of a lone one.
  EXPECT_GT(three.h, 2.5f * one.h);
  auto bold = renderer->MeasureText("bold", 30, "Pellumo", 0);
  auto plain = renderer->MeasureText("default", 30, "Pellumo", 0);
  EXPECT_GT(bold.w, plain.w);  // the bold face is really another font
}

TEST_F(OffscreenRender, EmojiKeepTheirOwnColours) {
  // The emoji font depends on the machine, so its absence skips the test instead of failing it.
  if (!renderer->HasEmojiFont()) GTEST_SKIP() << "colour emoji font not installed";
  Label(canvas, {100, 300, 400, 120}, "\xF0\x9F\x98\x80", 80);  // grinning face, drawn "black"
  auto png = Capture();
  int coloured = 0;
  for (int y = 300; y < 420; ++y)
    for (int x = 100; x < 500; ++x) {
      Px p = png->At(x, y);
      // White fails this on blue and black on red, so neither the background nor a glyph drawn in
      // the text's colour is counted.
      if (p.r > 180 && p.g > 120 && p.b < 90) ++coloured;  // the yellow face
    }
  EXPECT_GT(coloured, 500);
  // The rows above and below the label must be untouched, so the emoji is scaled to the text size
  // and does not spill out vertically.
  EXPECT_EQ(png->CountDifferent(kWhite, 0, 0, 750, 300, 4) + png->CountDifferent(kWhite, 0, 420, 750, 1334, 4), 0);
}

// Symbols of the older blocks are glyphs of the text font in the text's colour unless they are
// emoji by default or asked to be (U+FE0F): a close ✕ or a check ✔ drawn red reads red, while
// ⭐ and ✔️ keep the emoji font's own colours.
struct SymbolCase {
  const char* name;
  const char* text;
  bool inTextColour;
};
void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }

class SymbolPresentation : public OffscreenRender, public ::testing::WithParamInterface<SymbolCase> {};

TEST_P(SymbolPresentation, DrawsInTheTextColourOrTheEmojisOwn) {
  if (!renderer->HasEmojiFont()) GTEST_SKIP() << "colour emoji font not installed";
  // Red text, so that counting nearly pure red pixels tells a glyph in the text's colour from one
  // with colours of its own.
  Label(canvas, {100, 300, 300, 160}, GetParam().text, 120, {1, 0, 0, 1});
  auto png = Capture();
  int red = 0;
  for (int y = 300; y < 460; ++y)
    for (int x = 100; x < 400; ++x) red += Near(png->At(x, y), {255, 0, 0, 255}, 30) ? 1 : 0;
  // Needed for the emoji cases: a symbol that drew nothing would also have fewer than 20 red
  // pixels and pass.
  EXPECT_GT(png->CountDifferent(kWhite, 100, 300, 400, 460), 300) << "nothing drawn";
  if (GetParam().inTextColour) EXPECT_GT(red, 300);
  else EXPECT_LT(red, 20);
}

// The heavy check appears three ways: bare and with U+FE0E it takes the text's colour, with U+FE0F
// the emoji font's. So the selector has to be read along with the character before it.
INSTANTIATE_TEST_SUITE_P(
    Symbols, SymbolPresentation,
    ::testing::Values(SymbolCase{"close", "\u2715", true}, SymbolCase{"heavy_check", "\u2714", true},
                      SymbolCase{"check", "\u2713", true}, SymbolCase{"heavy_cross", "\u2716", true},
                      SymbolCase{"check_as_text", "\u2714\uFE0E", true},
                      SymbolCase{"check_as_emoji", "\u2714\uFE0F", false}, SymbolCase{"star", "\u2B50", false},
                      SymbolCase{"sparkles", "\u2728", false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OffscreenRender, TheTextPresentationSelectorTakesNoRoom) {
  EXPECT_FLOAT_EQ(renderer->MeasureText("bold", 40, "PLAY \u2713\uFE0E", 0).w,
                  renderer->MeasureText("bold", 40, "PLAY \u2713", 0).w);
  // Shows that the check mark has a width of its own; otherwise the equality above would also hold
  // if the mark were dropped altogether.
  EXPECT_GT(renderer->MeasureText("bold", 40, "PLAY \u2713", 0).w, renderer->MeasureText("bold", 40, "PLAY ", 0).w);
}

// --- clipping ---

TEST_F(OffscreenRender, ScrollViewClipsItsContent) {
  Node* view = canvas.CreateChild("Scroll");
  view->rect = RectTransform::TopLeft({100, 400}, {300, 300});
  auto* sv = view->AddBehaviour<ScrollView>();
  Node* content = view->CreateChild("Content");
  // Three times as tall as the viewport, which leaves 600 units to scroll. The two panels and the
  // label in it cross the viewport's edges: Tall runs from y = 600 to 900 on the canvas, Wide from
  // x = 300 to 600.
  content->rect = RectTransform::TopLeft({0, 0}, {300, 900});
  // Partly below the viewport, and partly right of it.
  Panel(*content, "Tall", {20, 200, 100, 300}, {1, 0, 0, 1});
  Panel(*content, "Wide", {200, 20, 300, 50}, {0, 0, 1, 1});
  // Runs from y = 680 to 740 on the canvas, across the viewport's bottom edge at 700, so text is
  // clipped as well as panels.
  Label(*content, {0, 280, 300, 60}, "clipped words", 40);
  auto png = Capture();
  EXPECT_TRUE(Near(png->At(150, 650), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(png->At(390, 440), {0, 0, 255, 255}));
  // Nothing of the content outside the viewport's rect.
  auto ink = png->Ink(kWhite);
  EXPECT_GE(ink.x0, 100);
  EXPECT_GE(ink.y0, 400);
  EXPECT_LE(ink.x1, 400);
  EXPECT_LE(ink.y1, 700);

  // Scrolled down by 250: the tall panel now ends inside the viewport.
  ASSERT_FLOAT_EQ(sv->ScrollBy({0, -250}).y, -250);
  auto moved = Capture("moved.png");
  // The viewport's top, plus the panel's bottom within the content, less the distance scrolled:
  // 400 + 500 - 250 = 650. Two pixels above that is still red, two below is background.
  EXPECT_TRUE(Near(moved->At(150, 400 + 500 - 250 - 2), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(moved->At(150, 400 + 500 - 250 + 2), kWhite));
  EXPECT_LE(moved->Ink(kWhite).y1, 700);
}

TEST_F(OffscreenRender, NestedClipsIntersectAndPopRestores) {
  platform::DrawList list;
  list.PushClip({100, 100, 300, 300});
  list.PushClip({200, 200, 400, 400});  // overlaps the first: only 200..400 remains
  list.FillRect({0, 0, 750, 1334}, {1, 0, 0, 1});
  list.PopClip();
  list.FillRect({0, 0, 150, 150}, {0, 0, 1, 1});  // back to the first clip
  list.PopClip();
  list.PushClip({500, 500, 100, 100});
  list.PushClip({700, 700, 10, 10});  // disjoint: nothing at all
  // Larger than every clip, so any green at all would mean that the empty intersection was taken
  // for no clip.
  list.FillRect({0, 0, 750, 1334}, {0, 1, 0, 1});
  list.PopClip();
  list.PopClip();
  renderer->Draw(list, 750, 1334);
  std::string path = dir.File("clips.png"), error;
  ASSERT_TRUE(renderer->SavePng(path, &error)) << error;
  Png png(path);
  ASSERT_TRUE(png.Ok());
  // Red shows in the shared 200..400 only; (150,300) is inside the first clip but not the second.
  // The blue rect starts at 0, yet shows only from 100, as the first clip is in force again after
  // the pop.
  EXPECT_TRUE(Near(png.At(300, 300), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(png.At(150, 300), kWhite));
  EXPECT_TRUE(Near(png.At(120, 120), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(png.At(50, 50), kWhite));
  auto ink = png.Ink(kWhite);
  // Exact, with no tolerance: the left and top sides come from the blue rect cut at 100, the right
  // and bottom ones from the red cut at 400.
  EXPECT_EQ(ink.x0, 100);
  EXPECT_EQ(ink.y0, 100);
  EXPECT_EQ(ink.x1, 400);
  EXPECT_EQ(ink.y1, 400);
}

// --- fitting the canvas to the target ---

struct FitCase {
  const char* name;
  int w, h;
  // The smaller of width / 750 and height / 1334, so the whole canvas fits. The space left over on
  // the other axis is split evenly into the two bars.
  float scale;
  int ox, oy;  // canvas top-left in pixels
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class CanvasFit : public OffscreenRender, public ::testing::WithParamInterface<FitCase> {};

TEST_P(CanvasFit, ScalesUniformlyAndLetterboxes) {
  const auto& c = GetParam();
  // Replaces the 750×1334 target from SetUp; the canvas keeps its size, so the two may now differ
  // in shape.
  MakeTarget(c.w, c.h);
  Panel(canvas, "Marker", {100, 100, 200, 200}, {1, 0, 0, 1});
  auto png = Capture();
  ASSERT_EQ(png->W(), c.w);
  ASSERT_EQ(png->H(), c.h);
  const Px black{0, 0, 0, 255}, red{255, 0, 0, 255};
  int cw = static_cast<int>(std::lround(750 * c.scale)), ch = static_cast<int>(std::lround(1334 * c.scale));
  // Inside the canvas: background; outside: letterbox.
  EXPECT_TRUE(Near(png->At(c.ox + cw / 2, c.oy + ch - 2), kWhite));
  // Bars are checked only on the axis that has them. The points lie a pixel or two off the edge,
  // because the offset and the scaled width are each rounded.
  if (c.ox > 0) {
    EXPECT_TRUE(Near(png->At(c.ox - 2, c.h / 2), black));
    EXPECT_TRUE(Near(png->At(c.ox + cw + 1, c.h / 2), black));
    EXPECT_TRUE(Near(png->At(c.ox + 1, c.h / 2), kWhite));
  }
  if (c.oy > 0) {
    EXPECT_TRUE(Near(png->At(c.w / 2, c.oy - 2), black));
    EXPECT_TRUE(Near(png->At(c.w / 2, c.oy + 1), kWhite));
  }
  // The marker scaled by the same factor on both axes.
  int mx0 = c.ox + static_cast<int>(std::lround(100 * c.scale)),
      mx1 = c.ox + static_cast<int>(std::lround(300 * c.scale));
  // The scale is applied to y exactly as to x above. A frame stretched to its target would use
  // different factors and move the marker's edges.
  int my0 = c.oy + static_cast<int>(std::lround(100 * c.scale)),
      my1 = c.oy + static_cast<int>(std::lround(300 * c.scale));
  EXPECT_TRUE(Near(png->At(mx0 + 1, my0 + 1), red));
  EXPECT_TRUE(Near(png->At(mx1 - 2, my1 - 2), red));
  EXPECT_TRUE(Near(png->At(mx1 + 2, my0 + 1), kWhite));
  EXPECT_TRUE(Near(png->At(mx0 + 1, my1 + 2), kWhite));
}

// Landscape: 750 × 750 / 1334 is about 422 pixels wide, which leaves (1334 - 422) / 2 = 456 on
// either side. Squat portrait: about 562 wide, so 94 on either side. Tall: the width limits the
// scale to 1, and (1600 - 1334) / 2 = 133 is left above and below.
INSTANTIATE_TEST_SUITE_P(Targets, CanvasFit,
                         ::testing::Values(FitCase{"same", 750, 1334, 1.0f, 0, 0},
                                           FitCase{"half", 375, 667, 0.5f, 0, 0},
                                           // Landscape: the canvas is 750/1334 of its height wide.
                                           FitCase{"landscape", 1334, 750, 750.0f / 1334, 456, 0},
                                           // Portrait but less tall than the canvas: bars left and right.
                                           FitCase{"squat_portrait", 750, 1000, 1000.0f / 1334, 94, 0},
                                           FitCase{"tall", 750, 1600, 1.0f, 0, 133}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- sprites ---

// A w×h PNG in memory: left half `left`, right half `right`.
std::vector<uint8_t> TwoColourPng(int w, int h, SDL_Color left, SDL_Color right) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // The right part takes whatever the left leaves, so an odd width is covered too: 5 splits into 2
  // and 3.
  SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
  SDL_FillRect(s, &l, SDL_MapRGBA(s->format, left.r, left.g, left.b, left.a));
  SDL_FillRect(s, &r, SDL_MapRGBA(s->format, right.r, right.g, right.b, right.a));
  // A memory stream cannot grow, so the buffer is made large enough beforehand: the raw pixels
  // plus 4096 bytes for the PNG's own structure.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  // The 0 keeps the stream open after saving, because its position is still needed to learn how
  // many bytes were written.
  IMG_SavePNG_RW(s, rw, 0);
  // Cuts the buffer to the written length. This has to come before the stream is closed; shrinking
  // a vector does not move its data.
  out.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

TEST_F(OffscreenRender, RegisteredSpritesDrawScaledTintedAndRounded) {
  std::string error;
  ASSERT_TRUE(renderer->RegisterImage("flag", TwoColourPng(40, 20, {255, 0, 0, 255}, {0, 0, 255, 255}), &error))
      << error;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->TextureSize("flag", &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);

  // With a sprite, the image's colour multiplies its pixels, so white shows them unchanged and the
  // alpha of 0.5 further down fades them.
  Node* stretched = Panel(canvas, "Stretched", {100, 100, 400, 200}, {1, 1, 1, 1});
  stretched->GetBehaviour<Image>()->sprite = "flag";
  Node* fitted = Panel(canvas, "Fitted", {100, 400, 200, 200}, {1, 1, 1, 1});
  fitted->GetBehaviour<Image>()->sprite = "flag";
  // The other sprites are stretched to their node's rect; this one keeps its 2:1 shape inside a
  // square one.
  fitted->GetBehaviour<Image>()->preserveAspect = true;
  Node* tinted = Panel(canvas, "Tinted", {100, 700, 200, 100}, {1, 1, 1, 0.5f});
  tinted->GetBehaviour<Image>()->sprite = "flag";
  Node* round = Panel(canvas, "Round", {400, 700, 200, 200}, {1, 1, 1, 1}, 50);
  round->GetBehaviour<Image>()->sprite = "flag";
  auto png = Capture();

  // Points well inside each half, away from the seam where scaling may mix the two colours; the
  // tolerance is 4 for the same reason.
  EXPECT_TRUE(Near(png->At(150, 200), {255, 0, 0, 255}, 4));
  EXPECT_TRUE(Near(png->At(450, 200), {0, 0, 255, 255}, 4));
  // 2:1 in a square box: a centred 200×100 band, background above and below.
  EXPECT_TRUE(Near(png->At(150, 420), kWhite));
  EXPECT_TRUE(Near(png->At(150, 500), {255, 0, 0, 255}, 4));
  EXPECT_TRUE(Near(png->At(250, 500), {0, 0, 255, 255}, 4));
  EXPECT_TRUE(Near(png->At(150, 580), kWhite));
  // Half alpha over white.
  EXPECT_TRUE(Near(png->At(150, 750), {255, 128, 128, 255}, 4));
  // Rounded: the corner shows the background, the middle of each half the sprite.
  EXPECT_TRUE(Near(png->At(402, 702), kWhite));
  EXPECT_TRUE(Near(png->At(450, 800), {255, 0, 0, 255}, 4));
  EXPECT_TRUE(Near(png->At(550, 800), {0, 0, 255, 255}, 4));
}

TEST_F(OffscreenRender, ReplacingASpriteShowsTheNewPixels) {
  std::string error;
  ASSERT_TRUE(renderer->RegisterImage("icon", TwoColourPng(8, 8, {255, 0, 0, 255}, {255, 0, 0, 255}), &error));
  Node* n = Panel(canvas, "Icon", {100, 100, 100, 100}, {1, 1, 1, 1});
  n->GetBehaviour<Image>()->sprite = "icon";
  EXPECT_TRUE(Near(Capture("a.png")->At(150, 150), {255, 0, 0, 255}, 4));
  // The name is the same and nothing in the tree changes, so the second capture is green only if
  // neither the old texture nor the old frame is used again.
  ASSERT_TRUE(renderer->RegisterImage("icon", TwoColourPng(8, 8, {0, 255, 0, 255}, {0, 255, 0, 255}), &error));
  EXPECT_TRUE(Near(Capture("b.png")->At(150, 150), {0, 255, 0, 255}, 4));
  // Four bytes that are no picture: the call has to return false and fill in the error.
  EXPECT_FALSE(renderer->RegisterImage("broken", {1, 2, 3, 4}, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(OffscreenRender, MissingSpriteDrawsNothingAndIsReportedOnce) {
  std::vector<std::string> reports;
  // The handler keeps a reference to the local vector, so it must be removed before the test ends.
  // Nothing between here and the removal returns early.
  platform::SetErrorHandler([&](std::string_view m) { reports.emplace_back(m); });
  Node* n = Panel(canvas, "Missing", {100, 100, 100, 100}, {1, 0, 0, 1});
  n->GetBehaviour<Image>()->sprite = "no/such/sprite";
  auto png = Capture("a.png");
  Capture("b.png");
  platform::SetErrorHandler(nullptr);
  // White and not red: the image's colour is not drawn as a plain panel in place of the missing
  // sprite.
  EXPECT_TRUE(Near(png->At(150, 150), kWhite));
  // Two frames asked for the sprite, yet there is one report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("no/such/sprite"), std::string::npos);
}

// --- particles ---

constexpr float kFrame = 1.0f / 60.0f;

// A played particle system on a 100×100 node at (300,500), so its centre is (350,550); `frames`
// steps of 1/60 s simulated.
ParticleSystem* Emitter(Node& parent, int frames, const std::function<void(ParticleSystem&)>& setup) {
  Node* n = parent.CreateChild("Fx");
  n->rect = RectTransform::TopLeft({300, 500}, {100, 100});
  auto* ps = n->AddBehaviour<ParticleSystem>();
  // Far longer than any test simulates (30 frames are half a second), so no particle dies before
  // the capture. Equal start and end colours keep the look independent of age.
  ps->lifetime = 10;
  ps->startColor = ps->endColor = {1, 0, 0, 1};
  // Runs after the defaults, so a test can override them, and before Play, so the system starts
  // with its final settings.
  setup(*ps);
  ps->Play();
  // Fixed steps instead of a clock, so the simulated time depends on the frame count alone.
  for (int i = 0; i < frames; ++i) ps->Simulate(kFrame);
  return ps;
}

struct ParticleLookCase {
  const char* name;
  int burst;  // stacked on one spot, each drawn over the last
  float roundness;
  float alpha;  // of a node above the system
  // What one pixel under the whole stack should be. One red particle at half alpha leaves 128 of
  // the white's green and blue, a second leaves half of that, 64; five opaque ones are simply red.
  Px inside;
  bool roundCorners;
};
void PrintTo(const ParticleLookCase& c, std::ostream* os) { *os << c.name; }

class ParticleLook : public OffscreenRender, public ::testing::WithParamInterface<ParticleLookCase> {};

// Still particles of a known size at the node's centre: ink there and nowhere else.
TEST_P(ParticleLook, DrawsWhereTheParticlesAreAndNowhereElse) {
  const auto& c = GetParam();
  Node* holder = canvas.CreateChild("Holder");
  holder->rect = RectTransform::Fill();
  holder->alpha = c.alpha;
  Emitter(*holder, 10, [&](ParticleSystem& ps) {
    ps.burst = c.burst;
    // Without speed the particles stay at the centre (350,550), and a size of 40 covers 330..369
    // by 530..569.
    ps.speed = {0, 0};
    ps.startSize = ps.endSize = 40;
    ps.roundness = c.roundness;
  });
  auto png = Capture();
  for (auto [x, y] : {std::pair{350, 550}, {331, 550}, {368, 550}, {350, 531}, {350, 568}})
    EXPECT_TRUE(Near(png->At(x, y), c.inside)) << x << "," << y;
  // The middle of these pixels is about 26 from the centre: outside a disc of radius 20, but
  // inside the square of the same size.
  for (auto [x, y] : {std::pair{331, 531}, {368, 568}})
    EXPECT_TRUE(Near(png->At(x, y), c.roundCorners ? kWhite : c.inside)) << x << "," << y;
  // A lower tolerance than the default, so that faint edge pixels and stray particles are counted
  // too.
  auto ink = png->Ink(kWhite, 8);
  EXPECT_NEAR(ink.x0, 330, 1);
  EXPECT_NEAR(ink.y0, 530, 1);
  EXPECT_NEAR(ink.x1, 370, 1);
  EXPECT_NEAR(ink.y1, 570, 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ParticleLook,
                         ::testing::Values(ParticleLookCase{"square", 5, 0, 1, {255, 0, 0, 255}, false},
                                           ParticleLookCase{"disc", 5, 1, 1, {255, 0, 0, 255}, true},
                                           ParticleLookCase{"half_alpha", 1, 0, 0.5f, {255, 128, 128, 255}, false},
                                           ParticleLookCase{"half_alpha_twice", 2, 0, 0.5f, {255, 64, 64, 255}, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OffscreenRender, ParticlesDrawOverTheirNodesImageAndUnderItsChildren) {
  ParticleSystem* ps = Emitter(canvas, 1, [](ParticleSystem& p) {
    p.burst = 1;
    p.startSize = p.endSize = 40;
    p.roundness = 0;
  });
  // The node covers x 300..399, the particle 330..369 and the child 350..399. So x = 310 shows the
  // image alone, 340 the particle over the image, and 360 the child over both.
  Node& node = ps->GetNode();
  node.AddBehaviour<Image>()->color = {0, 0, 1, 1};  // attached after the particles
  Panel(node, "Child", {50, 0, 50, 100}, {0, 1, 0, 1});
  auto png = Capture();
  EXPECT_TRUE(Near(png->At(340, 550), {255, 0, 0, 255}));  // particle over the node's image
  EXPECT_TRUE(Near(png->At(360, 550), {0, 255, 0, 255}));  // the child over the particle
  EXPECT_TRUE(Near(png->At(310, 550), {0, 0, 255, 255}));
}

TEST_F(OffscreenRender, MovingParticlesStayInsideTheirSpread) {
  // 0.5 s at 100..200 units a second, within 30° either side of straight down: 50..100 units
  // from the centre, so the ink lies below y = 550 + 50·cos 30° and within ±50 of x = 350.
  Emitter(canvas, 30, [](ParticleSystem& ps) {
    ps.burst = 60;
    ps.speed = {100, 200};
    ps.direction = 90;
    ps.spread = 60;
    ps.startSize = ps.endSize = 10;
    ps.roundness = 0;
  });
  auto png = Capture();
  auto ink = png->Ink(kWhite, 8);
  ASSERT_FALSE(ink.Empty());
  // 43 is 50 × cos 30° rounded down; 5 is half a particle's size and 1 is slack for smoothing. The
  // other three bounds use the same two allowances.
  EXPECT_GE(ink.y0, 550 + 43 - 5 - 1);
  EXPECT_LE(ink.y1, 550 + 100 + 5 + 1);
  EXPECT_GE(ink.x0, 350 - 50 - 5 - 1);
  EXPECT_LE(ink.x1, 350 + 50 + 5 + 1);
  EXPECT_GT(ink.x1 - ink.x0, 50);  // spread out, not one clump
  // The closest a particle's edge can come is about 38 below the centre, so the spot they started
  // from must be clear.
  EXPECT_TRUE(Near(png->At(350, 550), kWhite));
}

TEST_F(OffscreenRender, GlyphParticlesDrawTheEmojiInItsOwnColours) {
  if (!renderer->HasEmojiFont()) GTEST_SKIP() << "colour emoji font not installed";
  Emitter(canvas, 1, [](ParticleSystem& ps) {
    ps.burst = 1;
    ps.startSize = ps.endSize = 60;
    ps.glyph = "\xF0\x9F\xAA\x99";  // coin
  });
  auto png = Capture();
  int gold = 0;
  for (int y = 500; y < 600; ++y)
    for (int x = 300; x < 400; ++x) {
      Px p = png->At(x, y);
      if (p.r > 180 && p.g > 120 && p.b < 90) ++gold;
    }
  EXPECT_GT(gold, 300);
  // The allowed 45 either side is more than half the size of 60, since a glyph need not fill its
  // box exactly or sit centred in it.
  auto ink = png->Ink(kWhite, 8);
  EXPECT_GE(ink.x0, 350 - 45);
  EXPECT_LE(ink.x1, 350 + 45);
  EXPECT_GE(ink.y0, 550 - 45);
  EXPECT_LE(ink.y1, 550 + 45);
}

TEST_F(OffscreenRender, ScrollViewClipsParticlesBelowIt) {
  Node* view = canvas.CreateChild("Scroll");
  view->rect = RectTransform::TopLeft({100, 400}, {300, 300});
  view->AddBehaviour<ScrollView>();
  Node* content = view->CreateChild("Content");
  content->rect = RectTransform::TopLeft({0, 0}, {300, 900});
  // Centred on the viewport's bottom edge (y = 700): only the upper half may show.
  Node* holder = content->CreateChild("Holder");
  // On x that is 100 - 200 + 300 + 50 = 250 and on y 400 - 250 + 500 + 50 = 700: view, holder,
  // emitter, half the emitter. The holder has no size, which does not matter, as only the
  // ScrollView clips.
  holder->rect = RectTransform::TopLeft({-200, -250}, {0, 0});  // puts the emitter's centre at (250, 700)
  Emitter(*holder, 1, [](ParticleSystem& ps) {
    ps.burst = 1;
    ps.startSize = ps.endSize = 60;
    ps.roundness = 0;
  });
  auto png = Capture();
  EXPECT_TRUE(Near(png->At(250, 690), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(png->At(250, 705), kWhite));
  auto ink = png->Ink(kWhite, 8);
  // The particle spans 670..730 and is cut at 700, while its sides at 220 and 280 are untouched.
  // All four are exact.
  EXPECT_EQ(ink.y0, 670);
  EXPECT_EQ(ink.y1, 700);
  EXPECT_EQ(ink.x0, 220);
  EXPECT_EQ(ink.x1, 280);
}

// --- palette names ---

// Every shipped template drawn twice, from assets/ui and from a copy with each "@name" written
// out as its palette value: the pixels must be the same.
TEST_F(OffscreenRender, PaletteNamesDrawExactlyAsTheirValues) {
  const std::string assets = PELLUMO_ASSETS_DIR;
  std::string error;
  auto palette = Palette::Load(assets + "/style/palette.json", &error);
  ASSERT_NE(palette, nullptr) << error;
  // The value that "key": "@name" stands for: a size for fontSize, a font for font, else a colour.
  auto literal = [&](const std::string& key, const std::string& name) -> std::string {
    if (key == "fontSize") {
      auto s = palette->sizes.find(name);
      // The comma records the failure and still returns a value, so the rewriting goes on with a
      // JSON null in that place.
      if (s == palette->sizes.end()) return ADD_FAILURE() << "no size " << name, "null";
      char num[32];
      // to_chars writes the shortest digits that read back as the same number, whatever the
      // locale, so the copy loses no precision.
      return std::string(num, std::to_chars(num, num + sizeof num, s->second).ptr);
    }
    if (key == "font") {
      auto f = palette->fonts.find(name);
      if (f == palette->fonts.end()) return ADD_FAILURE() << "no font " << name, "null";
      return "\"" + f->second + "\"";
    }
    if (auto c = palette->colors.find(name); c != palette->colors.end()) {
      char hex[16];
      // Rounds instead of cutting off, so a channel that was read from a byte turns back into that
      // same byte even if the division left it slightly low.
      auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
      std::snprintf(hex, sizeof hex, "\"#%02x%02x%02x%02x\"", byte(c->second.r), byte(c->second.g), byte(c->second.b),
                    byte(c->second.a));
      return hex;
    }
    return ADD_FAILURE() << "no colour " << name, "null";
  };
  // The folder has to exist before the streams below can create files in it.
  std::filesystem::create_directories(dir.Path() / "ui");
  TemplateLibrary named(assets + "/ui"), written(dir.Path() / "ui");
  // The first group is the key and the second the name behind the @. Values written out in the
  // template do not match and are copied as they are.
  const std::regex ref("\"(\\w+)\": *\"@(\\w+)\"");
  int references = 0;
  for (auto& name : named.Available()) {
    std::ifstream in(named.Folder() / (name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    std::string src = text.str(), out;
    // The end of what has been copied so far. It and the matches point into the source string,
    // which therefore must not change during the loop.
    auto last = src.cbegin();
    for (std::sregex_iterator it(src.begin(), src.end(), ref), end; it != end; ++it, ++references) {
      // Copies the text since the previous match, then the key with its value in place of the
      // name.
      out.append(last, (*it)[0].first).append("\"" + (*it)[1].str() + "\": " + literal((*it)[1].str(), (*it)[2].str()));
      last = (*it)[0].second;
    }
    // The rest after the last match, or the whole file when it names nothing from the palette.
    out.append(last, src.cend());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any template is read from it.
    std::ofstream(dir.Path() / "ui" / (name + ".json")) << out;
  }
  // Without this, a pattern that stopped matching would leave identical copies, and the comparison
  // below would pass without testing anything.
  ASSERT_GT(references, 100);  // the shipped templates do use the palette

  auto draw = [&](TemplateLibrary& library, const std::string& name) {
    // A new tree for each draw, so nothing carries over from the previous template.
    Node root("Canvas");
    root.SetCanvasSize({750, 1334});
    std::string why;
    EXPECT_NE(library.Instantiate(name, root, &why), nullptr) << why;
    LayoutSystem::Apply(root);
    scene->Render(root);
    return renderer->ReadPixels().rgba;
  };
  renderer->SetBackground({0.55f, 0.8f, 0.35f, 1}, {0, 0, 0, 1});  // not white, so translucent layers show
  for (auto& name : named.Available()) {
    auto a = draw(named, name);
    auto b = draw(written, name);
    // Two failed reads would both be empty and so compare equal.
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << name << " draws differently with palette names";
  }
}

// --- capture ---

TEST(OffscreenCapture, FailsBeforeTheFirstFrameAndForAnUnwritablePath) {
  std::string error;
  auto r = SdlRenderer::CreateOffscreen(64, 64, {}, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_TRUE(r->ReadPixels().Empty());
  // The folder is not the problem here: there is no frame to save yet.
  EXPECT_FALSE(r->SavePng("/tmp/never.png", &error));
  EXPECT_FALSE(error.empty());

  platform::DrawList list;
  list.FillRect({0, 0, 10, 10}, {1, 0, 0, 1});
  r->Draw(list, 64, 64);
  auto px = r->ReadPixels();
  ASSERT_EQ(px.width, 64);
  ASSERT_EQ(px.height, 64);
  EXPECT_EQ(px.At(5, 5)[0], 255);
  EXPECT_EQ(px.At(5, 5)[1], 0);
  EXPECT_EQ(px.At(20, 20)[0], 0);  // default background is black
  // Emptied so that the message checked next can only come from this failure.
  error.clear();
  EXPECT_FALSE(r->SavePng("/nonexistent-folder/frame.png", &error));
  EXPECT_FALSE(error.empty());
  // A target without any width is refused.
  EXPECT_FALSE(SdlRenderer::CreateOffscreen(0, 10, {}, &error));
}

// A part of a frame to PNG: cut to the frame, the pixels of that part; nothing of the frame in
// it, or nothing drawn, is an error rather than an empty file.
TEST(OffscreenCapture, APartOfTheFrameIsWrittenCutToTheFrame) {
  testsupport::TempDir dir;
  std::string error;
  auto r = SdlRenderer::CreateOffscreen(100, 80, {}, &error);
  ASSERT_NE(r, nullptr) << error;
  // Nothing has been drawn, so the pixel buffer is empty and writing it must fail.
  EXPECT_FALSE(platform::desktop::WritePng(r->ReadPixels(), dir.File("none.png"), &error));
  platform::DrawList list;
  list.FillRect({0, 0, 50, 80}, {1, 0, 0, 1});
  list.FillRect({50, 0, 50, 80}, {0, 0, 1, 1});
  r->Draw(list, 100, 80);
  const platform::PixelBuffer px = r->ReadPixels();
  struct Case {
    platform::PixelRect area;
    // The size after cutting. From the 100×80 frame, an area at (90,70) of 50×50 keeps 10×10, and
    // one of 20×20 at (-10,-10) also keeps 10×10, starting at the frame's own corner.
    int w, h;
    uint8_t red, blue;  // the top-left pixel of the file
  };
  for (const Case& c : std::vector<Case>{{{60, 10, 30, 20}, 30, 20, 0, 255},
                                         {{40, 0, 20, 5}, 20, 5, 255, 0},
                                         {{90, 70, 50, 50}, 10, 10, 0, 255},
                                         {{-10, -10, 20, 20}, 10, 10, 255, 0}}) {
    SCOPED_TRACE(std::to_string(c.area.x) + "," + std::to_string(c.area.y));
    // The same file is written again for each case, so the size check would also notice leftovers
    // of the previous one.
    const std::string file = dir.File("part.png");
    ASSERT_TRUE(platform::desktop::WritePng(px, file, &error, &c.area)) << error;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, c.w);
    EXPECT_EQ(rgba->h, c.h);
    const auto* p = static_cast<const uint8_t*>(rgba->pixels);
    EXPECT_EQ(p[0], c.red);
    EXPECT_EQ(p[2], c.blue);
    SDL_FreeSurface(rgba);
  }
  // Begins at x = 100, the first column past the frame, so not one pixel is shared.
  const platform::PixelRect outside{100, 0, 10, 10};
  error.clear();
  EXPECT_FALSE(platform::desktop::WritePng(px, dir.File("outside.png"), &error, &outside));
  EXPECT_FALSE(error.empty());
}

}  // namespace

// --- the window, on SDL's display-less video driver ---

namespace {

using platform::InputEvent;
using platform::desktop::SdlWindow;
using platform::desktop::SdlWindowOptions;

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SdlWindowOptions opt;
    // SDL's dummy driver needs no display, so these tests also run on a machine without a screen.
    opt.videoDriver = "dummy";
    opt.hidden = true;
    opt.renderer.assetsDir = PELLUMO_ASSETS_DIR;
    std::string error;
    window = SdlWindow::Open(opt, &error);
    ASSERT_NE(window, nullptr) << error;
    // Opening a window queues events of its own; they are dropped so that Poll returns only what a
    // test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  static void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the coordinates must go into the member that belongs to the event's
    // type.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x, e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  // SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse, which
  // uses window points.
  static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  static void Key(SDL_Keycode key, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }

  std::unique_ptr<SdlWindow> window;
};

TEST_F(DummyWindow, WaitForEventEndsWithAQueuedEventOrItsTimeout) {
  // With an empty queue the wait ends after its 0.02 seconds and returns false.
  EXPECT_FALSE(window->WaitForEvent(0.02));
  Key(SDLK_a);
  EXPECT_TRUE(window->WaitForEvent(5));
  EXPECT_TRUE(window->WaitForEvent(5)) << "the event is left for Poll";
}

TEST_F(DummyWindow, PortraitCanvasFollowsTheWindowShape) {
  auto size = window->Size();
  EXPECT_EQ(size.width, 450);
  EXPECT_EQ(size.height, 800);
  EXPECT_FLOAT_EQ(window->CanvasHeight(), 1334);
  // The height is 1334 units and the width follows the window: 1334 × 450 / 800 = 750.375,
  // slightly more than 750.
  EXPECT_FLOAT_EQ(window->CanvasWidth(), 1334.0f * 450 / 800);
  EXPECT_GT(window->Dpi(), 0);
}

TEST_F(DummyWindow, MouseBecomesPointerEventsInCanvasUnits) {
  Mouse(SDL_MOUSEMOTION, 10, 10);  // hovering is not a touch
  Mouse(SDL_MOUSEBUTTONDOWN, 225, 400);
  Mouse(SDL_MOUSEMOTION, 45, 80);
  Mouse(SDL_MOUSEBUTTONUP, 0, 800);
  auto events = window->Poll();
  // Four events were pushed and three come out, as the motion before the press is dropped.
  ASSERT_EQ(events.size(), 3u);
  // 1334 / 800 = 1.6675, so the press at (225,400) arrives as about (375.2, 667), and the release
  // at y = 800 on the bottom edge as 1334.
  const float k = 1334.0f / 800;  // canvas units per window point
  struct Want {
    InputEvent::Kind kind;
    float x, y;
  } want[] = {{InputEvent::Kind::PointerDown, 225 * k, 400 * k},
              {InputEvent::Kind::PointerMove, 45 * k, 80 * k},
              {InputEvent::Kind::PointerUp, 0, 1334}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].kind, want[i].kind) << i;
    EXPECT_NEAR(events[i].x, want[i].x, 0.01f) << i;
    EXPECT_NEAR(events[i].y, want[i].y, 0.01f) << i;
    EXPECT_EQ(events[i].pointerId, 0);
  }
  EXPECT_TRUE(window->Poll().empty());
}

TEST_F(DummyWindow, FingersGetTheirOwnPointersUnlessMultiTouchIsOff) {
  Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f);
  Finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  auto events = window->Poll();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NEAR(events[0].x, 0.5f * 750.375f, 0.05f);
  EXPECT_NEAR(events[0].y, 0.25f * 1334, 0.05f);
  // The test compares pointer ids only with each other: two fingers down at once must differ, and
  // a release must carry the id of its own press.
  EXPECT_NE(events[0].pointerId, events[1].pointerId);
  EXPECT_EQ(events[2].kind, InputEvent::Kind::PointerUp);
  EXPECT_EQ(events[2].pointerId, events[0].pointerId);
  // Lifts the remaining finger, so that no touch is still held when multi-touch is switched off.
  Finger(SDL_FINGERUP, 78, 0.1f, 0.1f);
  window->Poll();

  window->SetMultiTouchEnabled(false);
  Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  Finger(SDL_FINGERDOWN, 2, 0.2f, 0.2f);  // ignored, and so are its moves and release
  Finger(SDL_FINGERMOTION, 2, 0.3f, 0.3f);
  Finger(SDL_FINGERUP, 2, 0.3f, 0.3f);
  Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  events = window->Poll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::PointerDown);
  EXPECT_EQ(events[1].kind, InputEvent::Kind::PointerUp);
}

TEST_F(DummyWindow, EscapeAndTheBackKeyMeanBack) {
  Key(SDLK_ESCAPE);
  Key(SDLK_ESCAPE, true);  // held down: once
  Key(SDLK_AC_BACK);
  Key(SDLK_F5);
  auto events = window->Poll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Back);
  EXPECT_EQ(events[1].kind, InputEvent::Kind::Back);
}

// The physical keyboard types: letters in upper case, digits from either row, Backspace; a held
// key repeats as typing does; a shortcut (Ctrl, Alt) and other keys type nothing.
TEST_F(DummyWindow, LettersDigitsAndBackspaceAreTyped) {
  Key(SDLK_q);
  Key(SDLK_z, true);
  Key(SDLK_7);
  Key(SDLK_KP_0);
  Key(SDLK_BACKSPACE);
  Key(SDLK_c, false, KMOD_LCTRL);
  Key(SDLK_SPACE);
  Key(SDLK_F1);
  auto events = window->Poll();
  std::vector<int> typed;
  for (const auto& e : events) {
    // The repeated Z is expected among these, whereas a repeated Escape in the test above is
    // dropped: typing repeats, going back does not.
    EXPECT_EQ(e.kind, InputEvent::Kind::Key);
    typed.push_back(e.key);
  }
  EXPECT_EQ(typed, (std::vector<int>{'Q', 'Z', '7', '0', InputEvent::kBackspace}));
}

TEST_F(DummyWindow, CapturesTheLastPresentedFrame) {
  testsupport::TempDir dir;
  std::string error;
  // Nothing has been presented yet, so there is no frame to capture.
  EXPECT_FALSE(window->CaptureToPng(dir.File("none.png"), &error));
  platform::DrawList list;
  // The upper half of the 1334 units, which is 400 of the window's 800 pixels: row 398 is green
  // and row 420 already background.
  list.FillRect({0, 0, window->CanvasWidth(), 667}, {0, 1, 0, 1});
  window->Renderer().Draw(list, window->CanvasWidth(), window->CanvasHeight());
  window->Present();
  ASSERT_TRUE(window->CaptureToPng(dir.File("frame.png"), &error)) << error;
  Png png(dir.File("frame.png"));
  ASSERT_TRUE(png.Ok());
  EXPECT_EQ(png.W(), 450);
  EXPECT_TRUE(Near(png.At(10, 10), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(png.At(440, 398), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(png.At(10, 420), {0, 0, 0, 255}));
}

// The window hands over only the part of the frame drawn again; what it shows must still be
// the whole frame, pixel for pixel, after each of these changes, and after an expose that
// asks for the whole again.
TEST_F(DummyWindow, ShowingOnlyTheChangedPartShowsTheWholeFrame) {
  if (window->ReadShownPixels().Empty()) GTEST_SKIP() << "SDL picked a renderer of its own here";
  const float w = window->CanvasWidth(), h = window->CanvasHeight();
  struct Frame {
    const char* name;
    float x, y;        // a panel that moves
    // Kept apart from the panel, so a frame that changes both has two separate places to bring up
    // to date.
    float badgeAlpha;  // a translucent badge far from it, so the two changes are apart
    bool exposed;
  };
  // Each frame is drawn over the one before it, so the order matters: every row is the change from
  // the row above.
  const Frame frames[] = {
      {"first", 40, 300, 1, false},
      {"panel moved", 60, 320, 1, false},
      {"badge faded", 60, 320, 0.4f, false},
      {"both", 10, 900, 0.8f, false},
      {"nothing changed", 10, 900, 0.8f, false},
      {"exposed", 10, 900, 0.8f, true},
      {"panel back", 40, 300, 0.8f, false},
  };
  int partial = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    platform::DrawList list;
    list.FillRect({0, 0, w, h}, {0.1f, 0.2f, 0.3f, 1});
    list.FillRect({f.x, f.y, 220, 160}, {1, 0.5f, 0, 1}, 24);
    list.FillRect({w - 140, 60, 100, 100}, {1, 1, 1, f.badgeAlpha}, 50);
    if (f.exposed) {
      // The expose has to go through Poll before the frame is drawn and shown, as it would in a
      // running window.
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_EXPOSED;
      SDL_PushEvent(&e);
      window->Poll();
    }
    window->Renderer().Draw(list, w, h);
    const std::vector<int> region = window->Renderer().LastDrawnRegion();
    // The region is x, y, width and height. An unchanged frame with an area below the full 450×800
    // counts here too.
    partial += region[2] * region[3] < 450 * 800 ? 1 : 0;
    window->PresentIf(true);
    const platform::PixelBuffer frame = window->Renderer().ReadPixels();
    const platform::PixelBuffer shown = window->ReadShownPixels();
    ASSERT_EQ(shown.width, frame.width);
    ASSERT_EQ(shown.height, frame.height);
    int differ = 0;
    // Compares red, green and blue and skips the fourth byte, so the alpha of the shown pixels
    // does not matter.
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
      differ += std::equal(frame.rgba.begin() + i, frame.rgba.begin() + i + 3, shown.rgba.begin() + i) ? 0 : 1;
    EXPECT_EQ(differ, 0);
  }
  // Without this, a renderer that drew every frame whole would pass the pixel comparison and leave
  // partial showing untested.
  EXPECT_GE(partial, 3) << "most changes are drawn, and shown, in part";
}

}  // namespace

TEST_F(DummyWindow, MinimisingIsLeavingTheForeground) {
  // Only queues the event; the window learns of it at the next Poll, which is why each check below
  // is preceded by one.
  auto windowEvent = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  };
  bool foreground = true;
  window->Poll();
  // A new window has no change to report, so its initial state is not announced.
  EXPECT_FALSE(window->TakeForegroundChange(&foreground));
  windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  window->Poll();
  ASSERT_TRUE(window->TakeForegroundChange(&foreground));
  EXPECT_FALSE(foreground);
  EXPECT_FALSE(window->TakeForegroundChange(&foreground));  // told once
  // Minimised and restored between two frames: no change to tell.
  windowEvent(SDL_WINDOWEVENT_RESTORED);
  // The order leaves the window minimised, which is what was last told, so the two events cancel
  // out.
  windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  window->Poll();
  EXPECT_FALSE(window->TakeForegroundChange(&foreground));
  windowEvent(SDL_WINDOWEVENT_RESTORED);
  window->Poll();
  ASSERT_TRUE(window->TakeForegroundChange(&foreground));
  // The variable was last set to false, so true here must have been written by this call.
  EXPECT_TRUE(foreground);
}
