#include <gtest/gtest.h>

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
