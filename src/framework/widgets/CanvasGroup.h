#pragma once
// Controls a whole subtree at once: its opacity, whether its buttons react, and whether it
// catches taps at all (a group that does not block raycasts lets taps through to what lies
// under it). A disabled group has no effect.
#include "framework/scene/Behaviour.h"

namespace ADVFramework {

class Node;

class CanvasGroup : public Behaviour {
 public:
  bool interactable = true;
  bool blocksRaycasts = true;

  // The group's alpha is the node's own alpha, so it multiplies down the tree like any other.
  float Alpha() const;
  void SetAlpha(float alpha);  // clamped to [0, 1]

  // Whether every enabled group on `node` and its ancestors is interactable / blocks raycasts.
  static bool AllowsInteraction(const Node& node);
  static bool AllowsRaycasts(const Node& node);
};

}  // namespace ADVFramework
