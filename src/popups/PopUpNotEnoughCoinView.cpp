#include "popups/PopUpNotEnoughCoinView.h"

PopUpNotEnoughCoinView::PopUpNotEnoughCoinView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
