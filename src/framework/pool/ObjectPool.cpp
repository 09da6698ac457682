/*
 * Keeps idle nodes as children of a hidden inactive container and hands them out by moving
 * ownership between it and a scene parent. The PooledInstance attached to each made node points
 * back to the pool, so destroying the node elsewhere also removes its raw pointer from inUse_. The
 * pool's destructor breaks those links first, which lets handed-out nodes outlive it.
 */
#include "framework/pool/ObjectPool.h"

#include "framework/log/Logger.h"
#include "framework/pool/PooledInstance.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"

namespace ADVFramework {

PooledInstance::~PooledInstance() {
  // Erasing a node that is idle, and so not in the set, does nothing.
  if (pool_) pool_->inUse_.erase(&GetNode());
}

ObjectPool::ObjectPool(std::string name, Factory factory)
    : name_(std::move(name)), factory_(std::move(factory)), container_(std::make_unique<Node>("Pool:" + name_)) {
  container_->SetActive(false);
}

ObjectPool::ObjectPool(std::string name, TemplateLibrary& library, const std::string& templateName)
    : ObjectPool(std::move(name),
                 [&library, templateName](Node& parent) { return library.Instantiate(templateName, parent); }) {}

ObjectPool::~ObjectPool() {
  // Instances still in use stay with their scene; they must not call back into this pool.
  for (Node* n : inUse_)
    if (auto* mark = n->GetBehaviour<PooledInstance>()) mark->pool_ = nullptr;
  // inUse_ is declared after container_, so it is destroyed first; an idle instance dying with the
  // container must not reach for it.
  for (auto& c : container_->Children())
    if (auto* mark = c->GetBehaviour<PooledInstance>()) mark->pool_ = nullptr;
}

Node* ObjectPool::Make() {
  Node* n = factory_(*container_);
  if (!n || n->Parent() != container_.get()) {
    Logger::Error("pool {0}: could not make an instance under the pool's node", name_);
    return nullptr;
  }
  n->SetActive(false);
  n->AddBehaviour<PooledInstance>(this);
  return n;
}

Node* ObjectPool::Get(Node& parent) {
  // Release appends, so the last child is the most recently released one.
  Node* n = container_->ChildCount() ? container_->Child(container_->ChildCount() - 1) : Make();
  if (!n) return nullptr;
  parent.AddChild(container_->DetachChild(n));
  inUse_.insert(n);
  // Activated only after the move, so its behaviours wake under the new parent.
  n->SetActive(true);
  return n;
}

bool ObjectPool::Release(Node& node) {
  // A second release of the same node fails here, because the first one took it out of inUse_.
  if (!inUse_.count(&node) || !node.Parent()) {
    Logger::Error("pool {0}: released a node it did not hand out: {1}", name_, node.Name());
    return false;
  }
  inUse_.erase(&node);
  node.SetActive(false);
  container_->AddChild(node.Parent()->DetachChild(&node));
  return true;
}

void ObjectPool::Prewarm(size_t count) {
  // Counts idle instances only: with 2 idle, a count of 5 makes 3 more. A failed Make ends the
  // loop, which would otherwise never finish.
  while (container_->ChildCount() < count)
    if (!Make()) return;
}

size_t ObjectPool::IdleCount() const { return container_->ChildCount(); }

}  // namespace ADVFramework
