#pragma once
// Reusable instances of one view. Idle instances wait deactivated under the pool's own
// hidden node, which is not part of any scene, so they are never drawn, hit or laid out.
// Get moves one into a parent and activates it (its behaviours see OnEnable again); Release
// deactivates it and takes it back. Instances in use belong to the scene they are in; one
// destroyed there is simply forgotten by the pool.
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

namespace ADVFramework {

class Node;
class TemplateLibrary;

class ObjectPool {
 public:
  // Makes a new instance as a child of the given parent.
  using Factory = std::function<Node*(Node& parent)>;

  ObjectPool(std::string name, Factory factory);
  // Instances of a view template.
  ObjectPool(std::string name, TemplateLibrary& library, const std::string& templateName);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  const std::string& Name() const { return name_; }
  // An idle instance (the most recently released) or a new one, now the last child of
  // `parent` and active; nullptr if the factory failed.
  Node* Get(Node& parent);
  // False (and logged) when the node is not an instance of this pool that is in use.
  bool Release(Node& node);
  // Makes instances until `count` are idle.
  void Prewarm(size_t count);

  size_t IdleCount() const;
  size_t InUseCount() const { return inUse_.size(); }

 private:
  friend class PooledInstance;
  Node* Make();

  std::string name_;
  Factory factory_;
  std::unique_ptr<Node> container_;  // inactive, detached: the hidden pool node
  std::unordered_set<Node*> inUse_;
};

}  // namespace ADVFramework
