#pragma once
// What a system asks of the state machine: the screen, the popups on top, and the changes.
// GameStateManager is the one.
#include "core/GameState.h"

class GameStates {
 public:
  virtual void ChangeState(GameState newGameState) = 0;
  virtual void PushStatePopUp(GameState newPopUpState) = 0;
  virtual void PopStatePopUp() = 0;
  // The top popup, None when there is none.
  virtual GameState GetCurrentPopUpState() const = 0;
  virtual int PopUpCount() const = 0;
  // The full-screen state.
  virtual GameState CurrentState() const = 0;

 protected:
  ~GameStates() = default;
};
