/*
 * Fits a sprite into a box, keeping its proportions on request.
 */
#include "framework/widgets/Image.h"

#include <algorithm>

namespace ADVFramework {

Rect Image::DrawRect(const Rect& box, Vec2 spriteSize) const {
  if (!preserveAspect || spriteSize.x <= 0 || spriteSize.y <= 0 || box.w <= 0 || box.h <= 0) return box;
  // A 50x50 sprite in a 200x100 box: min(4, 2) = 2, drawn 100x100, 50 in.
  float s = std::min(box.w / spriteSize.x, box.h / spriteSize.y);
  float w = spriteSize.x * s, h = spriteSize.y * s;
  return {box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
}

}  // namespace ADVFramework
