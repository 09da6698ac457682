#include "popups/PopUpRetryView.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/widgets/Text.h"

PopUpRetryView::PopUpRetryView() : TitledPopUpView("Retry", "STR_BTN_RETRY", "STR_PU_RETRY") {}

void PopUpRetryView::ShowFailure(DownloadFailure why) {
  failure_ = why;
  if (message_) message_->text = ADV::Copy().GetCopy(DownloadFailureCopyKey(why));
}

void PopUpRetryView::OnButton() {
  main_->gameStateManager.PopStatePopUp();
  // A copy: the callback may set onRetry again for its next failure.
  if (auto retry = onRetry) retry();
}
