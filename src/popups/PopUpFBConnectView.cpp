/*
 * Writes the configured reward into the title at each showing and pays it from the button, with a
 * flag in the user data guarding against a second payment.
 */
#include "popups/PopUpFBConnectView.h"

#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"

PopUpFBConnectView::PopUpFBConnectView() : TitledPopUpView("Close", "STR_BTN_COLLECT", "STR_PU_FBCONNECT") {}

void PopUpFBConnectView::Show() {
  if (title_)
    title_->text = "+" + std::to_string(main_->gameConfig->rewardConfig.facebookConnectCoinReward) + " coins!";
  TitledPopUpView::Show();
}

void PopUpFBConnectView::OnButton() {
  main_->gameStateManager.PopStatePopUp();
  if (main_->userData.facebookConnectedFirstTime) return;
  // Set before AddCoin because that call saves: the flag and the coins are then stored together.
  main_->userData.facebookConnectedFirstTime = true;
  main_->AddCoin(main_->gameConfig->rewardConfig.facebookConnectCoinReward, &button_->GetNode());  // saves
}
