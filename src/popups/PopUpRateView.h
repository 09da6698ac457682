#pragma once
// Asks the player to rate the game. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpRateView : public TitledPopUpView {
 public:
  PopUpRateView();
};
