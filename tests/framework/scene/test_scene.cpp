#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"

using namespace ADVFramework;

// Rects on a 750×1334 canvas: anchors, pivots and sizes resolve against the parent, and a
// node's scale grows it about its pivot, carrying its children with it.
TEST(SceneGeometry, RectsResolveAgainstTheirParentsAndScaleAboutThePivot) {
  Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  Node* panel = root.CreateChild("Panel");
  panel->rect.sizeDelta = {200, 100};  // centred on the canvas
  Node* corner = panel->CreateChild("Corner");
  corner->rect = RectTransform::TopLeft({10, 20}, {40, 30});
  Node* strip = panel->CreateChild("Strip");
  strip->rect = {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-20, 10}, {1, 1}};  // bottom edge, 10 high, 10 in from each side

  struct Case {
    const char* what;
    Node* node;
    Rect want;
  };
  const Case unscaled[] = {
      {"panel", panel, {275, 617, 200, 100}},
      {"corner", corner, {285, 637, 40, 30}},
      {"strip", strip, {285, 707, 180, 10}},
  };
  for (const Case& c : unscaled) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.node->WorldRect(), c.want);
  }

  panel->rect.localScale = {2, 2};  // about its centre (375, 667)
  const Case scaled[] = {
      {"panel", panel, {175, 567, 400, 200}},
      {"corner", corner, {195, 607, 80, 60}},
      {"strip", strip, {195, 747, 360, 20}},
  };
  for (const Case& c : scaled) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.node->WorldRect(), c.want);
  }
  // The local rect is what the parent lays out, untouched by the node's own scale.
  EXPECT_EQ(panel->LocalRect(), (Rect{275, 617, 200, 100}));
}

TEST(SceneGeometry, ActiveInHierarchyFollowsEveryAncestor) {
  Node root("Canvas");
  Node* a = root.CreateChild("A");
  Node* b = a->CreateChild("B");
  a->SetActive(false);
  EXPECT_FALSE(b->ActiveInHierarchy());
  EXPECT_TRUE(b->ActiveSelf());
  a->SetActive(true);
  EXPECT_TRUE(b->ActiveInHierarchy());
  EXPECT_EQ(root.Find("A/B"), b);
  EXPECT_EQ(b->Path(), "A/B");
}

namespace {

// Writes what it hears to a shared log, and may act on its node or another behaviour when it
// is enabled or disabled.
class Witness : public Behaviour {
 public:
  Witness(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  std::function<void()> onAwake, onEnable, onDisable;

 protected:
  void Awake() override { Hear("awake", onAwake); }
  void OnEnable() override { Hear("enable", onEnable); }
  void OnDisable() override { Hear("disable", onDisable); }

 private:
  void Hear(const char* what, const std::function<void()>& then) {
    log_.push_back(name_ + " " + what);
    if (then) then();
  }
  std::string name_;
  std::vector<std::string>& log_;
};

}  // namespace

// A behaviour lives while its node is active in the hierarchy and it is enabled: awoken once,
// enabled and disabled as either changes, the node's behaviours before its children's. What one
// behaviour does from its callbacks to its node or to another behaviour takes effect at once.
TEST(SceneBehaviours, LiveWhileTheirNodeIsActiveAndTheyAreEnabled) {
  std::vector<std::string> log;
  Node root("Canvas");
  Node* panel = root.CreateChild("Panel");
  panel->SetActive(false);
  auto* a = panel->AddBehaviour<Witness>("A", log);
  auto* b = panel->AddBehaviour<Witness>("B", log);
  auto* c = panel->CreateChild("Child")->AddBehaviour<Witness>("C", log);
  b->SetEnabled(false);
  EXPECT_TRUE(log.empty());  // nothing wakes on an inactive node

  // A enables B from its OnEnable: B, already told its node is active, lives at once.
  a->onEnable = [&] {
    b->SetEnabled(true);
    log.push_back(std::string("B live: ") + (b->IsActiveAndEnabled() ? "yes" : "no"));
  };
  panel->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"A awake", "A enable", "B awake", "B enable", "B live: yes", "C awake",
                                           "C enable"}));
  EXPECT_TRUE(a->IsActiveAndEnabled() && b->IsActiveAndEnabled() && c->IsActiveAndEnabled());

  // A parent going inactive disables all below; A's OnDisable finds B about to go too.
  log.clear();
  a->onDisable = [&] { log.push_back(std::string("B enabled: ") + (b->IsActiveAndEnabled() ? "yes" : "no")); };
  root.SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"A disable", "B enabled: yes", "B disable", "C disable"}));

  // A behaviour that deactivates its node while waking is never enabled, nor are the others.
  log.clear();
  auto* d = root.CreateChild("Late")->AddBehaviour<Witness>("D", log);
  d->onAwake = [&] { d->GetNode().SetActive(false); };
  a->onEnable = nullptr;
  a->onDisable = nullptr;
  root.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"A enable", "B enable", "C enable", "D awake"}));
  EXPECT_FALSE(d->IsActiveAndEnabled());

  // Attached to an active node, a behaviour lives at once; detached, its subtree is inert.
  log.clear();
  auto* e = panel->AddBehaviour<Witness>("E", log);
  EXPECT_EQ(log, (std::vector<std::string>{"E awake", "E enable"}));
  log.clear();
  std::unique_ptr<Node> away = root.DetachChild(panel);
  EXPECT_EQ(log, (std::vector<std::string>{"A disable", "B disable", "E disable", "C disable"}));
  log.clear();
  e->SetEnabled(false);
  e->SetEnabled(true);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(e->IsActiveAndEnabled());
  root.AddChild(std::move(away));
  EXPECT_EQ(log, (std::vector<std::string>{"A enable", "B enable", "E enable", "C enable"}));
}

// Geometry is kept on each node between asks: every change an ancestor goes through (a move, a
// scale, new anchors, a new size from a layout, a resized canvas, another parent) shows in the
// rects below it at the next ask, and asking again with nothing changed works nothing out.
TEST(SceneGeometry, AKeptTransformFollowsEveryChangeAboveIt) {
  Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  Node* column = root.CreateChild("Column");
  column->rect = RectTransform::TopLeft({0, 100}, {750, 1000});
  Node* tile = column->CreateChild("Tile");
  tile->rect = {{0, 0}, {1, 0}, {0, 0}, {10, 20}, {-20, 200}, {1, 1}};  // full width, 200 high
  Node* label = tile->CreateChild("Label");
  label->rect = RectTransform::TopLeft({5, 5}, {50, 20});
  auto other = std::make_unique<Node>("Other");
  Node* otherParent = root.AddChild(std::move(other));
  otherParent->rect = RectTransform::TopLeft({300, 300}, {100, 100});
  ASSERT_EQ(label->WorldRect(), (Rect{15, 125, 50, 20}));

  struct Case {
    const char* what;
    std::function<void()> change;
    Rect label;
    Rect tile;
  };
  const Case cases[] = {
      {"the column scrolled",
       [&] { column->rect.anchoredPosition.y = -400; },
       {15, -375, 50, 20},
       {10, -380, 730, 200}},
      {"the column scaled",
       [&] {
         column->rect.localScale = {0.5f, 0.5f};
       },
       {7.5f, -387.5f, 25, 10},
       {5, -390, 365, 100}},
      {"the column's anchors",
       [&] {
         column->rect.localScale = {1, 1};
         column->rect.anchorMin = column->rect.anchorMax = {1, 0};
       },
       {765, -375, 50, 20},
       {760, -380, 730, 200}},
      {"the column laid out narrower",
       [&] {
         column->rect = RectTransform::TopLeft({0, 0}, {400, 1000});
       },
       {15, 25, 50, 20},
       {10, 20, 380, 200}},
      {"the canvas resized",
       [&] {
         column->rect = {{0, 0}, {1, 1}, {0, 0}, {}, {}, {1, 1}};
         root.SetCanvasSize({1000, 500});
       },
       {15, 25, 50, 20},
       {10, 20, 980, 200}},
      {"the tile moved to another parent",
       [&] { otherParent->AddChild(column->DetachChild(tile)); },
       {315, 325, 50, 20},
       {310, 320, 80, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(label->WorldRect(), c.label);
    EXPECT_EQ(tile->WorldRect(), c.tile);
    const uint64_t before = Node::PlacementsComputed();
    EXPECT_EQ(label->WorldRect(), c.label);
    EXPECT_EQ(label->WorldTransform().offset, (Vec2{c.label.x, c.label.y}));
    EXPECT_EQ(Node::PlacementsComputed(), before) << "nothing changed, yet geometry was worked out again";
  }
}
