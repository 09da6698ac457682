#include "popups/PopUpNotificationView.h"

PopUpNotificationView::PopUpNotificationView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}
