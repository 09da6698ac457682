/*
 * Listens for the touch switch event while enabled and applies its state to both the input router
 * and the global flag.
 */
#include "core/EventSystemManager.h"

#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "framework/input/InputRouter.h"

void EventSystemManager::OnEnable() {
  GameEvents::add_onEventSystemChangedEvent(
      GameEvents::onEventSystemChangedEventHandler::Bind<&EventSystemManager::OnEventSystemChanged>(this));
}

void EventSystemManager::OnDisable() {
  GameEvents::remove_onEventSystemChangedEvent(
      GameEvents::onEventSystemChangedEventHandler::Bind<&EventSystemManager::OnEventSystemChanged>(this));
}

void EventSystemManager::OnEventSystemChanged(bool state) {
  // The router may not be joined yet; the flag below is updated even then.
  if (eventSystem) eventSystem->SetTouchEnabled(state);
  GameParameter::isInteractable = state;
}
