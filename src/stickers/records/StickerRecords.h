#pragma once
// Sticker catalogue entries and the player's state of each sticker.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/json/Fields.h"

struct StickerHeaderData {
  int64_t packId = 0;
  int stickerId = 0;
  std::string imageName;  // picture in the icons bundle
  std::string stickerName;
  std::string shareId;
  ADV_FIELDS(StickerHeaderData, packId, stickerId, imageName, stickerName, shareId)
};

struct Sticker {
  int stickerId = 0;
  bool isUnlocked = false;
  bool isNew = false;        // unlocked and not yet seen
  std::string timeUnlocked;  // "dd-MM-yyyy"
  ADV_FIELDS(Sticker, stickerId, isUnlocked, isNew, timeUnlocked)
};

struct StickerWrapper {
  std::vector<Sticker> ownedStickers;
  ADV_FIELDS(StickerWrapper, ownedStickers)
};
