#pragma once
// The player's stickers: the catalogue's sticker headers with the saved sticker records.
#include <cstdint>
#include <string>
#include <vector>

#include "stickers/StickerAccess.h"
#include "stickers/records/StickerRecords.h"

class SystemHost;

class StickerSystem : public StickerAccess {
 public:
  std::vector<StickerHeaderData> stickerHeaders;
  std::vector<Sticker> stickers;

  void Init(SystemHost& inMain);
  // The catalogue's stickers with the icons bundle loaded; saved records are read, the
  // others start locked.
  void InitLocal(const std::vector<StickerHeaderData>& headers);
  // After a new icons bundle: the same, keeping the records in memory.
  void ReInit(const std::vector<StickerHeaderData>& headers);
  const StickerHeaderData* GetStickerHeader(int stickerId) const override;
  // The record of that sticker; a locked one when it has none.
  Sticker GetSticker(int stickerId) const;
  // The live record (made, locked, when there is none).
  Sticker& GetStickerRef(int stickerId) override;
  static std::string GetSerializedStickerName(int stickerId, int64_t packId);
  // Some sticker was unlocked and not yet seen.
  bool AnyNewSticker() const;

 private:
  void Merge(const std::vector<StickerHeaderData>& headers, bool fromStore);
  SystemHost* main = nullptr;
};
