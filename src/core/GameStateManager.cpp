#include "core/GameStateManager.h"

#include "core/StateViews.h"
#include "core/SystemHost.h"
#include "data/UserData.h"
#include "social/NativeWrapper.h"

void GameStateManager::Init(SystemHost& inMain) {
  main = &inMain;
  uiManager = inMain.Views();
  currentPopUp = 0;
  currentState = GameState::None;
  popupState.fill(GameState::None);
}

void GameStateManager::ChangeState(GameState newGameState) {
  if (IsPackPopUpMode(newGameState)) {
    // A mode of the pack popup belongs to the pack popup: it never becomes the full screen and
    // never takes the place of another popup. The pack popup's entry changes where it is (shown
    // once it is on top again); with no pack popup open there is nothing to change.
    for (int i = currentPopUp - 1; i >= 0; --i) {
      if (!IsPackPopUpMode(popupState[i])) continue;
      const GameState old = popupState[i];
      popupState[i] = newGameState;
      OnExitState(old);
      OnEnterState(newGameState);
      return;
    }
    return;
  }
  constexpr int lastPackPopUp = static_cast<int>(GameState::PopUpStickerDesc);
  if (currentPopUp > 0 && static_cast<int>(newGameState) <= lastPackPopUp &&
      static_cast<int>(popupState[currentPopUp - 1]) <= lastPackPopUp) {
    const GameState old = popupState[currentPopUp - 1];
    popupState[currentPopUp - 1] = newGameState;
    OnExitState(old);
    OnEnterState(newGameState);
    return;
  }
  OnExitState(currentState);
  currentState = newGameState;
  OnEnterState(newGameState);
}

void GameStateManager::PushStatePopUp(GameState newPopUpState) {
  if (currentPopUp >= maxPopUp) return;
  popupState[currentPopUp] = newPopUpState;
  OnEnterState(newPopUpState);
  ++currentPopUp;
}

void GameStateManager::PopStatePopUp() {
  if (currentPopUp == 0) return;
  --currentPopUp;
  OnExitState(popupState[currentPopUp]);
}

GameState GameStateManager::GetCurrentPopUpState() const {
  return currentPopUp == 0 ? GameState::None : popupState[currentPopUp - 1];
}

void GameStateManager::OnEnterState(GameState state) {
  if (onTransition) onTransition(state, true);
  if (StateView* view = uiManager ? uiManager->ViewOf(state) : nullptr) {
    if (!uiManager->HasModes(state)) {
      view->Show();
    } else {
      // A view with modes opens with the first popup and then only changes mode.
      if (currentPopUp == 0) view->Show();
      view->ShowMode(state);
    }
  }
  if (state == GameState::Home) RequestStoragePermission();
}

void GameStateManager::OnExitState(GameState state) {
  if (onTransition) onTransition(state, false);
  StateView* view = uiManager ? uiManager->ViewOf(state) : nullptr;
  // A view with modes stays open until the stack is empty.
  if (view && (!uiManager->HasModes(state) || currentPopUp == 0)) view->Hide();
}

void GameStateManager::RequestStoragePermission() {
  NativeWrapper& native = *main->Native();
  UserData& player = main->Player();
  if (!native.CheckStoragePermission() && player.requestStorageCount <= 2) {
    native.RequestStoragePermission();
    ++player.requestStorageCount;
    main->SaveUserData();
  }
}
