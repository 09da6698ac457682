#pragma once
// Keeping the progress in the cloud starts with the Facebook connection: this offers it.
#include "popups/TitledPopUpView.h"

class PopUpConnectFBView : public TitledPopUpView {
 public:
  PopUpConnectFBView();

 protected:
  // Closes and asks the player to log in.
  void OnButton() override;
};
