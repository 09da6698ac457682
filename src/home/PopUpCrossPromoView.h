#pragma once
// The other games page. It is the full-screen state CrossPromo, though it sits on the popup canvas
// so that it covers everything.
#include "home/HeaderScreenView.h"

class PopUpCrossPromoView : public HeaderScreenView {};
