/*
 * Owns the pools in a map keyed by name, and routes requests to them. Get looks the pool up by
 * name, while Release finds it through the PooledInstance on the node, so callers need not
 * remember where a node came from. A pool's references and pointers hold until it is replaced,
 * removed or cleared.
 */
#include "framework/pool/ObjectPoolUtility.h"

#include "framework/log/Logger.h"
#include "framework/pool/PooledInstance.h"
#include "framework/scene/Node.h"

namespace ADVFramework {

ObjectPool& ObjectPoolUtility::Insert(std::unique_ptr<ObjectPool> pool, size_t prewarm) {
  pool->Prewarm(prewarm);
  // The name is read before the pool is moved from. Assigning over an existing entry destroys the
  // old pool; its instances in use stay in their scenes, unlinked.
  auto& slot = pools_[pool->Name()];
  slot = std::move(pool);
  return *slot;
}

ObjectPool& ObjectPoolUtility::Add(std::string name, ObjectPool::Factory factory, size_t prewarm) {
  return Insert(std::make_unique<ObjectPool>(std::move(name), std::move(factory)), prewarm);
}

ObjectPool& ObjectPoolUtility::Add(std::string name, TemplateLibrary& library, const std::string& templateName,
                                   size_t prewarm) {
  return Insert(std::make_unique<ObjectPool>(std::move(name), library, templateName), prewarm);
}

ObjectPool* ObjectPoolUtility::Find(std::string_view name) const {
  auto it = pools_.find(name);
  return it == pools_.end() ? nullptr : it->second.get();
}

Node* ObjectPoolUtility::Get(std::string_view name, Node& parent) {
  if (ObjectPool* pool = Find(name)) return pool->Get(parent);
  Logger::Error("no object pool named {0}", name);
  return nullptr;
}

bool ObjectPoolUtility::Release(Node& node) {
  auto* mark = node.GetBehaviour<PooledInstance>();
  // The mark's pool is null once that pool has been destroyed, so such a node falls through to the
  // error.
  if (mark && mark->Pool()) return mark->Pool()->Release(node);
  Logger::Error("released a node that no pool made: {0}", node.Name());
  return false;
}

void ObjectPoolUtility::Remove(std::string_view name) {
  if (auto it = pools_.find(name); it != pools_.end()) pools_.erase(it);
}

}  // namespace ADVFramework
