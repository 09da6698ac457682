#pragma once
// Resizes its node to what its children need, on the chosen axes: the layout group's
// preferred size when the node has one, else the extent of its active children. Used on
// scroll content so the scroll view knows how far it can move.
#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {

class ContentSizeFitter : public Behaviour {
 public:
  enum class FitMode { Unconstrained, PreferredSize };

  FitMode horizontal = FitMode::Unconstrained;
  FitMode vertical = FitMode::Unconstrained;

  Vec2 PreferredSize() const;
  // Sets sizeDelta so the node's size on the fitted axes is the preferred size, whatever its
  // anchors. The pivot decides which way it grows.
  void Fit();
};

}  // namespace ADVFramework
