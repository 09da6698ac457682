#include "popups/PopUpConnectFBView.h"

PopUpConnectFBView::PopUpConnectFBView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
