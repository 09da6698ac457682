#pragma once
// Runs the layout of a tree: first the content size fitters, children before parents (a
// fitted size depends on the children's sizes), then the layout groups, parents before
// children (a group sets the sizes its children lay out in). Inactive subtrees are skipped.
// Run once a frame; a fitted size that depends on a size a parent group sets settles on the
// next run.

namespace ADVFramework {

class Node;

class LayoutSystem {
 public:
  static void Apply(Node& root);
};

}  // namespace ADVFramework
