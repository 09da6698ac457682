#pragma once
// A scene node: a named rect in a tree, with an active flag and behaviours.
//
// Ownership: a node owns its children and its behaviours. Active-in-hierarchy is the AND of the
// node's own flag and its parent's active-in-hierarchy; every change of it is passed to the
// behaviours below as OnEnable / OnDisable, children after their parent.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/scene/Geometry.h"

namespace ADVFramework {

class Behaviour;

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // --- tree ---
  Node* Parent() const { return parent_; }
  Node* Root();
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  Node* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Appends (or inserts at `index`) and takes ownership; behaviours below see the change of
  // active-in-hierarchy that the new parent brings.
  Node* AddChild(std::unique_ptr<Node> child, size_t index = SIZE_MAX);
  Node* CreateChild(std::string name);
  // Takes a child out of the tree without destroying it (its behaviours are disabled).
  std::unique_ptr<Node> DetachChild(Node* child);
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  // A descendant by a path of names separated by '/', relative to this node ("" is this node).
  Node* Find(std::string_view path) const;
  // The first descendant (depth first, pre-order) with that name.
  Node* FindDeep(std::string_view name) const;
  // The path of names from the root's children down to this node, '/'-separated.
  std::string Path() const;

  // --- activity ---
  void SetActive(bool active);
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }

  // --- geometry and look ---
  RectTransform rect;
  float alpha = 1.0f;  // own opacity; multiplied down the tree
  Color tint{};        // colour multiplied into this node's graphic
  // This node's rect in its parent's local space. The geometry below is kept on the node and
  // worked out again only when something it depends on changed: its rect, an ancestor's rect,
  // the canvas, or its place in the tree.
  Rect LocalRect() const;
  // Local space of this node (its children's space) to canvas.
  Transform2D WorldTransform() const;
  // This node's rect on the canvas.
  Rect WorldRect() const;
  // Opacity after the ancestors' alpha.
  float WorldAlpha() const;
  // The rect of the root node, the canvas (its size is set by the screen).
  void SetCanvasSize(Vec2 size);  // root only: rect becomes a fixed rect at (0,0)
  // Root only: the canvas's unusable edges (a notch, the gesture bar), in canvas units.
  void SetCanvasSafeArea(Insets insets) { canvasSafeArea_ = insets; }
  // The canvas this node is on: its size, and its safe area (none until set).
  Vec2 CanvasSize() const;
  Insets CanvasSafeArea() const;

  // --- behaviours ---
  template <class B, class... Args>
  B* AddBehaviour(Args&&... args) {
    auto b = std::make_unique<B>(std::forward<Args>(args)...);
    B* raw = b.get();
    Attach(std::move(b));
    return raw;
  }
  template <class B>
  B* GetBehaviour() const {
    for (auto& b : behaviours_)
      if (auto* p = dynamic_cast<B*>(b.get())) return p;
    return nullptr;
  }
  template <class B>
  B* GetBehaviourInChildren() const {  // this node first, then descendants depth first
    if (auto* p = GetBehaviour<B>()) return p;
    for (auto& c : children_)
      if (auto* p = c->GetBehaviourInChildren<B>()) return p;
    return nullptr;
  }
  template <class B>
  B* GetBehaviourInParent() const {  // this node first, then ancestors
    for (const Node* n = this; n; n = n->parent_)
      if (auto* p = n->GetBehaviour<B>()) return p;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Behaviour>>& Behaviours() const { return behaviours_; }

  // Marks the node to be destroyed by the frame loop at the end of the current phase; safe to
  // call from a behaviour of the node itself.
  void Destroy() {
    if (!pendingDestroy_) ++markedCount_, ++treeChanges_;
    pendingDestroy_ = true;
  }
  bool PendingDestroy() const { return pendingDestroy_; }
  // Destroys children marked with Destroy(), at any depth.
  void CollectDestroyed();
  // Nodes marked with Destroy() and not destroyed yet, in any tree: while there are none,
  // collecting has nothing to look for.
  static size_t MarkedCount() { return markedCount_; }
  // How many times any node's geometry has been worked out: a count that stands still while
  // nothing moves.
  static uint64_t PlacementsComputed() { return placements_; }
  // Counts every change that can take a node out of a walk of any tree: a node added, detached,
  // moved, destroyed or marked to be, or made active or inactive in its hierarchy. While it stands
  // still, a walk knows that the nodes it confirmed are still there.
  static uint64_t TreeChanges() { return treeChanges_; }

 private:
  friend class Behaviour;
  void Attach(std::unique_ptr<Behaviour> b);
  void RefreshActive(bool parentActive);
  void DestroyBehaviours();
  // What a node's geometry was worked out from, and the result. `stamp` is unique to each
  // result (0: never worked out), so a child sees its parent's geometry change by the stamp.
  struct Placement {
    RectTransform rect;
    const Node* parent = nullptr;
    uint64_t parentStamp = 0;
    bool isCanvas = false;
    Vec2 canvasSize{};
    uint64_t stamp = 0;
    Rect local{};
    Transform2D world{};
  };
  const Placement& Placed() const;

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // a parentless node is its own root
  bool pendingDestroy_ = false;
  static inline size_t markedCount_ = 0;  // scene nodes live on the main thread only
  bool detached_ = false;
  bool isCanvas_ = false;
  Vec2 canvasSize_{};
  Insets canvasSafeArea_{};
  mutable Placement placed_;
  static inline uint64_t placements_ = 0;
  static inline uint64_t treeChanges_ = 0;
};

}  // namespace ADVFramework
