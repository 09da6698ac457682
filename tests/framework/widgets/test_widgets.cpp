/*
 * Checks four widgets on small node trees built in memory, with no frame loop or template files.
 * Button is exercised through Click and its listeners, including how activity, enabling and
 * CanvasGroups above it decide whether a click counts. Image is tested as a pure rectangle
 * calculation. ScrollView moves its content node, and the tests read the result back from that
 * node's world rectangle. The two fixtures build a fresh tree per test, so changes to flags and
 * sizes do not carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"

using namespace ADVFramework;

namespace {

// The button sits two levels below the root, so tests can switch things off on its own behaviour,
// on its parent or at the top. The listener added here runs first and counts the clicks that went
// through.
struct ButtonTest : ::testing::Test {
  ButtonTest() {
    group = root.CreateChild("Panel");
    button = group->CreateChild("Ok")->AddBehaviour<Button>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  Node root{"Canvas"};
  Node* group;
  Button* button;
  int clicks = 0;
};

// Each condition is restored before the next is broken, so every refusal has one cause. The final
// count of 2 shows that the refused clicks reached no listener.
TEST_F(ButtonTest, ClickRunsOnlyWhenTheButtonCouldBeTapped) {
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);

  button->interactable = false;
  EXPECT_FALSE(button->Click());
  button->interactable = true;

  group->SetActive(false);
  EXPECT_FALSE(button->Click());
  group->SetActive(true);

  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  button->SetEnabled(true);

  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 2);
}

// The groups combine as a logical and: either one alone blocks the button, whether it is the
// nearest or the furthest.
TEST_F(ButtonTest, AnyCanvasGroupAboveCanTurnInteractionOff) {
  auto* outer = root.AddBehaviour<CanvasGroup>();
  auto* inner = group->AddBehaviour<CanvasGroup>();
  EXPECT_TRUE(button->IsInteractable());

  outer->interactable = false;
  EXPECT_FALSE(button->IsInteractable());
  EXPECT_FALSE(button->Click());

  outer->interactable = true;
  inner->interactable = false;
  EXPECT_FALSE(button->IsInteractable());

  inner->SetEnabled(false);  // a disabled group has no say
  EXPECT_TRUE(button->IsInteractable());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ListenersChangedDuringAClickApplyFromTheNextOne) {
  std::vector<int> order;
  // Declared ahead because the first listener needs the id of one that is added after it. The
  // listeners hold references to these locals, so nothing may click once the test body ends.
  Button::ClickEvent::Id second = 0;
  button->onClick.AddListener([&] {
    order.push_back(1);
    // Removes a listener that is still due in the running click, which must run it all the same.
    // On the second click the id is already gone and removing it again changes nothing.
    button->onClick.RemoveListener(second);
    button->onClick.AddListener([&] { order.push_back(3); });
  });
  second = button->onClick.AddListener([&] { order.push_back(2); });

  button->Click();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  order.clear();
  button->Click();  // 2 is gone; the 3 added by the first click runs, the one added now waits
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, DisablingReleasesThePress) {
  button->SetPressed(true);
  // The parent is deactivated, not the button, so the release has to reach behaviours further
  // down.
  group->SetActive(false);
  EXPECT_FALSE(button->Pressed());
}

TEST(CanvasGroup, AlphaIsTheNodesAlphaAndMultipliesDown) {
  Node root("Canvas");
  Node* panel = root.CreateChild("Panel");
  Node* label = panel->CreateChild("Label");
  label->alpha = 0.5f;
  auto* g = panel->AddBehaviour<CanvasGroup>();
  // The group writes the panel's own alpha, which the label multiplies by its 0.5 to get 0.2. A
  // value above 1, such as the 3 below, is clamped.
  g->SetAlpha(0.4f);
  EXPECT_FLOAT_EQ(panel->alpha, 0.4f);
  EXPECT_FLOAT_EQ(label->WorldAlpha(), 0.2f);
  g->SetAlpha(3);
  EXPECT_FLOAT_EQ(g->Alpha(), 1.0f);
}

TEST(Image, DrawRectKeepsTheSpriteAspectWhenAsked) {
  struct Case {
    Vec2 sprite;
    Rect expected;
  };
  const Rect box{10, 20, 200, 100};
  // The sprite is scaled by the smaller of the two ratios. 50x50 gets min(4, 2) = 2, so 100x100 at
  // x = 10 + (200 - 100) / 2 = 60; 400x100 gets 0.5, so 200x50 at y = 20 + 25 = 45.
  const Case cases[] = {
      {{50, 50}, {60, 20, 100, 100}},    // square in a wide box: centred across
      {{400, 100}, {10, 45, 200, 50}},   // wider than the box: centred down
      {{200, 100}, {10, 20, 200, 100}},  // same aspect: the box
      {{0, 0}, box},                     // unknown size: the box
  };
  Node n;
  auto* img = n.AddBehaviour<Image>();
  img->preserveAspect = true;
  for (auto& c : cases) EXPECT_EQ(img->DrawRect(box, c.sprite), c.expected) << c.sprite.x << "x" << c.sprite.y;
  img->preserveAspect = false;
  EXPECT_EQ(img->DrawRect(box, {50, 50}), box);
}

// A 200x300 view at (100, 100) over 500x1000 content leaves 300 by 700 to scroll. Scrolling
// towards the end moves the content to negative offsets, and vertical is the one axis on by
// default.
struct ScrollTest : ::testing::Test {
  ScrollTest() {
    root.SetCanvasSize({1000, 1000});
    Node* view = root.CreateChild("List");
    view->rect = RectTransform::TopLeft({100, 100}, {200, 300});
    content = view->CreateChild("Content");
    content->rect = RectTransform::TopLeft({0, 0}, {500, 1000});
    scroll = view->AddBehaviour<ScrollView>();
  }
  Vec2 ContentTopLeft() const { return content->WorldRect().Min(); }
  Node root{"Canvas"};
  Node* content;
  ScrollView* scroll;
};

TEST_F(ScrollTest, ScrollByIsClampedToTheContentAndIgnoresDisabledAxes) {
  EXPECT_EQ(scroll->ScrollRange(), (Vec2{300, 700}));
  EXPECT_EQ(scroll->ScrollBy({-40, -100}), (Vec2{0, -100}));  // horizontal is off
  EXPECT_EQ(ContentTopLeft(), (Vec2{100, 0}));
  // ScrollBy returns the movement that really happened: 100 of the 700 is used up, so 600 remains
  // of the 5000 asked for.
  EXPECT_EQ(scroll->ScrollBy({0, -5000}), (Vec2{0, -600}));
  EXPECT_EQ(ContentTopLeft(), (Vec2{100, -600}));
  EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0, 1}));
  EXPECT_EQ(scroll->ScrollBy({0, 5000}), (Vec2{0, 700}));
  EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0, 0}));

  scroll->horizontal = true;
  scroll->ScrollBy({-150, 0});
  EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0.5f, 0}));
}

TEST_F(ScrollTest, NormalizedPositionMapsOntoTheRange) {
  // A quarter of the 700 range is 175 upwards. Values past 1 are clamped, so the 2 further down
  // stops at the full 300.
  scroll->SetNormalizedPosition({1, 0.25f});
  EXPECT_EQ(ContentTopLeft(), (Vec2{100, 100 - 175}));  // x stays: horizontal is off
  scroll->horizontal = true;
  scroll->SetNormalizedPosition({2, 0.25f});
  EXPECT_EQ(ContentTopLeft(), (Vec2{100 - 300, 100 - 175}));
}

TEST_F(ScrollTest, ContentThatFitsDoesNotMove) {
  // Smaller than the view on both axes, so the range is zero and the normalized position must read
  // 0 instead of dividing by it.
  content->rect.sizeDelta = {150, 200};
  EXPECT_EQ(scroll->ScrollBy({0, -50}), (Vec2{}));
  EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{}));
  EXPECT_EQ(ContentTopLeft(), (Vec2{100, 100}));
}

TEST_F(ScrollTest, ContentLeftOutOfBoundsIsPulledBackByTheNextScroll) {
  scroll->ScrollBy({0, -700});
  content->rect.sizeDelta.y = 500;  // the list got shorter while scrolled to its end
  // A scroll of zero is enough to apply the limits again: 500 of content in a view of 300 allows
  // 200, not the 700 it stood at.
  scroll->ScrollBy({0, 0});
  EXPECT_EQ(ContentTopLeft(), (Vec2{100, 100 - 200}));
}

}  // namespace
