/*
 * Sends pointer and back events through an InputRouter into a node tree and checks which buttons
 * click and how far lists scroll. The base fixture builds buttons that log their names, so most
 * tests compare that log with the expected order of taps; the derived fixture adds a scrolling
 * list of ten buttons. Events reach the router through Dispatch, while HitTest, TapNode and
 * HandleBack are also called directly. The router remembers a press between events, so the order
 * of down, move and up matters in every gesture.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/input/InputRouter.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"

using namespace ADVFramework;
using platform::InputEvent;
using Kind = platform::InputEvent::Kind;

namespace {

// The canvas is 1000 by 1000 units, and the tests give both rectangles and pointer positions in
// those units with y growing downwards.
struct InputTest : ::testing::Test {
  InputTest() { root.SetCanvasSize({1000, 1000}); }

  // A button that counts its clicks under its name.
  Button* MakeButton(Node* parent, const std::string& name, Rect r) {
    // Only a Button is added, no Image, so a button can be hit by its rectangle alone. The
    // listener copies the name, since the argument may be a temporary that is gone before the
    // first click.
    Node* n = parent->CreateChild(name);
    n->rect = RectTransform::TopLeft({r.x, r.y}, {r.w, r.h});
    auto* b = n->AddBehaviour<Button>();
    b->onClick.AddListener([this, name] { clicks.push_back(name); });
    return b;
  }
  static Vec2 Centre(const Node& n) {
    Rect r = n.WorldRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  // Every event is dispatched from the root, as if it came from the window. The pointer id
  // defaults to 0, so only tests about several fingers need to pass one.
  void Send(Kind kind, Vec2 p, int pointer = 0) { router.Dispatch(InputEvent{kind, p.x, p.y, pointer}, root); }
  void Tap(Vec2 p) {
    Send(Kind::PointerDown, p);
    Send(Kind::PointerUp, p);
  }
  // Moves in two stages, halfway and then to the end, so the router sees movement before the
  // pointer arrives. Drag({200, 450}, {200, 250}) sends its first move at y 350.
  void Drag(Vec2 from, Vec2 to) {
    Send(Kind::PointerDown, from);
    Send(Kind::PointerMove, from + (to - from) * 0.5f);
    Send(Kind::PointerMove, to);
    Send(Kind::PointerUp, to);
  }

  Node root{"Canvas"};
  InputRouter router;
  std::vector<std::string> clicks;
};

TEST_F(InputTest, TapsThroughNestedLayoutsReachTheButtonUnderThePointer) {
  Node* screen = root.CreateChild("Screen");
  screen->rect = RectTransform::TopLeft({50, 100}, {600, 800});
  auto* v = screen->AddBehaviour<VerticalLayoutGroup>();
  v->padding = {20, 20, 20, 20};
  v->spacing = 10;
  for (int row = 0; row < 3; ++row) {
    Node* r = screen->CreateChild("Row" + std::to_string(row));
    r->rect.sizeDelta = {560, 100};
    auto* g = r->AddBehaviour<GridLayoutGroup>();
    g->cellSize = {100, 100};
    g->spacing = {10, 0};
    // The buttons start with empty rectangles because the grid gives each of them its cell size
    // and position.
    for (int col = 0; col < 4; ++col) MakeButton(r, "B" + std::to_string(row) + std::to_string(col), {});
  }
  // The layout has to run before the taps, since until then the rows and buttons have not been
  // placed.
  LayoutSystem::Apply(root);

  // Columns and rows both repeat every 110 units, a size of 100 plus spacing of 10. This tap lands
  // at x 50 + 20 + 220 + 50 = 340 and y 100 + 20 + 110 + 50 = 280, the centre of B12.
  Tap({50 + 20 + 2 * 110 + 50, 100 + 20 + 1 * 110 + 50});  // row 1, column 2
  Tap({50 + 20 + 3 * 110 + 99, 100 + 20 + 2 * 110 + 1});   // row 2, column 3, near its corner
  Tap({50 + 20 + 105, 100 + 20 + 50});                     // in the spacing between two cells
  EXPECT_EQ(clicks, (std::vector<std::string>{"B12", "B23"}));
  EXPECT_EQ(InputRouter::HitTest(root, Centre(*screen->Find("Row0/B01"))),
            screen->Find("Row0/B01")->GetBehaviour<Button>());
}

TEST_F(InputTest, TheTopmostTargetTakesTheTap) {
  MakeButton(&root, "Back", {0, 0, 200, 200});
  MakeButton(&root, "Front", {100, 100, 200, 200});  // a later sibling draws over
  // The point (150, 150) lies in both buttons, while (50, 50) lies only in Back.
  Tap({150, 150});
  Tap({50, 50});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Back"}));

  // A plain image over a button swallows taps; one that is not a raycast target does not.
  clicks.clear();
  Node* cover = root.CreateChild("Cover");
  cover->rect = RectTransform::TopLeft({0, 0}, {60, 60});
  auto* img = cover->AddBehaviour<Image>();
  Tap({30, 30});
  EXPECT_TRUE(clicks.empty());
  img->raycastTarget = false;
  Tap({30, 30});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Back"}));
}

TEST_F(InputTest, ATapOnAButtonsChildClicksTheButtonAndInactiveNodesAreNotHit) {
  Button* b = MakeButton(&root, "Play", {0, 0, 200, 100});
  Node* icon = b->GetNode().CreateChild("Icon");
  icon->rect = RectTransform::TopLeft({150, 0}, {100, 100});  // sticks out of the button
  icon->AddBehaviour<Image>();
  // The icon covers x 150 to 250 and the button ends at 200, so x 220 is over the icon alone. The
  // click has to climb from the child that was hit to the Button above it.
  Tap({220, 50});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play"}));
  b->GetNode().SetActive(false);
  Tap({50, 50});
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(InputTest, TapsNeedTheSameButtonAtPressAndRelease) {
  Button* a = MakeButton(&root, "A", {0, 0, 100, 100});
  MakeButton(&root, "B", {104, 0, 100, 100});
  // A ends at x 100 and B starts at 104, so a move of only 8 units changes the button under the
  // pointer. Neither may click, and A must not be left looking pressed.
  Send(Kind::PointerDown, {98, 50});
  EXPECT_TRUE(a->Pressed());
  Send(Kind::PointerUp, {106, 50});  // within the slop, but over B
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(a->Pressed());
}

TEST_F(InputTest, OnlyTheFirstPointerMakesATap) {
  MakeButton(&root, "A", {0, 0, 100, 100});
  MakeButton(&root, "B", {200, 0, 100, 100});
  // Pointer 2 goes down and up over B while pointer 1 still holds A. Its events must neither click
  // B nor end the press on A.
  Send(Kind::PointerDown, {50, 50}, 1);
  Send(Kind::PointerDown, {250, 50}, 2);
  Send(Kind::PointerUp, {250, 50}, 2);
  Send(Kind::PointerUp, {50, 50}, 1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
}

TEST_F(InputTest, NothingHappensWhileTouchIsOff) {
  Button* b = MakeButton(&root, "Ok", {0, 0, 100, 100});
  int backs = 0;
  // The comma expression counts the call and then returns true, meaning handled. The first
  // argument only identifies the handler, so any unique address will do.
  router.PushBackHandler(this, [&] { return ++backs, true; });

  Send(Kind::PointerDown, {50, 50});
  router.SetTouchEnabled(false);
  EXPECT_FALSE(router.TouchEnabled());
  // Two things must hold: this release clicks nothing, and the button was already let go when
  // touch was switched off, so it does not stay pressed.
  Send(Kind::PointerUp, {50, 50});  // the press in progress is dropped with it
  EXPECT_FALSE(b->Pressed());
  Tap({50, 50});
  Send(Kind::Back, {});
  EXPECT_FALSE(router.TapNode(b->GetNode()));
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(backs, 0);

  router.SetTouchEnabled(true);
  // Switching touch back on must not revive the old press. A release needs a press received since
  // then to count as a tap.
  Send(Kind::PointerUp, {50, 50});  // a release left over from before is no tap
  EXPECT_TRUE(clicks.empty());
  Tap({50, 50});
  Send(Kind::Back, {});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"}));
  EXPECT_EQ(backs, 1);
}

TEST_F(InputTest, CanvasGroupsBlockOrPassTaps) {
  MakeButton(&root, "Below", {0, 0, 300, 300});
  Node* popup = root.CreateChild("Popup");
  popup->rect = RectTransform::TopLeft({0, 0}, {300, 300});
  auto* group = popup->AddBehaviour<CanvasGroup>();
  Button* ok = MakeButton(popup, "Ok", {100, 100, 100, 100});

  // HitTest gives null here although Below lies under the point: the search stops at the popup and
  // does not go on to the next node down.
  group->interactable = false;  // the popup's button is dead, and still covers what is below
  Tap({150, 150});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(InputRouter::HitTest(root, {150, 150}), nullptr);
  EXPECT_FALSE(router.TapNode(ok->GetNode()));

  // interactable is still false, so this shows that a group which does not block lets taps past
  // whatever its other setting is.
  group->blocksRaycasts = false;  // now taps go through the popup altogether
  Tap({150, 150});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Below"}));

  group->interactable = group->blocksRaycasts = true;
  Tap({150, 150});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Below", "Ok"}));
}

// The viewport spans y 100 to 500 and the content is 1000 tall, which leaves 600 units to scroll.
// Before scrolling, item i starts at y 100 + 100 * i, so Item0 to Item3 are visible.
struct ScrollInputTest : InputTest {
  ScrollInputTest() {
    Node* view = root.CreateChild("List");
    view->rect = RectTransform::TopLeft({100, 100}, {300, 400});
    scroll = view->AddBehaviour<ScrollView>();
    content = view->CreateChild("Content");
    content->rect = RectTransform::TopLeft({0, 0}, {300, 1000});
    for (int i = 0; i < 10; ++i) MakeButton(content, "Item" + std::to_string(i), {0, i * 100.0f, 300, 100});
  }
  ScrollView* scroll;
  Node* content;
};

TEST_F(ScrollInputTest, ContentOutsideTheViewportCannotBeHit) {
  Vec2 item5 = Centre(*content->Find("Item5"));  // at y 650, below the viewport's 500
  Tap(item5);
  EXPECT_EQ(InputRouter::HitTest(root, item5), nullptr);
  EXPECT_TRUE(clicks.empty());

  // A negative y moves the content up. Its top goes from 100 to -200, which puts Item5 at y 300 to
  // 400 and Item3 at 100 to 200, under the tap at 120.
  scroll->ScrollBy({0, -300});
  Tap(Centre(*content->Find("Item5")));
  Tap({150, 120});  // Item0 now sits above the viewport; Item3 is at the top
  EXPECT_EQ(clicks, (std::vector<std::string>{"Item5", "Item3"}));
}

TEST_F(ScrollInputTest, DraggingScrollsAndCancelsTheTap) {
  Drag({200, 450}, {200, 250});
  // The content follows the pointer by the full 200 units, from 100 to -100; the distance used up
  // in recognising the drag is not lost.
  EXPECT_EQ(content->WorldRect().y, -100);
  EXPECT_TRUE(clicks.empty());
  // The drag began on Item3, which spans y 400 to 500, so turning into a scroll must also let go
  // of that button.
  EXPECT_FALSE(content->Find("Item3")->GetBehaviour<Button>()->Pressed());

  // The pointer travels 850 down but the content can only return 200, so its top stops at 100,
  // level with the viewport.
  Drag({200, 150}, {200, 1000});  // back past the top: clamped
  EXPECT_EQ(content->WorldRect().y, 100);

  Drag({200, 150}, {200, 155});  // within the slop: still a tap
  EXPECT_EQ(clicks, (std::vector<std::string>{"Item0"}));
  EXPECT_EQ(content->WorldRect().y, 100);
}

TEST_F(ScrollInputTest, DragsOutsideAScrollViewScrollNothing) {
  MakeButton(&root, "Side", {500, 100, 100, 100});
  // This drag begins on empty canvas and ends over Side: a release without a press on the same
  // button is no click. The next one begins on Side and ends over the list, so it neither clicks
  // nor scrolls.
  Drag({550, 450}, {550, 150});
  Drag({550, 150}, {200, 150});  // ending over the list does not grab it
  EXPECT_EQ(content->WorldRect().y, 100);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollInputTest, NoScrollingWhileTouchIsOff) {
  router.SetTouchEnabled(false);
  Drag({200, 450}, {200, 250});
  EXPECT_EQ(content->WorldRect().y, 100);

  // Turned off in the middle of a drag: the rest of the drag is dropped.
  router.SetTouchEnabled(true);
  Send(Kind::PointerDown, {200, 450});
  // This move has already scrolled the content by 50, from 100 to 50. The final check expects
  // exactly that, so neither later move may add to it.
  Send(Kind::PointerMove, {200, 400});
  router.SetTouchEnabled(false);
  Send(Kind::PointerMove, {200, 300});
  router.SetTouchEnabled(true);
  // Touch is on again, but no new press has come, so this move belongs to no drag.
  Send(Kind::PointerMove, {200, 200});
  EXPECT_EQ(content->WorldRect().y, 50);
}

TEST_F(ScrollInputTest, ADragPicksTheScrollViewThatMovesThatWay) {
  // A horizontal strip inside the vertical list.
  Node* strip = content->Find("Item1");
  // The strip is also the Item1 button, at y 200 to 300. It can move only sideways, with 900 units
  // of tiles in a width of 300, while the list around it moves vertically.
  auto* sideways = strip->AddBehaviour<ScrollView>();
  sideways->vertical = false;
  sideways->horizontal = true;
  Node* tiles = strip->CreateChild("Content");
  tiles->rect = RectTransform::TopLeft({0, 0}, {900, 100});
  MakeButton(tiles, "Tile", {0, 0, 900, 100});

  // The tiles go from x 100 to 0 and the list stays put. The upward drag that follows starts on
  // the same spot, yet must pass over the strip and move the list by 50.
  Drag({300, 250}, {200, 250});
  EXPECT_EQ(tiles->WorldRect().x, 0);
  EXPECT_EQ(content->WorldRect().y, 100);
  Drag({300, 250}, {300, 200});
  EXPECT_EQ(tiles->WorldRect().x, 0);
  EXPECT_EQ(content->WorldRect().y, 50);
  // The strip now spans y 150 to 250. The tap goes to Tile, not to the Item1 button it lies
  // inside, and the log shows that neither drag clicked anything.
  Tap({300, 200});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Tile"}));
}

TEST_F(InputTest, BackReachesOnlyTheTopmostHandler) {
  std::map<std::string, int> calls;
  // Only the addresses of these variables are used, as identities for the handlers; the calls
  // themselves are counted in the map.
  int home = 0, popup = 0, dialog = 0;
  router.PushBackHandler(&home, [&] { return ++calls["home"], true; });
  router.PushBackHandler(&popup, [&] { return ++calls["popup"], true; });
  router.PushBackHandler(&dialog, [&] { return ++calls["dialog"], false; });

  EXPECT_FALSE(router.HandleBack());  // the topmost declines; it goes no further
  EXPECT_EQ(calls, (std::map<std::string, int>{{"dialog", 1}}));

  router.RemoveBackHandler(&dialog);
  Send(Kind::Back, {});
  // Home was at the bottom, under popup. Pushing the same identity again moves it to the top
  // instead of adding a second entry, so the count below is 2, not 3.
  router.PushBackHandler(&home, [&] { return ++calls["home"], true; });  // pushed again: on top
  EXPECT_TRUE(router.HandleBack());
  EXPECT_EQ(calls, (std::map<std::string, int>{{"dialog", 1}, {"popup", 1}, {"home", 1}}));
  EXPECT_EQ(router.BackHandlerCount(), 2u);

  router.RemoveBackHandler(&home);
  router.RemoveBackHandler(&popup);
  EXPECT_FALSE(router.HandleBack());
}

TEST_F(InputTest, ABackHandlerMayRemoveItself) {
  int first = 0, second = 0;
  router.PushBackHandler(&first, [&] { return ++first, true; });
  router.PushBackHandler(&second, [&] {
    // The handler removes itself and then still uses a captured reference, so the router has to
    // keep the callable alive until it returns. The second back press then reaches the first
    // handler.
    router.RemoveBackHandler(&second);
    return ++second, true;
  });
  router.HandleBack();
  router.HandleBack();
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 1);
}

TEST_F(InputTest, TapNodeClicksActiveInteractableButtonsOnly) {
  Button* b = MakeButton(&root, "Ok", {0, 0, 100, 100});
  Node* label = b->GetNode().CreateChild("Label");
  // A node without a Button of its own counts as tapping the button above it. The root has none at
  // or above it, so it gives false.
  EXPECT_TRUE(router.TapNode(*label));
  b->interactable = false;
  EXPECT_FALSE(router.TapNode(b->GetNode()));
  b->interactable = true;
  b->GetNode().SetActive(false);
  EXPECT_FALSE(router.TapNode(b->GetNode()));
  EXPECT_FALSE(router.TapNode(root));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"}));
}

}  // namespace
