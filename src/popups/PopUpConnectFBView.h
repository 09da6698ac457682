#pragma once
// Offers to keep the progress in the cloud by connecting. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpConnectFBView : public TitledPopUpView {
 public:
  PopUpConnectFBView();
};
