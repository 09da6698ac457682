#include "popups/PopUpConnectFBView.h"

#include "core/GameSupport.h"
#include "core/Main.h"

PopUpConnectFBView::PopUpConnectFBView() : TitledPopUpView("Close", "STR_BTN_CONNECT", "STR_PU_CLOUDFB") {}

void PopUpConnectFBView::OnButton() {
  main_->gameStateManager.PopStatePopUp();
  if (!main_->internetAvailable) {
    main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
    return;
  }
  if (!main_->gameSupport->fbHandler->IsLoggedIn()) main_->gameSupport->fbHandler->Login();
}
