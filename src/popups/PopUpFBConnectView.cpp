#include "popups/PopUpFBConnectView.h"

PopUpFBConnectView::PopUpFBConnectView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
