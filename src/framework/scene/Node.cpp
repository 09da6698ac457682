#include "framework/scene/Node.h"

#include <algorithm>

#include "framework/scene/Behaviour.h"

namespace ADVFramework {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  ++treeChanges_;
  if (pendingDestroy_) --markedCount_;
  // Children first, so a parent's behaviours still exist while the children's go away.
  children_.clear();
  DestroyBehaviours();
}

void Node::DestroyBehaviours() {
  for (auto& b : behaviours_) b->DestroyNow();
  behaviours_.clear();
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Node* Node::AddChild(std::unique_ptr<Node> child, size_t index) {
  if (!child) return nullptr;
  Node* raw = child.get();
  ++treeChanges_;
  if (raw->parent_) {  // reparenting: detach from the old parent without disabling twice
    auto& sib = raw->parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == raw; });
    if (it != sib.end()) it->release(), sib.erase(it);
  }
  raw->parent_ = this;
  raw->detached_ = false;
  if (index >= children_.size()) children_.push_back(std::move(child));
  else children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  raw->RefreshActive(activeInHierarchy_);
  return raw;
}

Node* Node::CreateChild(std::string name) { return AddChild(std::make_unique<Node>(std::move(name))); }

std::unique_ptr<Node> Node::DetachChild(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == child; });
  if (it == children_.end()) return nullptr;
  ++treeChanges_;
  std::unique_ptr<Node> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  // A detached subtree is inert until it is attached again.
  out->detached_ = true;
  out->RefreshActive(false);
  return out;
}

size_t Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return i;
  return 0;
}

void Node::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  ++treeChanges_;
  auto& sib = parent_->children_;
  size_t cur = SiblingIndex();
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(cur));
  index = std::min(index, sib.size());
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

Node* Node::Find(std::string_view path) const {
  const Node* n = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (auto& c : n->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    n = next;
  }
  return const_cast<Node*>(n);
}

Node* Node::FindDeep(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* d = c->FindDeep(name)) return d;
  }
  return nullptr;
}

std::string Node::Path() const {
  if (!parent_) return {};
  std::string up = parent_->Path();
  return up.empty() ? name_ : up + "/" + name_;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : !detached_);
}

void Node::RefreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed) ++treeChanges_;
  if (!changed && !now) return;  // nothing below can change
  // Every behaviour knows first, so one that reaches another from its OnEnable or OnDisable
  // finds it told. Enabling and disabling both run a node's behaviours before its children's.
  for (auto& b : behaviours_) b->nodeActive_ = now;
  for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->Refresh();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(activeInHierarchy_);
}

void Node::Attach(std::unique_ptr<Behaviour> b) {
  b->node_ = this;
  b->nodeActive_ = activeInHierarchy_;
  behaviours_.push_back(std::move(b));
  behaviours_.back()->Refresh();
}

namespace {
// The root's own rect: the canvas size once set, otherwise its sizeDelta.
Rect RootRect(bool isCanvas, Vec2 canvasSize, const RectTransform& rect) {
  return {0, 0, isCanvas ? canvasSize.x : rect.sizeDelta.x, isCanvas ? canvasSize.y : rect.sizeDelta.y};
}

// Maps a node's local space (its rect's top-left at the origin) into its parent's, with the
// node's scale applied about its pivot.
Transform2D ToParent(const Rect& r, const RectTransform& rect) {
  Vec2 pivotPos{r.x + rect.pivot.x * r.w, r.y + rect.pivot.y * r.h};
  Transform2D scaleAboutPivot{pivotPos - pivotPos * rect.localScale, rect.localScale};
  return scaleAboutPivot.Then(Transform2D{{r.x, r.y}, {1, 1}});
}
}  // namespace

// Checked from the root down on every ask, but only compared, not worked out, where nothing
// changed: asking every node of a tree for its rect each frame costs a compare per ancestor.
const Node::Placement& Node::Placed() const {
  const Placement* up = parent_ ? &parent_->Placed() : nullptr;
  const uint64_t upStamp = up ? up->stamp : 0;
  Placement& p = placed_;
  if (p.stamp != 0 && p.parent == parent_ && p.parentStamp == upStamp && p.rect == rect && p.isCanvas == isCanvas_ &&
      p.canvasSize == canvasSize_)
    return p;
  p.rect = rect;
  p.parent = parent_;
  p.parentStamp = upStamp;
  p.isCanvas = isCanvas_;
  p.canvasSize = canvasSize_;
  p.local = up ? rect.Resolve(Rect{0, 0, up->local.w, up->local.h}) : RootRect(isCanvas_, canvasSize_, rect);
  p.world = up ? up->world.Then(ToParent(p.local, rect)) : ToParent(p.local, rect);
  p.stamp = ++placements_;
  return p;
}

Rect Node::LocalRect() const { return Placed().local; }

Transform2D Node::WorldTransform() const { return Placed().world; }

Rect Node::WorldRect() const {
  const Placement& p = Placed();
  return p.world.Apply(Rect{0, 0, p.local.w, p.local.h});
}

float Node::WorldAlpha() const {
  float a = alpha;
  for (const Node* n = parent_; n; n = n->parent_) a *= n->alpha;
  return a;
}

void Node::SetCanvasSize(Vec2 size) {
  isCanvas_ = true;
  canvasSize_ = size;
}

Vec2 Node::CanvasSize() const {
  const Node* root = this;
  while (root->parent_) root = root->parent_;
  return root->isCanvas_ ? root->canvasSize_ : root->rect.sizeDelta;
}

Insets Node::CanvasSafeArea() const {
  const Node* root = this;
  while (root->parent_) root = root->parent_;
  return root->canvasSafeArea_;
}

void Node::CollectDestroyed() {
  for (size_t i = 0; i < children_.size();) {
    if (children_[i]->pendingDestroy_) {
      ++treeChanges_;
      std::unique_ptr<Node> gone = std::move(children_[i]);
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      gone->parent_ = nullptr;
      gone.reset();
    } else {
      children_[i]->CollectDestroyed();
      ++i;
    }
  }
}

}  // namespace ADVFramework
