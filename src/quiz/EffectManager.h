#pragma once
// The coin effects that fly to the coin badge. Here: its start; the quiz issue fills it.
#include "framework/scene/Behaviour.h"

class EffectManager : public ADVFramework::Behaviour {
 public:
  void Init() { initialized = true; }
  bool Initialized() const { return initialized; }

 private:
  bool initialized = false;
};
