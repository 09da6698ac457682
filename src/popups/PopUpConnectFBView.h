#pragma once
// Keeping the progress in the cloud starts with the social network connection: this offers it. Its
// corner's ✕ (and the back key) closes it without connecting.
#include "popups/TitledPopUpView.h"

class PopUpConnectFBView : public TitledPopUpView {
 public:
  PopUpConnectFBView();

 protected:
  void BindMore(ADVFramework::ViewBinding& bind) override;
  // Closes and asks the player to log in.
  void OnButton() override;
};
