#pragma once
// Fitting views to the screen's shape and its safe area.
//
// - ScreenShape: the canvas's shape class (phone, tall phone, tablet, landscape), from its aspect.
// - RectFit: keeps its node inside the canvas's safe area (away from a notch, rounded corners,
//   the gesture bar): a side that stretches with its parent is pulled in, a fixed-size node is
//   moved in whole; and no larger than a maximum size (a column on a wide screen, a picture on a
//   tall one), shrunk about its pivot. It fits from the rect the template, an animation or the
//   view's code last gave the node (a change it did not make itself is taken as the new rect).
// - Bleed: the node's image runs on to the canvas's edge past the safe area on the sides where
//   the node touches the safe edge (a title bar's colour under the notch); only drawing changes.
// - ShapeRules: per shape, other values for the node's rect, its activity and its layout or text
//   sizes; applied when the canvas's shape changes (the base values come back when it changes
//   back), so code that moves the node meanwhile is not overridden every frame.
//
// LayoutSystem::Apply runs them, before the fitters and groups. They are kept in a registry, so
// a frame costs a comparison per registered node (and a fit of the few active safe-area and
// bleed nodes), not a walk of the tree.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/layout/LayoutGroup.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Node;

enum class ScreenShape { Phone, Tall, Tablet, Landscape };

// Phone: about 9:16 (aspect 0.5 to 0.7); Tall: narrower than 9:18 (9:19.5, 9:20, 9:21);
// Tablet: 0.7 to 1.2 (3:4, square-ish); Landscape: wider than 1.2 (16:9 across).
ScreenShape ShapeOf(Vec2 canvas);
const char* ShapeName(ScreenShape shape);
std::optional<ScreenShape> ShapeNamed(const std::string& name);

// The canvas's usable rect: the canvas less its safe-area insets, in canvas units.
Rect SafeRect(const Node& anyNodeOnTheCanvas);

class RectFit : public Behaviour {
 public:
  RectFit();
  ~RectFit() override;
  // The sides kept inside the safe area (none unless asked).
  bool top = false, right = false, bottom = false, left = false;
  // At most this size in canvas units (0: no limit on that axis).
  Vec2 maxSize{};
  void Fit();
  // The rect it fits from; a node's shape rules change this one, not the fitted rect.
  RectTransform& Base();

 private:
  std::optional<RectTransform> base_;
  RectTransform written_;  // what the last fit set
};

class Bleed : public Behaviour {
 public:
  Bleed();
  ~Bleed() override;
  bool top = true, right = true, bottom = true, left = true;
  void Fit();
};

struct ShapeOverride {
  std::optional<Vec2> anchorMin, anchorMax, pivot, pos, size, scale;
  std::optional<bool> active;
  std::optional<Vec2> maxSize;  // the node's RectFit limit
  std::optional<float> fontSize;
  // The node's layout group (linear or grid).
  std::optional<Padding> padding;
  std::optional<float> spacing;
  std::optional<std::string> columnBreak;
  std::optional<float> columnGap;
  std::optional<ChildAlignment> childAlignment;
  std::optional<Vec2> cellSize, cellSpacing;
  std::optional<int> constraintCount;
};

class ShapeRules : public Behaviour {
 public:
  ShapeRules();
  ~ShapeRules() override;
  std::map<ScreenShape, ShapeOverride> rules;
  // Brings the node to `shape`'s values (the base ones for a shape without a rule); nothing
  // when it is there already.
  void Apply(ScreenShape shape);
  std::optional<ScreenShape> Applied() const { return applied_; }

 private:
  struct Base {
    RectTransform rect;
    bool active = true;
    Vec2 maxSize;
    float fontSize = 0;
    Padding padding;
    float spacing = 0;
    std::string columnBreak;
    float columnGap = 0;
    ChildAlignment childAlignment{};
    Vec2 cellSize, cellSpacing;
    int constraintCount = 0;
  };
  void Capture();
  RectTransform& Target();
  std::optional<Base> base_;
  std::optional<ScreenShape> applied_;
};

// Runs the registered fitters of `root`'s tree (see above); called by LayoutSystem::Apply.
void FitToScreen(Node& root);

}  // namespace ADVFramework
