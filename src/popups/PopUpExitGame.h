#pragma once
// Asks whether to leave the game: Yes asks the host to close the app, No (or back) stays.
#include <string>

#include "core/GameView.h"

class PopUpExitGame : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
};
