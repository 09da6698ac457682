/*
 * Passes the base panel its button node and copy keys.
 */
#include "popups/PopUpTimeOutView.h"

PopUpTimeOutView::PopUpTimeOutView() : TitledPopUpView("OK", "STR_BTN_OK", "STR_PU_TIMEOUT") {}
