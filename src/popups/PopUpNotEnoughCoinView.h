#pragma once
// Shown when a booster or a pack costs more coins than the player has: how many are missing,
// and one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpNotEnoughCoinView : public TitledPopUpView {
 public:
  PopUpNotEnoughCoinView();
  // The next showing says how many coins `price` needs beyond the player's `coins`.
  void SetNeeded(int price, int coins);
};
