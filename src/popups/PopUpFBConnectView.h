#pragma once
// Invites the player to connect with friends. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpFBConnectView : public TitledPopUpView {
 public:
  PopUpFBConnectView();
};
