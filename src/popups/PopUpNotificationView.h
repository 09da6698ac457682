#pragma once
// A piece of news for the player. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpNotificationView : public TitledPopUpView {
 public:
  PopUpNotificationView();
};
