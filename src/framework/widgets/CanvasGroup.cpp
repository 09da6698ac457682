/*
 * Answers interaction and raycast queries by walking from a node up to the root, where one enabled
 * group that refuses settles it.
 */
#include "framework/widgets/CanvasGroup.h"

#include <algorithm>

#include "framework/scene/Node.h"

namespace ADVFramework {

namespace {
template <class Pred>
bool AllGroupsAbove(const Node& node, Pred allows) {
  // Starts at the node itself; with no enabled group on the way, the answer is true.
  for (const Node* n = &node; n; n = n->Parent())
    for (auto& b : n->Behaviours())
      if (auto* g = dynamic_cast<const CanvasGroup*>(b.get()); g && g->Enabled() && !allows(*g)) return false;
  return true;
}
}  // namespace

// Nothing is cached here: code writing the node's alpha directly changes this too.
float CanvasGroup::Alpha() const { return GetNode().alpha; }

void CanvasGroup::SetAlpha(float alpha) { GetNode().alpha = std::clamp(alpha, 0.0f, 1.0f); }

bool CanvasGroup::AllowsInteraction(const Node& node) {
  return AllGroupsAbove(node, [](const CanvasGroup& g) { return g.interactable; });
}

bool CanvasGroup::AllowsRaycasts(const Node& node) {
  return AllGroupsAbove(node, [](const CanvasGroup& g) { return g.blocksRaycasts; });
}

}  // namespace ADVFramework
