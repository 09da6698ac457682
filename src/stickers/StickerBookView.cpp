#include "stickers/StickerBookView.h"
