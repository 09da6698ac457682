/*
 * Sends the player to the store without popping any state, so the popup is still there when they
 * come back.
 */
#include "popups/PopUpForceUpdateView.h"

#include "config/AppConfig.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "social/NativeWrapper.h"

PopUpForceUpdateView::PopUpForceUpdateView() : TitledPopUpView("Update", "STR_BTN_UPDATE", "STR_PU_FORCEUPDATE") {}

void PopUpForceUpdateView::OnButton() {
  if (main_->gameSupport && main_->gameSupport->nativeWrapper)
    main_->gameSupport->nativeWrapper->OpenURL(ADVFramework::Config::AppConfig::Instance().GetStoreURL());
}

bool PopUpForceUpdateView::IsTopmost() const {
  const GameStateManager& states = main_->gameStateManager;
  GameState top = states.GetCurrentPopUpState();
  // With another popup on top both tests fail, even if the full-screen state is this one, so the
  // other popup counts as topmost.
  return top == GameState::PopUpForceUpdate ||
         (top == GameState::None && states.currentState == GameState::PopUpForceUpdate);
}
