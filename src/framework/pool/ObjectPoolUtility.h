#pragma once
// The game's pools, by name.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/pool/ObjectPool.h"

namespace ADVFramework {

class ObjectPoolUtility {
 public:
  // Marks the pools ready for the views that were just created; pools already added stay.
  void Init() { initialized_ = true; }
  bool Initialized() const { return initialized_; }
  // Replaces a pool of the same name.
  ObjectPool& Add(std::string name, ObjectPool::Factory factory, size_t prewarm = 0);
  ObjectPool& Add(std::string name, TemplateLibrary& library, const std::string& templateName, size_t prewarm = 0);
  ObjectPool* Find(std::string_view name) const;
  // nullptr (and logged) when there is no such pool or it could not make an instance.
  Node* Get(std::string_view name, Node& parent);
  // Back to whichever pool made it; false (and logged) for a node no pool knows.
  bool Release(Node& node);
  void Remove(std::string_view name);
  void Clear() { pools_.clear(); }
  size_t Count() const { return pools_.size(); }

 private:
  ObjectPool& Insert(std::unique_ptr<ObjectPool> pool, size_t prewarm);
  std::map<std::string, std::unique_ptr<ObjectPool>, std::less<>> pools_;
  bool initialized_ = false;
};

}  // namespace ADVFramework
