#pragma once
// How readable a drawn scene is, by the WCAG 2 contrast ratio: each text against the colour
// actually behind it, each control's fill against what surrounds it. The tree is walked as
// SceneRenderer draws it (tree order, the node's tint multiplied into its graphics, the world
// alpha into their alpha, scroll views clipping what is below them), so the colours compared
// are the ones on screen.
//
// The colour behind a point is found by going back through what was drawn before to the last
// opaque flat panel under it (or the renderer's clear colour) and blending the translucent
// panels drawn after that one over it. A picture (a sprite) under a text makes its
// background unknown: it is reported as such, never guessed.
//
// Sizes are in canvas units. The canvas is 750 units wide, a phone's 375 CSS pixels at 2x, so
// one CSS pixel is 2 units and WCAG's large text (18 pt = 24 px, or 14 pt ≈ 18.7 px bold) is
// 48 units, or 37.3 units in the bold font.
#include <string>
#include <string_view>
#include <vector>

#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Node;

namespace Contrast {

inline constexpr double kTextRatio = 4.5;       // normal text
inline constexpr double kLargeTextRatio = 3.0;  // large text
inline constexpr double kControlRatio = 3.0;    // a control's edge
inline constexpr float kUnitsPerCssPixel = 2.0f;
inline constexpr float kLargeText = 24 * kUnitsPerCssPixel;
inline constexpr float kLargeBoldText = 18.6667f * kUnitsPerCssPixel;

// WCAG 2 relative luminance of an opaque colour (its alpha is ignored).
double Luminance(Color c);
// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double Ratio(Color a, Color b);
// `top` blended over `below` (source over), as the renderer blends; opaque when `below` is.
Color Over(Color top, Color below);
// "#rrggbb" of an opaque colour, for messages.
std::string Hex(Color c);
// Whether a text in `font` at `size` units is large text.
bool IsLarge(float size, std::string_view font);
// Whether a label shows only emoji (drawn in their own colours, like a picture) and spaces.
bool OnlyEmoji(std::string_view utf8);

struct Check {
  enum class Kind { Text, Control };
  Kind kind = Kind::Text;
  std::string path;      // the node's path (Node::Path)
  std::string label;     // the text shown, or the control's first label
  Color fore{}, back{};  // as seen: the text (or the control's fill) and what lies behind it
  double ratio = 0, needed = 0;
  bool unknownBack = false;  // a picture lies behind: no ratio
  bool toldByLabel = false;  // a control whose words read on its fill and around it alike
  bool Passes() const { return !unknownBack && (ratio + 1e-9 >= needed || toldByLabel); }
  // "<path> \"label\": text #rrggbb on #rrggbb is 2.21:1, needs 4.5:1".
  std::string Describe() const;
};

struct Options {
  Color clear{0, 0, 0, 1};  // what the renderer clears the canvas to
};

// Every visible text and every control with a fill of its own under `subject`, checked
// against what `root` draws behind it. A control is checked against the surface it sits on
// (what lies under the whole of it), and passes either by its edge or, like a text button,
// by words that read on its fill and on that surface alike (an emoji is no such words).
// Texts and controls of an inactive control (a button whose own `interactable` is off, or
// below a canvas group that is not interactable) are left out, as WCAG leaves inactive
// components out.
std::vector<Check> Audit(const Node& root, const Node& subject, const Options& options = {});

}  // namespace Contrast
}  // namespace ADVFramework
