/*
 * Checks where layout groups and content fitters put the children of a box on a canvas. Each test
 * adds a group or fitter to the fixture's box, creates children, runs LayoutSystem::Apply on the
 * root and compares world rectangles with positions worked out by hand. Setting a property alone
 * moves nothing in these tests: Apply has to run again after each change before the rectangles are
 * read. Several tests apply twice on the same nodes to show that a result follows from the current
 * settings and not from the previous pass.
 */
#include <gtest/gtest.h>

#include "framework/layout/ContentSizeFitter.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/HorizontalLayoutGroup.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/scene/Node.h"

using namespace ADVFramework;

namespace {

// A 400x300 box whose top-left corner is at (100, 50) on the canvas.
struct LayoutTest : ::testing::Test {
  LayoutTest() {
    root.SetCanvasSize({1000, 800});
    box = root.CreateChild("Box");
    box->rect = RectTransform::TopLeft({100, 50}, {400, 300});
  }
  // Names count up from the parent's current children, giving Item0, Item1 and so on. The size is
  // only a starting point: a group that controls size, or a grid, replaces it.
  static Node* Item(Node* parent, Vec2 size) {
    Node* n = parent->CreateChild("Item" + std::to_string(parent->ChildCount()));
    n->rect.sizeDelta = size;  // centre anchors: the size is the sizeDelta
    return n;
  }
  Node root{"Canvas"};
  Node* box;
};

TEST_F(LayoutTest, HorizontalPlacesChildrenWithPaddingSpacingAndAlignment) {
  struct Case {
    ChildAlignment alignment;
    Rect first, second;
  };
  // Inner area: x 110..480, y 80..310 (padding left 10, right 20, top 30, bottom 40);
  // the children take 50 + 5 + 60 + 5 + 70 = 190 of its 370.
  const Case cases[] = {
      {ChildAlignment::UpperLeft, {110, 80, 50, 40}, {165, 80, 60, 20}},
      {ChildAlignment::UpperCenter, {200, 80, 50, 40}, {255, 80, 60, 20}},
      {ChildAlignment::MiddleCenter, {200, 175, 50, 40}, {255, 185, 60, 20}},
      {ChildAlignment::LowerRight, {290, 270, 50, 40}, {345, 290, 60, 20}},
  };
  // The children leave 370 - 190 = 180 free across. Centring starts them at 110 + 90 = 200 and
  // right alignment at 110 + 180 = 290. Downwards each child is aligned by its own height: the
  // 40-high one in the 230-high area starts at 80 + 95 = 175, the 20-high one at 185.
  auto* h = box->AddBehaviour<HorizontalLayoutGroup>();
  h->padding = {10, 20, 30, 40};
  h->spacing = 5;
  Node* a = Item(box, {50, 40});
  Node* b = Item(box, {60, 20});
  Node* c = Item(box, {70, 30});
  for (auto& tc : cases) {
    h->childAlignment = tc.alignment;
    LayoutSystem::Apply(root);
    EXPECT_EQ(a->WorldRect(), tc.first) << static_cast<int>(tc.alignment);
    EXPECT_EQ(b->WorldRect(), tc.second) << static_cast<int>(tc.alignment);
    // The third child follows the second by its width of 60 plus the spacing of 5.
    EXPECT_EQ(c->WorldRect().x, tc.second.x + 65) << static_cast<int>(tc.alignment);
  }
}

TEST_F(LayoutTest, VerticalControlAndExpandShareTheInnerArea) {
  auto* v = box->AddBehaviour<VerticalLayoutGroup>();
  v->padding = {10, 10, 10, 10};
  v->spacing = 20;
  v->controlChildWidth = v->expandChildWidth = true;
  v->controlChildHeight = v->expandChildHeight = true;
  Node* a = Item(box, {50, 40});
  Node* b = Item(box, {60, 300});
  LayoutSystem::Apply(root);
  // The inner area is 380 by 280. Taking off the spacing of 20 leaves 260, or 130 for each child,
  // so their own heights of 40 and 300 play no part.
  EXPECT_EQ(a->WorldRect(), (Rect{110, 60, 380, 130}));
  EXPECT_EQ(b->WorldRect(), (Rect{110, 210, 380, 130}));

  // Sizes come from the box, not from the last run: shrinking the box shrinks them.
  box->rect.sizeDelta = {200, 100};
  LayoutSystem::Apply(root);
  // The inner height is now 80; less the spacing of 20, that is 30 for each child.
  EXPECT_EQ(a->WorldRect(), (Rect{110, 60, 180, 30}));
}

TEST_F(LayoutTest, ExpandWithoutControlSpreadsSlotsAndKeepsSizes) {
  auto* h = box->AddBehaviour<HorizontalLayoutGroup>();
  // Without controlChildWidth the free space goes to the slots around the children, which stay 100
  // wide.
  h->expandChildWidth = true;
  Node* a = Item(box, {100, 40});
  Node* b = Item(box, {100, 40});
  LayoutSystem::Apply(root);  // two 200-wide slots, children at their start
  EXPECT_EQ(a->WorldRect(), (Rect{100, 50, 100, 40}));
  EXPECT_EQ(b->WorldRect(), (Rect{300, 50, 100, 40}));
  h->childAlignment = ChildAlignment::UpperCenter;
  LayoutSystem::Apply(root);
  // Alignment now works inside each slot: (200 - 100) / 2 = 50 is added to the slot starts at 100
  // and 300.
  EXPECT_EQ(a->WorldRect().x, 150);
  EXPECT_EQ(b->WorldRect().x, 350);
}

TEST_F(LayoutTest, InactiveChildrenTakeNoSpaceAndAreLeftAlone) {
  auto* v = box->AddBehaviour<VerticalLayoutGroup>();
  v->spacing = 5;
  Node* a = Item(box, {50, 40});
  Node* hidden = Item(box, {50, 60});
  Node* c = Item(box, {50, 30});
  hidden->SetActive(false);
  LayoutSystem::Apply(root);
  EXPECT_EQ(a->WorldRect(), (Rect{100, 50, 50, 40}));
  // 50 + 40 + 5 = 95: neither the hidden child's height nor an extra gap is counted.
  EXPECT_EQ(c->WorldRect(), (Rect{100, 95, 50, 30}));
  // Its centre anchors are untouched, which shows that the group did not position it while it was
  // inactive.
  EXPECT_EQ(hidden->rect.anchorMin, (Vec2{0.5f, 0.5f}));

  hidden->SetActive(true);
  LayoutSystem::Apply(root);
  // Once shown again, the middle child adds its height of 60 and one more gap of 5.
  EXPECT_EQ(c->WorldRect().y, 160);
}

TEST_F(LayoutTest, GridFillsRowsOfFixedColumns) {
  auto* g = box->AddBehaviour<GridLayoutGroup>();
  g->padding = {10, 0, 20, 0};
  g->cellSize = {50, 40};
  g->spacing = {5, 6};
  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 3;
  std::vector<Node*> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(Item(box, {10, 10}));
  LayoutSystem::Apply(root);
  // The 10 by 10 items are resized to the cell size.
  EXPECT_EQ(kids[0]->WorldRect(), (Rect{110, 70, 50, 40}));
  EXPECT_EQ(kids[2]->WorldRect(), (Rect{220, 70, 50, 40}));
  // The fourth item wraps to a second row at 70 + 40 + 6 = 116 and starts again at the left
  // padding.
  EXPECT_EQ(kids[3]->WorldRect(), (Rect{110, 116, 50, 40}));
  EXPECT_EQ(kids[4]->WorldRect(), (Rect{165, 116, 50, 40}));
}

TEST_F(LayoutTest, FlexibleGridTakesAsManyColumnsAsFit) {
  auto* g = box->AddBehaviour<GridLayoutGroup>();
  g->padding = {10, 70, 0, 0};  // 320 wide inside: exactly three 100-wide cells with 10 between
  g->cellSize = {100, 50};
  g->spacing = {10, 0};
  std::vector<Node*> kids;
  for (int i = 0; i < 4; ++i) kids.push_back(Item(box, {10, 10}));
  LayoutSystem::Apply(root);
  // Three cells and two gaps take 3 * 100 + 2 * 10 = 320, exactly the space there is. Counting a
  // gap after the last cell as well would wrongly give two columns.
  EXPECT_EQ(g->Columns(4), 3);
  EXPECT_EQ(kids[2]->WorldRect().x, 330);
  EXPECT_EQ(kids[3]->WorldRect(), (Rect{110, 100, 100, 50}));
}

TEST_F(LayoutTest, GridCentresItsBlock) {
  auto* g = box->AddBehaviour<GridLayoutGroup>();
  g->cellSize = {100, 100};
  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->childAlignment = ChildAlignment::MiddleCenter;
  Node* a = Item(box, {1, 1});
  Item(box, {1, 1});
  Node* c = Item(box, {1, 1});
  LayoutSystem::Apply(root);
  // Two columns and two rows make a 200 by 200 block in the 400 by 300 box, leaving 100 at each
  // side and 50 above and below.
  EXPECT_EQ(a->WorldRect(), (Rect{200, 100, 100, 100}));
  // The lone item of the last row stays in the first column; the block is centred as a whole, not
  // row by row.
  EXPECT_EQ(c->WorldRect(), (Rect{200, 200, 100, 100}));
}

TEST_F(LayoutTest, NestedGroupsLayOutInsideTheSizesTheirParentsGive) {
  auto* v = box->AddBehaviour<VerticalLayoutGroup>();
  v->padding = {10, 10, 10, 10};
  v->spacing = 10;
  v->controlChildWidth = v->expandChildWidth = true;  // rows become 380 wide
  Node* rows[2];
  for (Node*& row : rows) {
    row = Item(box, {100, 50});
    auto* h = row->AddBehaviour<HorizontalLayoutGroup>();
    h->spacing = 5;
    h->childAlignment = ChildAlignment::MiddleRight;
    Item(row, {60, 30});
    Item(row, {40, 20});
  }
  // One pass has to be enough: a row must get its 380 width from the outer group before its own
  // children are aligned to its right edge.
  LayoutSystem::Apply(root);
  EXPECT_EQ(rows[1]->WorldRect(), (Rect{110, 120, 380, 50}));
  // Right-aligned in the 380-wide row: 60 + 5 + 40 end at the row's right edge, 490.
  EXPECT_EQ(rows[1]->Child(0)->WorldRect(), (Rect{385, 130, 60, 30}));
  // 120 + (50 - 20) / 2 = 135, while its 30-high neighbour starts at 130.
  EXPECT_EQ(rows[1]->Child(1)->WorldRect(), (Rect{450, 135, 40, 20}));
}

TEST_F(LayoutTest, FittersSizeContentFromChildrenThatFitThemselves) {
  // Scroll-style content: stretched across the box, pinned to its top, growing down.
  Node* content = box->CreateChild("Content");
  content->rect = {{0, 0}, {1, 0}, {0, 0}, {}, {0, 0}, {1, 1}};
  auto* v = content->AddBehaviour<VerticalLayoutGroup>();
  v->padding = {0, 0, 10, 10};
  v->spacing = 5;
  // The content starts with no height of its own, so what it ends up with comes from this fitter.
  content->AddBehaviour<ContentSizeFitter>()->vertical = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 4; ++i) {
    Node* row = Item(content, {300, 0});  // no height until its own fitter runs
    auto* h = row->AddBehaviour<HorizontalLayoutGroup>();
    h->padding = {0, 0, 5, 5};
    row->AddBehaviour<ContentSizeFitter>()->vertical = ContentSizeFitter::FitMode::PreferredSize;
    Item(row, {80, 40});
  }
  // Heights have to be settled from the inside out: each row fits its 40-high item plus 5 + 5 of
  // padding, and only then can the content add up four rows of 50.
  LayoutSystem::Apply(root);
  EXPECT_EQ(content->WorldRect(), (Rect{100, 50, 400, 10 + 4 * 50 + 3 * 5 + 10}));
  EXPECT_EQ(content->Child(3)->WorldRect(), (Rect{100, 50 + 10 + 3 * 55, 300, 50}));
  EXPECT_EQ(content->Child(3)->Child(0)->WorldRect(), (Rect{100, 50 + 10 + 3 * 55 + 5, 80, 40}));
}

TEST_F(LayoutTest, FitterWithoutAGroupWrapsTheChildrenAndInactiveTreesAreSkipped) {
  auto* fit = box->AddBehaviour<ContentSizeFitter>();
  fit->horizontal = fit->vertical = ContentSizeFitter::FitMode::PreferredSize;
  box->CreateChild("A")->rect = RectTransform::TopLeft({10, 20}, {100, 30});
  box->CreateChild("B")->rect = RectTransform::TopLeft({50, 0}, {200, 10});
  LayoutSystem::Apply(root);
  // A reaches to 110 across and 50 down, B to 250 across and 10 down. The box takes the furthest
  // reach each way, and its top-left corner stays put.
  EXPECT_EQ(box->WorldRect(), (Rect{100, 50, 250, 50}));

  box->SetActive(false);
  box->Child(1)->rect.sizeDelta = {500, 500};
  LayoutSystem::Apply(root);
  // Had the inactive box been fitted, the resized child would have made it 550 by 500.
  EXPECT_EQ(box->rect.sizeDelta, (Vec2{250, 50}));
}

TEST_F(LayoutTest, ADisabledGroupDoesNotArrange) {
  auto* h = box->AddBehaviour<HorizontalLayoutGroup>();
  Item(box, {50, 50});
  Node* b = Item(box, {50, 50});
  // Disabled before the first Apply, since a group that had already run would have moved the
  // children.
  h->SetEnabled(false);
  LayoutSystem::Apply(root);
  EXPECT_EQ(b->WorldRect(), (Rect{275, 175, 50, 50}));  // still centred by its own anchors
}

}  // namespace
