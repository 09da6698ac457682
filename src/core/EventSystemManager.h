#pragma once
// Switches touch dispatch for the whole interface on and off around animations and blocking
// operations, and mirrors the state into GameParameter::isInteractable.
#include "framework/scene/Behaviour.h"

namespace ADVFramework {
class InputRouter;
}

class EventSystemManager : public ADVFramework::Behaviour {
 public:
  ADVFramework::InputRouter* eventSystem = nullptr;

  void OnEventSystemChanged(bool state);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};
