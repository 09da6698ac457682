#include "framework/layout/ScreenFit.h"

#include <algorithm>
#include <cmath>

#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/LinearLayoutGroup.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

namespace ADVFramework {

namespace {

// Every fitter alive, by kind. Scene nodes live on the main thread only.
std::vector<RectFit*> gRectFits;
std::vector<Bleed*> gBleeds;
std::vector<ShapeRules*> gShapeRules;

template <class T>
void Forget(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

const Node& RootOf(const Node& n) {
  const Node* r = &n;
  while (r->Parent()) r = r->Parent();
  return *r;
}

// Moves one side of a rect transform's axis in by `d` (local units), keeping the other side.
void PullIn(RectTransform& r, int axis, bool minSide, float d) {
  float& pos = axis == 0 ? r.anchoredPosition.x : r.anchoredPosition.y;
  float& size = axis == 0 ? r.sizeDelta.x : r.sizeDelta.y;
  const float pivot = axis == 0 ? r.pivot.x : r.pivot.y;
  size -= d;
  pos += minSide ? d * (1 - pivot) : -d * pivot;
}

}  // namespace

ScreenShape ShapeOf(Vec2 canvas) {
  if (canvas.y <= 0) return ScreenShape::Phone;
  const float aspect = canvas.x / canvas.y;
  if (aspect > 1.2f) return ScreenShape::Landscape;
  if (aspect >= 0.7f) return ScreenShape::Tablet;
  if (aspect < 0.5f - 1e-4f) return ScreenShape::Tall;
  return ScreenShape::Phone;
}

const char* ShapeName(ScreenShape shape) {
  switch (shape) {
    case ScreenShape::Phone:
      return "phone";
    case ScreenShape::Tall:
      return "tall";
    case ScreenShape::Tablet:
      return "tablet";
    case ScreenShape::Landscape:
      return "landscape";
  }
  return "phone";
}

std::optional<ScreenShape> ShapeNamed(const std::string& name) {
  for (ScreenShape s : {ScreenShape::Phone, ScreenShape::Tall, ScreenShape::Tablet, ScreenShape::Landscape})
    if (name == ShapeName(s)) return s;
  return std::nullopt;
}

Rect SafeRect(const Node& node) {
  const Vec2 c = node.CanvasSize();
  const Insets in = node.CanvasSafeArea();
  return {in.left, in.top, std::max(0.0f, c.x - in.left - in.right), std::max(0.0f, c.y - in.top - in.bottom)};
}

RectFit::RectFit() { gRectFits.push_back(this); }
RectFit::~RectFit() { Forget(gRectFits, this); }

RectTransform& RectFit::Base() {
  // Another hand moved the node since the last fit (an animation, the view's code): what it
  // set is what is fitted from now on.
  // Field by field: an animation of the position leaves the fitted size alone.
  const RectTransform& now = GetNode().rect;
  if (!base_) {
    written_ = now;
    return *(base_ = now);
  }
  RectTransform& b = *base_;
  auto take = [](Vec2& base, Vec2 current, Vec2 written) {
    if (!(current == written)) base = current;
  };
  take(b.anchorMin, now.anchorMin, written_.anchorMin);
  take(b.anchorMax, now.anchorMax, written_.anchorMax);
  take(b.pivot, now.pivot, written_.pivot);
  take(b.anchoredPosition, now.anchoredPosition, written_.anchoredPosition);
  take(b.sizeDelta, now.sizeDelta, written_.sizeDelta);
  take(b.localScale, now.localScale, written_.localScale);
  return b;
}

void RectFit::Fit() {
  Node& node = GetNode();
  Node* parent = node.Parent();
  if (!parent) return;
  RectTransform r = Base();
  const Rect parentLocal = parent->LocalRect();
  const Transform2D toWorld = parent->WorldTransform();
  const Rect local = r.Resolve({0, 0, parentLocal.w, parentLocal.h});
  const Rect world = toWorld.Apply(local);
  const Rect safe = SafeRect(node);
  const float sx = toWorld.scale.x > 0 ? toWorld.scale.x : 1, sy = toWorld.scale.y > 0 ? toWorld.scale.y : 1;
  // How far each side reaches past the safe rect, in the parent's units.
  const float dTop = top ? std::max(0.0f, safe.y - world.y) / sy : 0;
  const float dBottom = bottom ? std::max(0.0f, (world.y + world.h) - (safe.y + safe.h)) / sy : 0;
  const float dLeft = left ? std::max(0.0f, safe.x - world.x) / sx : 0;
  const float dRight = right ? std::max(0.0f, (world.x + world.w) - (safe.x + safe.w)) / sx : 0;
  auto fitAxis = [&](int axis, float dMin, float dMax) {
    const bool stretches = axis == 0 ? r.anchorMin.x != r.anchorMax.x : r.anchorMin.y != r.anchorMax.y;
    if (stretches) {
      if (dMin > 0) PullIn(r, axis, true, dMin);
      if (dMax > 0) PullIn(r, axis, false, dMax);
    } else {
      // A fixed size is kept and the node moved in whole (the near side wins when both reach out).
      float& pos = axis == 0 ? r.anchoredPosition.x : r.anchoredPosition.y;
      pos += dMin > 0 ? dMin : -dMax;
    }
  };
  fitAxis(0, dLeft, dRight);
  fitAxis(1, dTop, dBottom);
  // Then no larger than the limit, shrunk about the pivot.
  const Rect fitted = r.Resolve({0, 0, parentLocal.w, parentLocal.h});
  if (maxSize.x > 0 && fitted.w > maxSize.x) {
    const float d = fitted.w - maxSize.x;
    PullIn(r, 0, true, d * r.pivot.x);
    PullIn(r, 0, false, d * (1 - r.pivot.x));
  }
  if (maxSize.y > 0 && fitted.h > maxSize.y) {
    const float d = fitted.h - maxSize.y;
    PullIn(r, 1, true, d * r.pivot.y);
    PullIn(r, 1, false, d * (1 - r.pivot.y));
  }
  node.rect = r;
  written_ = r;
}

Bleed::Bleed() { gBleeds.push_back(this); }
Bleed::~Bleed() { Forget(gBleeds, this); }

void Bleed::Fit() {
  Node& node = GetNode();
  Image* image = node.GetBehaviour<Image>();
  if (!image) return;
  const Rect w = node.WorldRect();
  const Rect safe = SafeRect(node);
  const Vec2 canvas = node.CanvasSize();
  const Transform2D xf = node.WorldTransform();
  const float sx = xf.scale.x > 0 ? xf.scale.x : 1, sy = xf.scale.y > 0 ? xf.scale.y : 1;
  constexpr float kTouch = 0.5f;  // a side this close to the safe edge touches it
  Insets out;
  if (top && w.y <= safe.y + kTouch) out.top = std::max(0.0f, w.y) / sy;
  if (left && w.x <= safe.x + kTouch) out.left = std::max(0.0f, w.x) / sx;
  if (bottom && w.y + w.h >= safe.y + safe.h - kTouch) out.bottom = std::max(0.0f, canvas.y - (w.y + w.h)) / sy;
  if (right && w.x + w.w >= safe.x + safe.w - kTouch) out.right = std::max(0.0f, canvas.x - (w.x + w.w)) / sx;
  image->bleed = out;
}

ShapeRules::ShapeRules() { gShapeRules.push_back(this); }
ShapeRules::~ShapeRules() { Forget(gShapeRules, this); }

RectTransform& ShapeRules::Target() {
  Node& n = GetNode();
  RectFit* fit = n.GetBehaviour<RectFit>();
  return fit ? fit->Base() : n.rect;
}

void ShapeRules::Capture() {
  Node& n = GetNode();
  Base b;
  b.rect = Target();
  b.active = n.ActiveSelf();
  if (auto* f = n.GetBehaviour<RectFit>()) b.maxSize = f->maxSize;
  if (auto* t = n.GetBehaviour<Text>()) b.fontSize = t->fontSize;
  if (auto* g = n.GetBehaviour<LayoutGroup>()) {
    b.padding = g->padding;
    b.childAlignment = g->childAlignment;
  }
  if (auto* l = n.GetBehaviour<LinearLayoutGroup>()) {
    b.spacing = l->spacing;
    b.columnBreak = l->columnBreak;
    b.columnGap = l->columnGap;
  }
  if (auto* g = n.GetBehaviour<GridLayoutGroup>()) {
    b.cellSize = g->cellSize;
    b.cellSpacing = g->spacing;
    b.constraintCount = g->constraintCount;
  }
  base_ = b;
}

void ShapeRules::Apply(ScreenShape shape) {
  if (applied_ == shape) return;
  if (!base_) Capture();
  applied_ = shape;
  const Base& b = *base_;
  auto it = rules.find(shape);
  const ShapeOverride none;
  const ShapeOverride& o = it == rules.end() ? none : it->second;
  // Only what some rule changes is managed here; the rest stays the code's and the template's.
  auto managed = [&](auto member) {
    for (auto& [s, rule] : rules)
      if ((rule.*member).has_value()) return true;
    return false;
  };
  Node& n = GetNode();
  auto set = [&](auto member, auto& target, const auto& baseValue) {
    if (!managed(member)) return;
    target = (o.*member).has_value() ? *(o.*member) : baseValue;
  };
  RectTransform& rect = Target();
  set(&ShapeOverride::anchorMin, rect.anchorMin, b.rect.anchorMin);
  set(&ShapeOverride::anchorMax, rect.anchorMax, b.rect.anchorMax);
  set(&ShapeOverride::pivot, rect.pivot, b.rect.pivot);
  set(&ShapeOverride::pos, rect.anchoredPosition, b.rect.anchoredPosition);
  set(&ShapeOverride::size, rect.sizeDelta, b.rect.sizeDelta);
  set(&ShapeOverride::scale, rect.localScale, b.rect.localScale);
  if (auto* f = n.GetBehaviour<RectFit>()) set(&ShapeOverride::maxSize, f->maxSize, b.maxSize);
  if (auto* t = n.GetBehaviour<Text>()) set(&ShapeOverride::fontSize, t->fontSize, b.fontSize);
  if (auto* g = n.GetBehaviour<LayoutGroup>()) {
    set(&ShapeOverride::padding, g->padding, b.padding);
    set(&ShapeOverride::childAlignment, g->childAlignment, b.childAlignment);
  }
  if (auto* l = n.GetBehaviour<LinearLayoutGroup>()) {
    set(&ShapeOverride::spacing, l->spacing, b.spacing);
    set(&ShapeOverride::columnBreak, l->columnBreak, b.columnBreak);
    set(&ShapeOverride::columnGap, l->columnGap, b.columnGap);
  }
  if (auto* g = n.GetBehaviour<GridLayoutGroup>()) {
    set(&ShapeOverride::cellSize, g->cellSize, b.cellSize);
    set(&ShapeOverride::cellSpacing, g->spacing, b.cellSpacing);
    set(&ShapeOverride::constraintCount, g->constraintCount, b.constraintCount);
  }
  if (managed(&ShapeOverride::active)) n.SetActive(o.active.value_or(b.active));
}

void FitToScreen(Node& root) {
  const ScreenShape shape = ShapeOf(root.CanvasSize());
  // Nodes not yet at this shape (new ones, and all of them when the shape changed); a copy, since
  // applying a rule may activate a node whose behaviours add rules of their own.
  std::vector<ShapeRules*> due;
  for (ShapeRules* r : gShapeRules)
    if (r->Applied() != shape && &RootOf(r->GetNode()) == &root) due.push_back(r);
  for (ShapeRules* r : due)
    if (std::find(gShapeRules.begin(), gShapeRules.end(), r) != gShapeRules.end()) r->Apply(shape);
  // Parents before children, so a nested fit sees its parent's fitted rect: the registry is in
  // creation order, which is tree order for nodes made from one template.
  for (RectFit* s : gRectFits)
    if (s->IsActiveAndEnabled() && !s->GetNode().PendingDestroy() && &RootOf(s->GetNode()) == &root) s->Fit();
  for (Bleed* b : gBleeds)
    if (b->IsActiveAndEnabled() && !b->GetNode().PendingDestroy() && &RootOf(b->GetNode()) == &root) b->Fit();
}

}  // namespace ADVFramework
