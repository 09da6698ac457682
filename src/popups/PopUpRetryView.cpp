#include "popups/PopUpRetryView.h"

#include "core/Main.h"

PopUpRetryView::PopUpRetryView() : TitledPopUpView("Retry", "STR_BTN_RETRY", "STR_PU_RETRY") {}

void PopUpRetryView::OnButton() {
  main_->gameStateManager.PopStatePopUp();
  // A copy: the callback may set onRetry again for its next failure.
  if (auto retry = onRetry) retry();
}
