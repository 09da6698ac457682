#include "framework/render/LayoutAudit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/input/InputRouter.h"
#include "framework/layout/ScreenFit.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "platform/Renderer.h"

namespace ADVFramework::LayoutAudit {

namespace {

// Rounding in layout and in the renderer's measuring: a unit either way is not a cut.
constexpr float kSlack = 1.5f;

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Empty(const Rect& r) { return r.w <= 0.5f || r.h <= 0.5f; }

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack && inner.y + inner.h <= outer.y + outer.h + kSlack;
}

std::string Size(float w, float h) {
  char b[64];
  std::snprintf(b, sizeof b, "%.0f×%.0f", w, h);
  return b;
}

std::string Box(const Rect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.0f,%.0f %.0f×%.0f)", r.x, r.y, r.w, r.h);
  return b;
}

std::string FirstLabel(const Node& n) {
  if (auto* t = n.GetBehaviour<Text>(); t && !t->text.empty()) return t->text;
  for (auto& c : n.Children()) {
    std::string s = FirstLabel(*c);
    if (!s.empty()) return s;
  }
  return "";
}

bool Shows(const Node& n) { return n.ActiveInHierarchy() && !n.PendingDestroy() && n.WorldAlpha() > 0.01f; }

struct Walker {
  Node& canvas;
  const Measure& measure;
  Rect safe;
  Rect screen;
  std::vector<Problem> problems;

  // `clip`: what the scroll views above leave visible; `scrolled`: some scroll view is above.
  void Visit(const Node& n, const Rect& clip, bool scrolled) {
    if (!Shows(n)) return;
    const Rect world = n.WorldRect();
    for (auto& b : n.Behaviours()) {
      if (!b->IsActiveAndEnabled()) continue;
      if (auto* t = dynamic_cast<const Text*>(b.get())) CheckText(n, *t, world, clip, scrolled);
      if (auto* btn = dynamic_cast<const Button*>(b.get())) CheckControl(n, *btn, world, clip, scrolled);
    }
    Rect inner = clip;
    bool below = scrolled;
    if (auto* s = n.GetBehaviour<ScrollView>(); s && s->IsActiveAndEnabled()) {
      inner = Intersect(clip, world);
      below = true;
    }
    for (auto& c : n.Children()) Visit(*c, inner, below);
  }

  void CheckText(const Node& n, const Text& t, const Rect& world, const Rect& clip, bool scrolled) {
    if (t.text.empty() || t.color.a <= 0.01f) return;
    if (Empty(Intersect(world, clip))) return;  // scrolled out of sight
    float size = t.fontSize * n.WorldTransform().scale.y;
    Vec2 need = measure(t.font, size, t.text, t.wrap ? world.w : 0);
    if (t.fit && !t.wrap && need.x > world.w && need.x > 0) {
      // Drawn smaller to fit, as far as it may shrink.
      // (The renderer shrinks to whole pixels, rounding down: a little below the exact ratio.)
      const float shrunk = std::max(size * platform::TextCmd::kMinFitScale, size * world.w / need.x * 0.97f);
      need = measure(t.font, shrunk, t.text, 0);
      size = shrunk;
    }
    // A line's height holds the font's ascent, descent and gap, more than a box sized to the
    // letters: one line is cut only when its box is well short of the letters themselves, and
    // more lines when they need more than a fraction of a line beyond the box.
    const float line = measure(t.font, size, "Ag", 0).y;
    const bool severalLines = line > 0 && need.y > line * 1.5f;
    const bool tooTall = severalLines ? need.y > world.h + line * 0.25f : world.h < size * 0.8f;
    if (need.x > world.w + kSlack || tooTall)
      Add(Problem::Kind::TextCut, n, t.text, "needs " + Size(need.x, need.y) + ", has " + Size(world.w, world.h));
    else if (!scrolled && !Inside(world, safe))
      Add(Problem::Kind::TextCut, n, t.text, "its box " + Box(world) + " reaches past the safe area " + Box(safe));
  }

  void CheckControl(const Node& n, const Button& b, const Rect& world, const Rect& clip, bool scrolled) {
    // A control shrunk to nothing (a key in a slot, a tile mid-animation) shows nothing to tap.
    if (!b.IsInteractable() || world.w < 1 || world.h < 1) return;
    if (Modal(n)) return;  // a catcher over the whole screen is a mode, checked as such
    const std::string label = FirstLabel(n);
    const Rect seen = Intersect(Intersect(world, clip), screen);
    if (Empty(seen)) {
      if (!scrolled) Add(Problem::Kind::OffScreen, n, label, "at " + Box(world) + ", the screen is " + Box(screen));
      return;
    }
    if (!scrolled && !Inside(world, safe)) {
      Add(Problem::Kind::OutsideSafeArea, n, label, "at " + Box(world) + ", the safe area is " + Box(safe));
      return;
    }
    // A grid of points over what can be seen of it, so a corner covered is found too.
    std::vector<Vec2> points;
    for (float fy : {0.5f, 0.15f, 0.85f})
      for (float fx : {0.5f, 0.15f, 0.85f}) points.push_back({seen.x + seen.w * fx, seen.y + seen.h * fy});
    // Under a layer over the whole screen (a popup's dim, the catcher that closes an open panel)
    // the control is out of play: that layer is the screen's mode, not a control in the way.
    for (Vec2 p : points)
      if (Node* top = InputRouter::RaycastTarget(canvas, p); top && Modal(*top)) return;
    for (Vec2 p : points) {
      Button* hit = InputRouter::HitTest(canvas, p);
      if (hit == &b) continue;
      Node* top = InputRouter::RaycastTarget(canvas, p);
      // What lies on the control itself (its label, a control inside it) is part of it.
      if (top && Within(*top, n)) continue;
      std::string by = top ? top->Path() : "nothing that takes taps";
      if (hit && top != &hit->GetNode()) by += " (a control: " + hit->GetNode().Path() + ")";
      char at[48];
      std::snprintf(at, sizeof at, " at (%.0f,%.0f)", p.x, p.y);
      Add(Problem::Kind::Covered, n, label, "a tap" + std::string(at) + " lands on " + by);
      return;
    }
  }

  static bool Within(const Node& n, const Node& ancestor) {
    for (const Node* a = &n; a; a = a->Parent())
      if (a == &ancestor) return true;
    return false;
  }

  bool Modal(const Node& n) const {
    const Rect r = Intersect(n.WorldRect(), screen);
    return r.w * r.h >= 0.9f * screen.w * screen.h;
  }

  void Add(Problem::Kind kind, const Node& n, const std::string& label, std::string detail) {
    problems.push_back({kind, n.Path(), label, std::move(detail)});
  }
};

}  // namespace

std::string Problem::Describe() const {
  static const char* kNames[] = {"text cut", "off-screen", "outside the safe area", "covered"};
  std::string s = path;
  if (!label.empty()) s += " \"" + label.substr(0, 40) + "\"";
  return s + ": " + kNames[static_cast<int>(kind)] + ": " + detail;
}

std::vector<Problem> Audit(Node& canvas, const Node& view, const Measure& measure) {
  const Vec2 c = canvas.CanvasSize();
  Walker w{canvas, measure, SafeRect(canvas), Rect{0, 0, c.x, c.y}, {}};
  // The view's own ancestors may clip it (a view inside a scroll view).
  Rect clip = w.screen;
  bool scrolled = false;
  for (const Node* a = view.Parent(); a; a = a->Parent())
    if (auto* s = a->GetBehaviour<ScrollView>(); s && s->IsActiveAndEnabled()) {
      clip = Intersect(clip, a->WorldRect());
      scrolled = true;
    }
  w.Visit(view, clip, scrolled);
  return w.problems;
}

}  // namespace ADVFramework::LayoutAudit
