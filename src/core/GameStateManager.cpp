#include "core/GameStateManager.h"

#include "core/GameSupport.h"
#include "core/GameView.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "home/HomeView.h"
#include "home/MyPacksView.h"
#include "home/PopUpCrossPromoView.h"
#include "home/PopUpPackView.h"
#include "popups/PopUpAllowNotification.h"
#include "popups/PopUpConnectFBView.h"
#include "popups/PopUpExitGame.h"
#include "popups/PopUpFBConnectView.h"
#include "popups/PopUpForceUpdateView.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpLoadingView.h"
#include "popups/PopUpNoInternetView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "popups/PopUpNotificationView.h"
#include "popups/PopUpRateView.h"
#include "popups/PopUpRetryView.h"
#include "popups/PopUpSettingView.h"
#include "popups/PopUpTimeOutView.h"
#include "quiz/AnswerViewController.h"
#include "stickers/PopUpStickerDescView.h"
#include "stickers/PopUpStickerRewardView.h"
#include "stickers/StickerBookView.h"

namespace {

bool IsPackPopUp(GameState s) {
  return static_cast<int>(s) >= static_cast<int>(GameState::PopUpPlay) &&
         static_cast<int>(s) <= static_cast<int>(GameState::PopUpCompleted);
}

// The view of a state that has one of its own (not the pack popup, which has modes).
GameView* ViewOf(UIManager* ui, GameState s) {
  if (!ui) return nullptr;
  switch (s) {
    case GameState::Home: return ui->homeView;
    case GameState::Gameplay: return ui->gameplayView;
    case GameState::CrossPromo: return ui->popUpCrossPromoView;
    case GameState::MyPack: return ui->myPacksView;
    case GameState::StickerBook: return ui->stickerBookView;
    case GameState::PopUpStickerReward: return ui->popUpStickerRewardView;
    case GameState::PopUpStickerDesc: return ui->popUpStickerDescView;
    case GameState::PopUpRetry: return ui->popUpRetryView;
    case GameState::PopUpSettings: return ui->popUpSettingView;
    case GameState::PopUpFBConnect: return ui->popUpFBConnectView;
    case GameState::PopUpForceUpdate: return ui->popUpForceUpdateView;
    case GameState::PopUpNotEnoughCoin: return ui->popUpNotEnoughCoinView;
    case GameState::PopUpNoInternet: return ui->popUpNoInternetView;
    case GameState::PopUpTimeOut: return ui->popUpTimeOutView;
    case GameState::PopUpRate: return ui->popUpRateView;
    case GameState::PopUpGeneric: return ui->popUpGenericView;
    case GameState::PopUpNotification: return ui->popUpNotificationView;
    case GameState::PopUpLoading: return ui->popUpLoadingView;
    case GameState::PopUpQuit: return ui->popUpExitView;
    case GameState::PopUpAllowNotif: return ui->popUpAllowNotificationView;
    case GameState::PopUpCloudFB: return ui->popUpCloudFBView;
    default: return nullptr;
  }
}

}  // namespace

void GameStateManager::Init(Main& inMain) {
  main = &inMain;
  gameSupport = inMain.gameSupport.get();
  userData = &inMain.userData;
  uiManager = inMain.uiManager;
  currentPopUp = 0;
  currentState = GameState::None;
  popupState.fill(GameState::None);
}

void GameStateManager::ChangeState(GameState newGameState) {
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
  if (IsPackPopUp(state)) {
    if (uiManager && uiManager->popUpPackView) {
      if (currentPopUp == 0) uiManager->popUpPackView->Show();
      uiManager->popUpPackView->Show(state);
    }
    return;
  }
  if (GameView* view = ViewOf(uiManager, state)) view->Show();
  if (state == GameState::Home) RequestStoragePermission();
}

void GameStateManager::OnExitState(GameState state) {
  if (onTransition) onTransition(state, false);
  if (IsPackPopUp(state)) {
    if (currentPopUp == 0 && uiManager && uiManager->popUpPackView) uiManager->popUpPackView->Hide();
    return;
  }
  if (GameView* view = ViewOf(uiManager, state)) view->Hide();
}

void GameStateManager::RequestStoragePermission() {
  NativeWrapper& native = *gameSupport->nativeWrapper;
  if (!native.CheckStoragePermission() && userData->requestStorageCount <= 2) {
    native.RequestStoragePermission();
    ++userData->requestStorageCount;
    main->SaveUserData();
  }
}
