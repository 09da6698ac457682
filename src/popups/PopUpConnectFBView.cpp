/*
 * Offers the login on top of the titled popup's base class. The button's handler closes this
 * popup, then goes to the no-internet popup or to the login.
 */
#include "popups/PopUpConnectFBView.h"

#include "core/GameSupport.h"
#include "core/Main.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"

PopUpConnectFBView::PopUpConnectFBView() : TitledPopUpView("Close", "STR_BTN_CONNECT", "STR_PU_CLOUDFB") {}

void PopUpConnectFBView::BindMore(ADVFramework::ViewBinding& bind) {
  if (auto* dismiss = bind.Require<ADVFramework::Button>("Panel/Dismiss"))
    dismiss->onClick.AddListener([this] { main_->gameStateManager.PopStatePopUp(); });
}

void PopUpConnectFBView::OnButton() {
  // Popped first, so the no-internet popup takes this one's place instead of being removed by the
  // pop.
  main_->gameStateManager.PopStatePopUp();
  if (!main_->internetAvailable) {
    main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
    return;
  }
  if (!main_->gameSupport->fbHandler->IsLoggedIn()) main_->gameSupport->fbHandler->Login();
}
