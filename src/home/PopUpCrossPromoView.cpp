#include "home/PopUpCrossPromoView.h"
