/*
 * Lays out a tree in three passes whose order matters: screen fitting, then content sizes, then
 * group placement, which reads the sizes set before it.
 */
#include "framework/layout/LayoutSystem.h"

#include "framework/layout/ContentSizeFitter.h"
#include "framework/layout/LayoutGroup.h"
#include "framework/layout/ScreenFit.h"
#include "framework/scene/Node.h"

namespace ADVFramework {

namespace {

bool Skipped(const Node& n) { return !n.ActiveInHierarchy() || n.PendingDestroy(); }

void FitSizes(Node& n) {
  if (Skipped(n)) return;
  for (size_t i = 0; i < n.ChildCount(); ++i) FitSizes(*n.Child(i));
  for (auto& b : n.Behaviours())
    if (auto* f = dynamic_cast<ContentSizeFitter*>(b.get()); f && f->IsActiveAndEnabled()) f->Fit();
}

void ArrangeGroups(Node& n) {
  if (Skipped(n)) return;
  // Only the group GetBehaviour returns is run; if it is disabled, the children keep their places
  // but are still visited.
  if (auto* g = n.GetBehaviour<LayoutGroup>(); g && g->IsActiveAndEnabled()) g->Arrange();
  for (size_t i = 0; i < n.ChildCount(); ++i) ArrangeGroups(*n.Child(i));
}

}  // namespace

void LayoutSystem::Apply(Node& root) {
  FitToScreen(root);
  FitSizes(root);
  ArrangeGroups(root);
}

}  // namespace ADVFramework
