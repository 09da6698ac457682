#pragma once
// The player's stickers: the catalogue's sticker headers with the saved sticker records.
#include <cstdint>
#include <string>
#include <vector>

#include "stickers/StickerRecords.h"

class Main;

class StickerSystem {
 public:
  std::vector<StickerHeaderData> stickerHeaders;
  std::vector<Sticker> stickers;

  void Init(Main& inMain);
  // The catalogue's stickers; saved records are loaded, the others start locked.
  void InitLocal(const std::vector<StickerHeaderData>& headers);
  const StickerHeaderData* GetStickerHeader(int stickerId) const;
  // The record of that sticker; a locked one when it has none.
  Sticker GetSticker(int stickerId) const;
  static std::string GetSerializedStickerName(int stickerId, int64_t packId);

 private:
  Main* main = nullptr;
};
