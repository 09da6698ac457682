#include "stickers/PopUpStickerRewardView.h"

PopUpStickerRewardView::PopUpStickerRewardView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
