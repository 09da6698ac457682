#pragma once
// Asks the player to update the game before playing on. It cannot be closed: the back key does
// nothing, and Update opens the store page. It is either a popup on the stack or, entered with
// ChangeState while no popup is open, the full-screen state itself.
#include "popups/TitledPopUpView.h"

class PopUpForceUpdateView : public TitledPopUpView {
 public:
  PopUpForceUpdateView();

 protected:
  void OnButton() override;
  // Takes the back key so nothing below reacts, and stays.
  void OnBackKey() override {}
  bool IsTopmost() const override;
};
