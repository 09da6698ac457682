#pragma once
// The cloud-save document: the player record with every pack and sticker state.
#include "data/UserData.h"
#include "packs/Pack.h"
#include "stickers/records/StickerRecords.h"

struct OnlineData {
  UserData userData;
  PackWrapper packWrapper;
  StickerWrapper stickerWrapper;

  OnlineData() = default;
  OnlineData(UserData user, PackWrapper packs, StickerWrapper stickers)
      : userData(std::move(user)), packWrapper(std::move(packs)), stickerWrapper(std::move(stickers)) {}

  ADV_FIELDS(OnlineData, userData, packWrapper, stickerWrapper)
};
