#pragma once
// Marks a node made by an ObjectPool, so the pool can be found from the node and learns when
// an instance it handed out is destroyed by someone else.
#include "framework/scene/Behaviour.h"

namespace ADVFramework {

class ObjectPool;

class PooledInstance : public Behaviour {
 public:
  explicit PooledInstance(ObjectPool* pool) : pool_(pool) {}
  ~PooledInstance() override;
  ObjectPool* Pool() const { return pool_; }

 private:
  friend class ObjectPool;
  ObjectPool* pool_;
};

}  // namespace ADVFramework
