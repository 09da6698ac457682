// Fitting views to the screen: the canvas for a screen's shape, the safe area, the bleed of a bar
// under the notch, rules per shape, two panes on a wide screen, and text drawn smaller to fit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/anim/Animator.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/layout/ScreenFit.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/loop/FrameLoop.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "platform/Screen.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/TempDir.h"

using namespace ADVFramework;

namespace {

TEST(ScreenShapes, TheCanvasIsTheReferencePhoneExpandedAlongTheLongerSide) {
  struct Case {
    int w, h;
    float canvasW, canvasH;
    ScreenShape shape;
  };
  const Case cases[] = {
      {750, 1334, 750, 1334, ScreenShape::Phone},         {360, 640, 750.3f, 1334, ScreenShape::Phone},
      {432, 960, 750, 1666.7f, ScreenShape::Tall},        {1080, 2400, 750, 1666.7f, ScreenShape::Tall},
      {390, 844, 750, 1623.1f, ScreenShape::Tall},        {768, 1024, 1000.5f, 1334, ScreenShape::Tablet},
      {1280, 720, 2371.6f, 1334, ScreenShape::Landscape}, {1000, 1000, 1334, 1334, ScreenShape::Tablet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const platform::CanvasSize canvas = platform::CanvasFor({c.w, c.h});
    EXPECT_NEAR(canvas.width, c.canvasW, 0.5);
    EXPECT_NEAR(canvas.height, c.canvasH, 0.5);
    // The canvas keeps the screen's shape: a unit is as many pixels across as down.
    EXPECT_NEAR(canvas.width / canvas.height, static_cast<float>(c.w) / c.h, 1e-4);
    EXPECT_EQ(ShapeOf({canvas.width, canvas.height}), c.shape);
  }
}

// Templates written for the test, on a canvas that a test sizes.
struct ScreenFitTest : ::testing::Test {
  void Write(const std::string& name, const std::string& json) { std::ofstream(dir.File(name + ".json")) << json; }
  Node* Make(const std::string& name) {
    std::string error;
    Node* n = library.Instantiate(name, root, &error);
    EXPECT_NE(n, nullptr) << error;
    return n;
  }
  void Screen(Vec2 canvas, Insets safe = {}) {
    root.SetCanvasSize(canvas);
    root.SetCanvasSafeArea(safe);
    LayoutSystem::Apply(root);
  }
  testsupport::TempDir dir;
  Node root{"Canvas"};
  TemplateLibrary library{dir.Path().string()};
};

TEST_F(ScreenFitTest, ContentStaysInsideTheSafeAreaAndColumnsStayWithinTheirLimit) {
  Write("view", R"({"name": "View", "rect": "fill", "safeArea": true, "children": [
    {"name": "Bar", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "pos": [0, 0], "size": [0, 100]}},
    {"name": "Column", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "pos": [0, 0], "size": [0, 0]},
     "maxSize": [600, 0]}]})");
  Write("badge", R"({"name": "Badge", "safeArea": ["top"],
    "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "pos": [0, 10], "size": [200, 40]}})");
  Node* view = Make("view");
  Node* badge = Make("badge");
  Screen({750, 1667}, {60, 0, 40, 0});  // a tall phone: a notch and a gesture bar
  EXPECT_EQ(view->WorldRect(), (Rect{0, 60, 750, 1567}));
  EXPECT_EQ(view->Find("Bar")->WorldRect(), (Rect{0, 60, 750, 100}));  // below the notch, inside the view
  // A fixed-size node that reached under the notch moves down whole, keeping its size.
  EXPECT_EQ(badge->WorldRect(), (Rect{275, 60, 200, 40}));
  // A column no wider than its limit, centred about its pivot.
  EXPECT_EQ(view->Find("Column")->WorldRect(), (Rect{75, 60, 600, 1567}));

  Screen({2371, 1334}, {0, 80, 40, 80});  // turned: the notch on a side
  EXPECT_EQ(view->WorldRect(), (Rect{80, 0, 2211, 1294}));
  EXPECT_EQ(view->Find("Column")->WorldRect(), (Rect{885.5f, 0, 600, 1294}));
  EXPECT_EQ(badge->WorldRect(), (Rect{1085.5f, 10, 200, 40}));  // clear of the edges: where it was

  Screen({750, 1334});  // no notch: everything back where the template put it
  EXPECT_EQ(view->WorldRect(), (Rect{0, 0, 750, 1334}));
  EXPECT_EQ(badge->WorldRect(), (Rect{275, 10, 200, 40}));
}

TEST_F(ScreenFitTest, ANodeMovedByAnAnimationOrByCodeIsFittedFromWhereItWasPut) {
  Write(
      "panel",
      R"({"name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "pos": [0, 0], "size": [0, 200]},
    "maxSize": [500, 0],
    "animator": {"default": "In", "states": [{"name": "In", "clip": {"length": 1, "tracks": [
      {"property": "position", "keys": [[0, [0, 300]], [1, [0, 100]]]}]}}]}})");
  Node* panel = Make("panel");
  FrameLoop loop(root);
  loop.onLayout = [](Node& r) { LayoutSystem::Apply(r); };
  root.SetCanvasSize({1000, 1334});
  loop.Advance(0.5f, 1.0f / 60);
  const Rect mid = panel->WorldRect();
  EXPECT_EQ(mid.w, 500);  // the limit holds throughout the animation
  EXPECT_GT(mid.y, 150);
  EXPECT_LT(mid.y, 250);
  loop.Advance(1, 1.0f / 60);
  EXPECT_EQ(panel->WorldRect(), (Rect{250, 100, 500, 200}));
  panel->rect.sizeDelta.y = 80;  // the view's code resizes it: the new height is kept, the limit too
  LayoutSystem::Apply(root);
  EXPECT_EQ(panel->WorldRect(), (Rect{250, 100, 500, 80}));
}

TEST_F(ScreenFitTest, ABarBleedsUnderTheNotchOnlyWhereItTouchesTheSafeEdge) {
  Write("bars", R"({"name": "Bars", "rect": "fill", "safeArea": true, "children": [
    {"name": "Top", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "pos": [0, 0], "size": [0, 100]},
     "image": {"color": "#ff0000"}, "bleed": true},
    {"name": "Card", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [100, 300], "size": [200, 200]},
     "image": {"color": "#00ff00"}, "bleed": true}]})");
  Node* bars = Make("bars");
  Screen({750, 1667}, {60, 0, 40, 0});
  EXPECT_EQ(bars->Find("Top")->GetBehaviour<Image>()->bleed, (Insets{60, 0, 0, 0}));
  EXPECT_EQ(bars->Find("Card")->GetBehaviour<Image>()->bleed, (Insets{}));  // touches no edge
  // Drawn from the top of the screen; the bar's own rect (its taps, its layout) stays below the notch.
  std::string error;
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(75, 167, ro, &error);
  ASSERT_NE(renderer, nullptr) << error;
  platform::DrawList list;
  SceneRenderer(*renderer).Build(root, list);
  ASSERT_FALSE(list.Empty());
  const auto* fill = std::get_if<platform::FillRectCmd>(&list.Commands().front());
  ASSERT_NE(fill, nullptr);
  EXPECT_FLOAT_EQ(fill->rect.y, 0);
  EXPECT_FLOAT_EQ(fill->rect.h, 160);
  EXPECT_EQ(bars->Find("Top")->WorldRect().y, 60);
}

TEST_F(ScreenFitTest, ShapeRulesApplyPerShapeAndGiveBackTheTemplatesValues) {
  Write("board", R"({"name": "Board", "rect": "fill", "children": [
    {"name": "Picture", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "pos": [0, 100], "size": [0, 400]},
     "shapes": {"landscape": {"rect": {"anchorMax": [0.5, 0]}}, "tall": {"rect": {"size": [0, 520]}}}},
    {"name": "Card", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "pos": [0, 0], "size": [0, 100]},
     "maxSize": [600, 0], "shapes": {"landscape": {"rect": {"anchorMax": [0.5, 0]}, "maxSize": [400, 0]}}},
    {"name": "Grid", "rect": "fill", "grid": {"cellSize": [100, 100], "constraint": "fixedColumnCount", "constraintCount": 3},
     "shapes": {"tablet": {"constraintCount": 5, "cellSize": [120, 120]}}},
    {"name": "Hint", "rect": "fill", "text": {"text": "Swipe", "fontSize": 30},
     "shapes": {"landscape": {"active": false, "fontSize": 20}, "tablet": {"fontSize": 40}}}]})");
  Node* board = Make("board");
  Node* picture = board->Find("Picture");
  auto* grid = board->Find("Grid")->GetBehaviour<GridLayoutGroup>();
  Node* hint = board->Find("Hint");
  Screen({750, 1334});
  EXPECT_EQ(picture->WorldRect(), (Rect{0, 100, 750, 400}));
  picture->rect.anchoredPosition.x = 10;  // the code's own change of a field no rule touches
  EXPECT_EQ(board->Find("Card")->WorldRect(), (Rect{75, 0, 600, 100}));
  Screen({2371, 1334});
  EXPECT_EQ(picture->WorldRect(), (Rect{10, 100, 1185.5f, 400}));
  // A node with a limit takes its rule's rect and limit (the left half, 400 at most).
  EXPECT_EQ(board->Find("Card")->WorldRect(), (Rect{392.75f, 0, 400, 100}));
  EXPECT_FALSE(hint->ActiveSelf());
  Screen({1000, 1334});
  EXPECT_EQ(picture->WorldRect(), (Rect{10, 100, 1000, 400}));  // the template's anchors again
  EXPECT_TRUE(hint->ActiveSelf());
  EXPECT_EQ(grid->constraintCount, 5);
  EXPECT_EQ(grid->cellSize, (Vec2{120, 120}));
  EXPECT_FLOAT_EQ(hint->GetBehaviour<Text>()->fontSize, 40);
  Screen({750, 1667});
  EXPECT_EQ(picture->WorldRect(), (Rect{10, 100, 750, 520}));
  EXPECT_EQ(grid->constraintCount, 3);
  EXPECT_FLOAT_EQ(hint->GetBehaviour<Text>()->fontSize, 30);
  // A node made later (a pooled item) is brought to the shape in force at its first layout.
  Node* late = Make("board");
  LayoutSystem::Apply(root);
  EXPECT_EQ(late->Find("Picture")->WorldRect().h, 520);
  Screen({2371, 1334});
  Node* wide = Make("board");
  LayoutSystem::Apply(root);
  EXPECT_EQ(wide->Find("Card")->WorldRect(), (Rect{392.75f, 0, 400, 100}));
}

TEST_F(ScreenFitTest, AShapeRuleOrAKeyItDoesNotKnowIsALoadError) {
  Write("bad", R"({"name": "Bad", "shapes": {"round": {"rect": {}}, "tall": {"colour": 1}},
    "safeArea": ["up"], "maxSize": [1]})");
  std::string error;
  EXPECT_EQ(library.Instantiate("bad", root, &error), nullptr);
  for (const char* what : {"shapes.round: expected a shape", "shapes.tall.colour: unknown key",
                           "safeArea[0]: expected one of top, right, bottom, left", "maxSize: expected [w,h]"})
    EXPECT_NE(error.find(what), std::string::npos) << what << " in\n" << error;
}

TEST(ColumnBreak, AWideColumnLaysItsChildrenOutInTwoPanes) {
  Node root("Canvas");
  root.SetCanvasSize({2000, 1334});
  Node* column = root.CreateChild("Content");
  column->rect = RectTransform::TopLeft({0, 0}, {2000, 1000});
  auto* v = column->AddBehaviour<VerticalLayoutGroup>();
  v->padding = {20, 20, 10, 10};
  v->spacing = 10;
  v->controlChildWidth = v->expandChildWidth = true;
  auto item = [&](const char* name, float h) {
    Node* n = column->CreateChild(name);
    n->rect.sizeDelta = {100, h};
    return n;
  };
  Node* promos = item("Promos", 200);
  Node* daily = item("Daily", 150);
  Node* rows = item("Rows", 300);
  Node* grid = item("Grid", 400);
  v->columnGap = 40;
  v->columnBreak = "Rows";
  LayoutSystem::Apply(root);
  // Two panes of (2000 - 40 - 40) / 2 = 960, the second from Rows on.
  EXPECT_EQ(promos->WorldRect(), (Rect{20, 10, 960, 200}));
  EXPECT_EQ(daily->WorldRect(), (Rect{20, 220, 960, 150}));
  EXPECT_EQ(rows->WorldRect(), (Rect{1020, 10, 960, 300}));
  EXPECT_EQ(grid->WorldRect(), (Rect{1020, 320, 960, 400}));
  EXPECT_FLOAT_EQ(v->PreferredSize().y, 10 + 710 + 10);  // the taller pane
  EXPECT_FLOAT_EQ(v->ColumnWidth(2000), 960);
  // A break at a child that is not there (or at the first one) leaves one column.
  for (const char* at : {"Nothing", "Promos"}) {
    v->columnBreak = at;
    LayoutSystem::Apply(root);
    EXPECT_EQ(v->ColumnCount(), 1);
    EXPECT_EQ(rows->WorldRect(), (Rect{20, 380, 1960, 300}));
  }
}

// Text drawn smaller to fit its box when asked to: no ink past the box, where the same text
// without it runs over.
TEST(TextFit, AWideLabelIsDrawnSmallerInsideItsBox) {
  std::string error;
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(400, 200, ro, &error);
  ASSERT_NE(renderer, nullptr) << error;
  auto inkOutside = [&](bool fit) {
    platform::DrawList list;
    platform::TextCmd t;
    t.text = "WWWWWW";  // about 260 wide at this size: shrunk by a quarter to fit
    t.font = "bold";
    t.size = 40;
    t.color = {0, 0, 0, 1};
    t.rect = {100, 50, 200, 100};
    t.hAlign = platform::TextHAlign::Center;
    t.vAlign = platform::TextVAlign::Middle;
    t.fit = fit;
    list.Text(t);
    renderer->SetBackground({1, 1, 1, 1}, {1, 1, 1, 1});
    renderer->Draw(list, 400, 200);
    const platform::PixelBuffer px = renderer->ReadPixels();
    int outside = 0, inside = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) {
        const bool ink = px.At(x, y)[0] < 128;
        (x >= 100 && x < 300 ? inside : outside) += ink;
      }
    EXPECT_GT(inside, 0);
    return outside;
  };
  EXPECT_GT(inkOutside(false), 100);
  EXPECT_EQ(inkOutside(true), 0);
}

}  // namespace
