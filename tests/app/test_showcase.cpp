// The showcase view as shipped in assets/ui: it loads, has what its controller binds, and its
// letter grid lays out in the column count the view is designed for.
#include <gtest/gtest.h>

#include <string>

#include "../../app/Showcase.h"
#include "framework/input/InputRouter.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/Text.h"

namespace {

using namespace ADVFramework;

// The showcase instantiated on a portrait canvas, with its controller bound.
class ShowcaseView : public ::testing::Test {
 protected:
  void SetUp() override {
    root.SetCanvasSize({750, 1334});
    view = library.Instantiate(pellumo::app::kShowcaseTemplate, root, &error);
    ASSERT_NE(view, nullptr) << error;
    controller = view->AddBehaviour<pellumo::app::ShowcaseController>();
    ASSERT_TRUE(controller->Bind(*view, &error)) << error;
  }
  TemplateLibrary library{std::string(PELLUMO_ASSETS_DIR) + "/ui"};
  std::string error;
  Node root{"Canvas"};
  Node* view = nullptr;
  pellumo::app::ShowcaseController* controller = nullptr;
};

TEST_F(ShowcaseView, TemplatesLoadAndHaveTheBoundChildren) {
  ASSERT_TRUE(library.Validate(pellumo::app::kShowcaseTemplate, pellumo::app::ShowcasePaths(), &error)) << error;

  ViewBinding bind(*view);
  auto* disabled = bind.Require<Button>("Buttons/Disabled");
  ASSERT_TRUE(bind.Check(&error)) << error;
  EXPECT_FALSE(disabled->IsInteractable());
}

TEST_F(ShowcaseView, TileGridPlacesTilesInFixedColumns) {
  LayoutSystem::Apply(root);

  Node* tiles = view->Find("Tiles");
  ASSERT_NE(tiles, nullptr);
  ASSERT_EQ(static_cast<int>(tiles->ChildCount()), pellumo::app::kShowcaseTileCount);
  const int cols = pellumo::app::kShowcaseTileColumns;
  Rect first = tiles->Child(0)->WorldRect();
  Rect second = tiles->Child(1)->WorldRect();
  float stepX = second.x - first.x;
  ASSERT_GT(stepX, first.w - 0.01f);  // side by side, not overlapping
  Rect grid = tiles->WorldRect();
  for (int i = 0; i < pellumo::app::kShowcaseTileCount; ++i) {
    Rect r = tiles->Child(static_cast<size_t>(i))->WorldRect();
    int row = i / cols, col = i % cols;
    EXPECT_NEAR(r.x, first.x + col * stepX, 0.01f) << "tile " << i;
    EXPECT_NEAR(r.y, first.y + row * (first.h + 12), 0.01f) << "tile " << i;  // 12: the grid's row spacing
    EXPECT_NEAR(r.w, first.w, 0.01f);
    // Every tile stays inside its panel.
    EXPECT_GE(r.x, grid.x);
    EXPECT_LE(r.x + r.w, grid.x + grid.w);
    EXPECT_LE(r.y + r.h, grid.y + grid.h);
  }
}

TEST_F(ShowcaseView, TappingButtonsChangesTheView) {
  auto* letter = view->Find("Slots/Slot3/Letter")->GetBehaviour<Text>();
  ASSERT_TRUE(view->Find("Tiles/Tile3")->GetBehaviour<Button>()->Click());
  EXPECT_EQ(letter->text, "T");
  ASSERT_TRUE(view->Find("Buttons/Primary")->GetBehaviour<Button>()->Click());
  EXPECT_EQ(view->Find("Buttons/Primary/Label")->GetBehaviour<Text>()->text, "Check 1");
  EXPECT_EQ(controller->coins, 260);
  EXPECT_FALSE(view->Find("Buttons/Disabled")->GetBehaviour<Button>()->Click());
}

// The window routes pointer events, so a tap at a tile's centre must reach that tile's button
// (nothing in the view may cover the grid).
TEST_F(ShowcaseView, PointerTapOnATileFillsTheSlot) {
  LayoutSystem::Apply(root);

  Rect tile = view->Find("Tiles/Tile8")->WorldRect();  // "E"
  float cx = tile.x + tile.w / 2, cy = tile.y + tile.h / 2;
  InputRouter router;
  router.Dispatch(
      {{platform::InputEvent::Kind::PointerDown, cx, cy, 1}, {platform::InputEvent::Kind::PointerUp, cx, cy, 1}}, root);
  EXPECT_EQ(view->Find("Slots/Slot3/Letter")->GetBehaviour<Text>()->text, "E");
}

// Sparkles play over the picture from the start (the screenshot's second of frames shows them);
// a right answer, and only a right one, sends coins out of the badge.
TEST_F(ShowcaseView, SparklesPlayAndARightAnswerBurstsCoins) {
  FrameLoop loop(root);
  loop.onLayout = [](Node& r) { LayoutSystem::Apply(r); };
  loop.Advance(1.0f);
  auto* sparkles = view->Find("Picture/EmojiTile/Sparkles")->GetBehaviour<ParticleSystem>();
  auto* coins = view->Find("CoinBurst")->GetBehaviour<ParticleSystem>();
  ASSERT_NE(sparkles, nullptr);
  ASSERT_NE(coins, nullptr);
  EXPECT_GT(sparkles->AliveCount(), 0);
  EXPECT_FALSE(sparkles->glyph.empty());
  EXPECT_EQ(coins->AliveCount(), 0);

  auto check = view->Find("Buttons/Primary")->GetBehaviour<Button>();
  ASSERT_TRUE(view->Find("Tiles/Tile1")->GetBehaviour<Button>()->Click());  // "C": wrong
  ASSERT_TRUE(check->Click());
  EXPECT_EQ(coins->AliveCount(), 0);
  ASSERT_TRUE(view->Find("Tiles/Tile3")->GetBehaviour<Button>()->Click());  // "T": right
  ASSERT_TRUE(check->Click());
  EXPECT_EQ(coins->AliveCount(), coins->burst);
  EXPECT_GT(coins->burst, 0);

  loop.Advance(coins->lifetime + 0.1f);
  EXPECT_EQ(coins->AliveCount(), 0);
  EXPECT_GT(sparkles->AliveCount(), 0);  // they go on
}

}  // namespace
