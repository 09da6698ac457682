// The layout audit on a small scene of its own: each fault it must find, and the look-alikes it
// must let through (a text drawn smaller to fit, a control scrolled out of sight, controls under a
// popup's dim, a label on its own button).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/layout/LayoutSystem.h"
#include "framework/render/LayoutAudit.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/SdlRenderer.h"

using namespace ADVFramework;
using Kind = LayoutAudit::Problem::Kind;

namespace {

struct LayoutAuditScene : ::testing::Test {
  LayoutAuditScene() {
    std::string error;
    platform::desktop::SdlRendererOptions ro;
    ro.assetsDir = PELLUMO_ASSETS_DIR;
    renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, ro, &error);
    EXPECT_NE(renderer, nullptr) << error;
    if (renderer) renderer->Draw(platform::DrawList{}, 750, 1334);
    root.SetCanvasSize({750, 1334});
    root.SetCanvasSafeArea({60, 0, 40, 0});
    view = root.CreateChild("View");
    view->rect = RectTransform::Fill();
  }
  Node* Box(Node* parent, const std::string& name, Rect r) {
    Node* n = parent->CreateChild(name);
    n->rect = RectTransform::TopLeft({r.x, r.y}, {r.w, r.h});
    return n;
  }
  Node* Label(Node* parent, const std::string& name, Rect r, const std::string& text, float size, bool fit = false) {
    Node* n = Box(parent, name, r);
    auto* t = n->AddBehaviour<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {0, 0, 0, 1};
    t->fit = fit;
    return n;
  }
  Node* Control(Node* parent, const std::string& name, Rect r) {
    Node* n = Box(parent, name, r);
    n->AddBehaviour<Image>()->color = {0.2f, 0.4f, 1, 1};
    n->AddBehaviour<Button>();
    return n;
  }
  // The problems found, by node name.
  std::map<std::string, Kind> Audit() {
    LayoutSystem::Apply(root);
    const LayoutAudit::Measure measure = [&](const std::string& font, float size, const std::string& text, float wrap) {
      const platform::TextSize s = renderer->MeasureText(font, size, text, wrap);
      return Vec2{s.w, s.h};
    };
    std::map<std::string, Kind> out;
    for (const LayoutAudit::Problem& p : LayoutAudit::Audit(root, *view, measure)) {
      out[p.path.substr(p.path.rfind('/') + 1)] = p.kind;
      EXPECT_FALSE(p.Describe().empty());
    }
    return out;
  }
  std::unique_ptr<platform::desktop::SdlRenderer> renderer;
  Node root{"Canvas"};
  Node* view = nullptr;
};

TEST_F(LayoutAuditScene, FindsCutTextsAndControlsOffScreenUnderTheNotchOrCovered) {
  Label(view, "Fits", {40, 200, 400, 60}, "Daily mission", 32);
  Label(view, "TooWide", {40, 300, 120, 60}, "Daily mission", 32);
  Label(view, "Shrinks", {40, 400, 180, 60}, "Daily mission", 32, true);         // drawn smaller to fit
  Label(view, "TooWideToShrink", {40, 500, 60, 60}, "Daily mission", 32, true);  // would need under 60 %
  Label(view, "Wraps", {40, 600, 200, 50}, "A message that takes three lines here", 28)->GetBehaviour<Text>()->wrap =
      true;
  Label(view, "UnderTheNotch", {40, 20, 300, 40}, "Pellumo", 32);
  Control(view, "OffScreen", {800, 700, 100, 100});
  Control(view, "InTheGestureBar", {40, 1270, 300, 60});
  Control(view, "Covered", {400, 800, 200, 100});
  Box(view, "Panel", {500, 780, 200, 200})->AddBehaviour<Image>();  // drawn over the right half of it
  Node* button = Control(view, "Labelled", {400, 1000, 200, 100});
  Label(button, "Caption", {0, 0, 200, 100}, "OK", 32);  // a label on its own button is part of it
  Control(view, "Fine", {40, 1100, 200, 100});

  const std::map<std::string, Kind> expected = {
      {"TooWide", Kind::TextCut},       {"TooWideToShrink", Kind::TextCut}, {"Wraps", Kind::TextCut},
      {"UnderTheNotch", Kind::TextCut}, {"OffScreen", Kind::OffScreen},     {"InTheGestureBar", Kind::OutsideSafeArea},
      {"Covered", Kind::Covered},
  };
  EXPECT_EQ(Audit(), expected);
}

TEST_F(LayoutAuditScene, WhatAScrollViewHidesOrAPopupDimsIsNoFault) {
  Node* list = Box(view, "List", {0, 200, 750, 400});
  list->AddBehaviour<ScrollView>();
  Node* content = Box(list, "Content", {0, 0, 750, 2000});
  Control(content, "ScrolledAway", {40, 1500, 200, 100});  // below the list's end: scroll to it
  Control(content, "HalfShown", {40, 350, 200, 100});      // cut by the list's edge, the rest scrolls in
  Label(content, "LongRowText", {40, 100, 300, 60}, "Short", 30);
  // A popup's dim over everything else: the screen below is out of play while it is up.
  Control(view, "UnderTheDim", {40, 700, 200, 100});
  Node* dim = Box(&root, "Dim", {0, 0, 750, 1334});
  dim->AddBehaviour<Image>()->color = {0, 0, 0, 0.5f};
  EXPECT_TRUE(Audit().empty());
  dim->SetActive(false);
  list->SetActive(false);
  EXPECT_TRUE(Audit().empty());  // with nothing over it, the control is reachable and fits
}

}  // namespace
