#pragma once
// Canvas geometry. The canvas is y-down: (0,0) is the top-left corner, anchors and pivots
// run from (0,0) top-left to (1,1) bottom-right of the parent's rect.

namespace ADVFramework {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vec2 a, Vec2 b) = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(const Color&, const Color&) = default;
  friend constexpr Color operator*(Color p, Color q) { return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a}; }
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  constexpr Vec2 Min() const { return {x, y}; }
  constexpr Vec2 Max() const { return {x + w, y + h}; }
  // Whether the two share any area (touching edges do not count).
  constexpr bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Distances in from each edge of a rect.
struct Insets {
  float top = 0, right = 0, bottom = 0, left = 0;
  friend constexpr bool operator==(const Insets&, const Insets&) = default;
};

// Offset-and-scale mapping from a node's local space to the canvas (no rotation in this UI).
struct Transform2D {
  Vec2 offset{};
  Vec2 scale{1, 1};
  constexpr Vec2 Apply(Vec2 p) const { return offset + scale * p; }
  constexpr Rect Apply(const Rect& r) const {
    Vec2 a = Apply(r.Min());
    return {a.x, a.y, r.w * scale.x, r.h * scale.y};
  }
  constexpr Transform2D Then(const Transform2D& inner) const {  // this ∘ inner
    return {Apply(inner.offset), scale * inner.scale};
  }
};

// The rect transform: the node's rect is placed by anchors in its parent's rect,
// grown by sizeDelta, and its pivot sits at anchoredPosition from the anchors' reference point.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
  Vec2 localScale{1, 1};

  // Stretch to fill the parent exactly.
  static constexpr RectTransform Fill() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {0, 0}, {1, 1}}; }
  // A fixed size whose top-left corner sits at `pos` from the parent's top-left.
  static constexpr RectTransform TopLeft(Vec2 pos, Vec2 size) { return {{0, 0}, {0, 0}, {0, 0}, pos, size, {1, 1}}; }

  // The rect in the parent's local space, given the parent's rect there.
  constexpr Rect Resolve(const Rect& parent) const {
    Vec2 aMin{parent.x + anchorMin.x * parent.w, parent.y + anchorMin.y * parent.h};
    Vec2 aMax{parent.x + anchorMax.x * parent.w, parent.y + anchorMax.y * parent.h};
    Vec2 size = (aMax - aMin) + sizeDelta;
    Vec2 ref{aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};
    Vec2 pivotPos = ref + anchoredPosition;
    return {pivotPos.x - pivot.x * size.x, pivotPos.y - pivot.y * size.y, size.x, size.y};
  }
  friend constexpr bool operator==(const RectTransform&, const RectTransform&) = default;
};

}  // namespace ADVFramework
