#pragma once
// One full-screen state and, above it, a stack of up to 8 popups. Entering and leaving a
// state shows and hides its view.
#include <array>
#include <functional>

#include "core/GameState.h"
#include "core/GameStates.h"

class SystemHost;
class StateViews;

class GameStateManager : public GameStates {
 public:
  static constexpr int maxPopUp = 8;

  GameState currentState = GameState::None;

  // Takes the game's references (the views among them) and empties the stack; runs no exit or
  // enter action.
  void Init(SystemHost& inMain);
  // Changes the full-screen state, or replaces the top popup when both it and the new state
  // are at most PopUpStickerDesc (the pack popup handing over to the sticker popups). A mode
  // of the pack popup changes the pack popup's own entry wherever it is on the stack, and
  // nothing at all when no pack popup is open.
  void ChangeState(GameState newGameState) override;
  // Opens a popup above everything; ignored when 8 are open. During the enter action the
  // count still excludes the new popup.
  void PushStatePopUp(GameState newPopUpState) override;
  // Closes the top popup; during the exit action the count already excludes it.
  void PopStatePopUp() override;
  // The top popup, None when there is none.
  GameState GetCurrentPopUpState() const override;
  int PopUpCount() const override { return currentPopUp; }
  GameState CurrentState() const override { return currentState; }
  // The open popups, bottom first.
  std::array<GameState, maxPopUp> PopUps() const { return popupState; }

  void OnEnterState(GameState state);
  void OnExitState(GameState state);

  // Told of every enter (true) and exit (false) action as it runs, before the view's own;
  // for the developer panel and tests.
  std::function<void(GameState state, bool enter)> onTransition;

 private:
  void RequestStoragePermission();

  std::array<GameState, maxPopUp> popupState{};
  int currentPopUp = 0;
  SystemHost* main = nullptr;
  StateViews* uiManager = nullptr;
};
