#pragma once
// Reads one view template file into a ViewTemplate, checking everything: unknown keys,
// wrong value types and broken template references are errors, each reported as
// "<file>: <json path>: <problem>", e.g. "home.json: children[2].rect.size: expected [w,h]".
//
// Format (every key but "name" optional; "name" defaults to the template's name at the root):
//   { "name": "Home", "active": true, "alpha": 1, "tint": "#ffffff",
//     "rect": { "anchorMin": [x,y], "anchorMax": [x,y], "pivot": [x,y], "pos": [x,y],
//               "size": [w,h], "scale": [x,y] }            // or "fill": stretch over the parent
//     "text":  { "text", "font", "fontSize", "color", "hAlign": left|center|right,
//                "vAlign": top|middle|bottom, "wrap" },
//     "image": { "sprite", "color", "preserveAspect", "cornerRadius", "raycastTarget" },
//     "button": { "interactable" },
//     "scroll": { "content": "Content", "vertical", "horizontal" },
//     "canvasGroup": { "alpha", "interactable", "blocksRaycasts" },
//     "hlayout" | "vlayout": { "padding", "childAlignment", "spacing", "controlChildWidth",
//                "controlChildHeight", "expandChildWidth", "expandChildHeight" },
//     "grid":  { "padding", "childAlignment", "cellSize": [w,h], "spacing": [x,y],
//                "constraint": flexible|fixedColumnCount|fixedRowCount, "constraintCount" },
//     "fitter": { "horizontal", "vertical" },               // unconstrained | preferred
//     "particles": { "burst", "rate", "duration", "playOnEnable", "maxParticles", "lifetime",
//                "speed": [min,max], "direction", "spread", "gravity": [x,y], "area": [w,h],
//                "startSize", "endSize", "startColor", "endColor", "startAlpha", "endAlpha",
//                "roundness", "glyph", "font", "seed" },   // see ParticleSystem
//     "animator": { ...an AnimatorController... },
//     "children": [ node, ..., { "template": "other", "name", "active", "rect", "alpha" } ] }
// Colours are "#rrggbb", "#rrggbbaa" or [r,g,b] / [r,g,b,a] in 0..1. Padding is a number for
// every side or { "left", "right", "top", "bottom" }. childAlignment is upper-left,
// upper-center, upper-right, middle-left, ... lower-right. A node has at most one layout group.
//
// The palette (see Palette): wherever a colour goes, "@name" takes the palette's colors.name
// ("color": "@primary"); a text's "fontSize": "@title" takes the size of that name from the
// palette's fonts, and "font": "@bold" the font of that preset. Animator keys take literal values
// only. An unknown name is an error like the others ("home.json: children[0].image.color:
// \"@primry\" is not a colour in .../palette.json"); the palette is only needed, and only
// read, when a template uses "@".
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/templates/ViewTemplate.h"

namespace ADVFramework {

struct Palette;

class TemplateParser {
 public:
  // Loads a template that this one refers to; nullptr with `error` set when it cannot.
  using Resolver = std::function<std::shared_ptr<const ViewTemplate>(const std::string& name, std::string* error)>;

  // The palette "@name" values come from; nullptr with `error` set when there is none. Called at
  // most once a template, and only when it uses "@".
  using PaletteSource = std::function<std::shared_ptr<const Palette>(std::string* error)>;

  // nullptr on failure, with every problem found in `error`, one per line.
  static std::shared_ptr<ViewTemplate> Parse(std::string_view json, const std::string& name, const std::string& file,
                                             const Resolver& resolve, std::string* error,
                                             const PaletteSource& palette = {});
};

}  // namespace ADVFramework
