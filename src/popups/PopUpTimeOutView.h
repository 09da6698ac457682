#pragma once
// Tells the player a request timed out. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpTimeOutView : public TitledPopUpView {
 public:
  PopUpTimeOutView();
};
