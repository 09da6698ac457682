#pragma once
// Whether a laid-out scene fits its screen: every text inside its box, every control the player
// can press on the canvas, inside its safe area and not covered by something drawn over it.
// The tree is walked as SceneRenderer draws it (active nodes with some opacity, scroll views
// clipping what is below them).
//
// - A text is cut when the size it takes (as the renderer measures it: its font and size, wrapped
//   at its box's width when it wraps) is larger than its box, or when its box reaches past the
//   safe area while nothing scrolls it.
// - A control (a live, interactable button) is off-screen when no part of it can be seen and no
//   scroll view hides it (one that a scroll view hides can be scrolled to), outside the safe area
//   when what can be seen of it reaches past the safe area, and covered when a tap on it would
//   land on something else: the centre and four points around it of what can be seen of it are
//   hit-tested from the canvas, as a tap would be.
#include <functional>
#include <string>
#include <vector>

#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Node;

namespace LayoutAudit {

struct Problem {
  enum class Kind { TextCut, OffScreen, OutsideSafeArea, Covered };
  Kind kind = Kind::TextCut;
  std::string path;    // the node's path (Node::Path)
  std::string label;   // the text, or the control's first label
  std::string detail;  // sizes, or what covers it
  // "<path> \"label\": text cut: needs 412×37, has 380×46".
  std::string Describe() const;
};

// The size a text takes, in canvas units, when drawn in `font` at `size` units, wrapped at
// `wrapWidth` (0: one line per '\n').
using Measure = std::function<Vec2(const std::string& font, float size, const std::string& text, float wrapWidth)>;

// Audits the part of `canvas`'s tree under `view` (`view` may be the canvas itself).
std::vector<Problem> Audit(Node& canvas, const Node& view, const Measure& measure);

}  // namespace LayoutAudit

}  // namespace ADVFramework
