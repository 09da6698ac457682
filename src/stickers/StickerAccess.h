#pragma once
// What the pack system asks of the sticker system: a sticker's header and its record. The
// StickerSystem is the one.
struct Sticker;
struct StickerHeaderData;

class StickerAccess {
 public:
  // Null for an id the catalogue does not list.
  virtual const StickerHeaderData* GetStickerHeader(int stickerId) const = 0;
  virtual Sticker& GetStickerRef(int stickerId) = 0;

 protected:
  ~StickerAccess() = default;
};
