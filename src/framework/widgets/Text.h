#pragma once
// A text label. It only describes the text; the renderer draws it inside the node's world
// rect, with the node's world alpha multiplied into the colour.
#include <string>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class Text : public Behaviour {
 public:
  std::string text;
  std::string font = "default";  // font family and style key, resolved by the renderer
  float fontSize = 24;
  Color color{};
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = false;  // wrap at the rect's width; otherwise one line per '\n', overflowing
  bool fit = false;   // unwrapped and wider than the rect: drawn smaller to fit it (to 60 %)
};

}  // namespace ADVFramework
