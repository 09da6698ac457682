#pragma once
// Asks the player to allow notifications. Either answer (the back key is Not now) is remembered
// so the question is not asked again; Allow also turns notifications on and asks for the
// platform's push permission.
#include <string>

#include "core/GameView.h"

class PopUpAllowNotification : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;

 protected:
  void OnBackKey() override { Answer(false); }

 private:
  void Answer(bool allow);
};
