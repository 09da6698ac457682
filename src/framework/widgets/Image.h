#pragma once
// A sprite (or a flat panel when `sprite` is empty) drawn in the node's world rect.
#include <string>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Image : public Behaviour {
 public:
  std::string sprite;  // texture key or asset path; empty draws a plain colour panel
  Color color{};
  bool preserveAspect = false;
  float cornerRadius = 0;     // rounded panel corners, in canvas units
  bool raycastTarget = true;  // catches taps, so what lies under it cannot be tapped
  // How far past the node's rect the image is drawn, in local units (set by a Bleed: a bar's
  // colour under the notch); taps and layout still use the rect.
  Insets bleed{};

  // Where the sprite is drawn inside `box`: the whole box, or the largest centred rect with
  // the sprite's aspect ratio when preserveAspect is set.
  Rect DrawRect(const Rect& box, Vec2 spriteSize) const;
};

}  // namespace ADVFramework
