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
//     "animator": { ...an AnimatorController... },
//     "children": [ node, ..., { "template": "other", "name", "active", "rect", "alpha" } ] }
// Colours are "#rrggbb", "#rrggbbaa" or [r,g,b] / [r,g,b,a] in 0..1. Padding is a number for
// every side or { "left", "right", "top", "bottom" }. childAlignment is upper-left,
// upper-center, upper-right, middle-left, ... lower-right. A node has at most one layout group.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/templates/ViewTemplate.h"

namespace ADVFramework {

class TemplateParser {
 public:
  // Loads a template that this one refers to; nullptr with `error` set when it cannot.
  using Resolver = std::function<std::shared_ptr<const ViewTemplate>(const std::string& name, std::string* error)>;

  // nullptr on failure, with every problem found in `error`, one per line.
  static std::shared_ptr<ViewTemplate> Parse(std::string_view json, const std::string& name,
                                             const std::string& file, const Resolver& resolve,
                                             std::string* error);
};

}  // namespace ADVFramework
