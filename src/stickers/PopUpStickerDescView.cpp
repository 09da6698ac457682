#include "stickers/PopUpStickerDescView.h"

PopUpStickerDescView::PopUpStickerDescView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
