#pragma once
// Celebrates a sticker the player has just won. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpStickerRewardView : public TitledPopUpView {
 public:
  PopUpStickerRewardView();
};
