#pragma once
// Tells the player there is no connection. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpNoInternetView : public TitledPopUpView {
 public:
  PopUpNoInternetView();
};
