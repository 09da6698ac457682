#pragma once
// Shown when a purchase costs more coins than the player has. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpNotEnoughCoinView : public TitledPopUpView {
 public:
  PopUpNotEnoughCoinView();
};
