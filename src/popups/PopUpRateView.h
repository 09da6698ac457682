#pragma once
// Asks the player to rate the game. Rate opens the store's rating page and is remembered, so
// the question never comes back; Later (or the back key) asks again 10 right answers later.
#include <string>

#include "core/GameView.h"

class PopUpRateView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  void Rate();
  void Later();

 protected:
  void OnBackKey() override { Later(); }
};
