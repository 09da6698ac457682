#include "popups/PopUpNotEnoughCoinView.h"

#include <string>

#include "framework/widgets/Text.h"

PopUpNotEnoughCoinView::PopUpNotEnoughCoinView() : TitledPopUpView("Close", "STR_BTN_OK") {}

void PopUpNotEnoughCoinView::SetNeeded(int price, int coins) {
  if (!message_) return;
  const int missing = price - coins;
  message_->text = missing > 0 ? "You need " + std::to_string(missing) + (missing == 1 ? " more coin" : " more coins") +
                                     " for this. Solve pictures to earn more!"
                               : "Solve more pictures to earn coins.";
}
