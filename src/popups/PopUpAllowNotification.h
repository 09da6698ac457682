#pragma once
// Asks the player to allow notifications. Either answer is remembered so the question is not
// asked again; Allow also turns notifications on.
#include <string>

#include "core/GameView.h"

class PopUpAllowNotification : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;

 private:
  void Answer(bool allow);
};
