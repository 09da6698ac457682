#include "home/MyPacksView.h"
