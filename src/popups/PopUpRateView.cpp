#include "popups/PopUpRateView.h"

PopUpRateView::PopUpRateView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
