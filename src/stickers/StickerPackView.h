#pragma once
// The pack popup's strip of the pack's stickers, in award order: won ones in colour, the rest as
// silhouettes; one can be marked as the sticker the player came looking for.
#include <vector>

#include "framework/scene/Behaviour.h"

class StickerItem;
class StickerSystem;

class StickerPackView : public ADVFramework::Behaviour {
 public:
  // One slot per sticker id, from the slot template, under this node.
  void Fill(StickerSystem& stickers, const std::vector<int>& stickerIds);
  // Marks the sticker at `index` as missing (the others not); out of range marks none.
  void ShowMissing(int index);
  // The sticker at `index` was just won: it is drawn again and pops.
  void OnUnlockSticker(int index);
  const std::vector<StickerItem*>& Items() const { return items_; }

 private:
  StickerSystem* stickers_ = nullptr;
  std::vector<int> ids_;
  std::vector<StickerItem*> items_;
};
