#pragma once
// A view that can point out a sticker still to be won (the pack popup, on its strip of the
// pack's stickers). The sticker book, opening a missing sticker's pack, asks whichever popup is
// then on top to mark it, without knowing that popup's type.
class MissingStickerView {
 public:
  virtual ~MissingStickerView() = default;

  virtual void RenderMissingSticker(int stickerId) = 0;
};
