#pragma once
// The player's packs, with their progress. For now a title bar and a placeholder body.
#include "home/HeaderScreenView.h"

class MyPacksView : public HeaderScreenView {};
