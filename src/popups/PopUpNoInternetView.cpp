/*
 * Passes its button and copy keys to TitledPopUpView and adds nothing more.
 */
#include "popups/PopUpNoInternetView.h"

PopUpNoInternetView::PopUpNoInternetView() : TitledPopUpView("OK", "STR_BTN_OK", "STR_PU_NOINTERNET") {}
