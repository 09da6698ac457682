#pragma once
// The first social network connection's reward: the coins of the reward configuration, collected once.
#include "popups/TitledPopUpView.h"

class PopUpFBConnectView : public TitledPopUpView {
 public:
  PopUpFBConnectView();
  void Show() override;

 protected:
  // Pays the reward (once over the player's life), then closes.
  void OnButton() override;
};
