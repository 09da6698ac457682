#pragma once
// What a sticker is and how it is won. A titled panel with one button that closes it.
#include "popups/TitledPopUpView.h"

class PopUpStickerDescView : public TitledPopUpView {
 public:
  PopUpStickerDescView();
};
