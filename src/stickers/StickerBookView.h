#pragma once
// The sticker book: every sticker the player has won. For now a title bar and a placeholder body.
#include "home/HeaderScreenView.h"

class StickerBookView : public HeaderScreenView {};
