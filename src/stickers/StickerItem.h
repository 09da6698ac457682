#pragma once
// One sticker slot: the sticker's picture in colour once it is won, a dark silhouette with a
// question mark while it is not, a "NEW" mark until the player has seen it, and a pulsing ring
// when it is the one the player is looking for.
//
// Template children: Picture (image), Lock, New, Missing (with an animator whose "Pulse"
// state loops), Name (optional text).
#include <functional>
#include <string>

#include "framework/scene/Behaviour.h"
#include "stickers/records/StickerRecords.h"

namespace ADVFramework {
class Image;
class Node;
class Text;
}  // namespace ADVFramework

class StickerItem : public ADVFramework::Behaviour {
 public:
  std::function<void(StickerItem&)> onPress;

  void Render(const StickerHeaderData& header, const Sticker& sticker);
  void SetMissing(bool missing);
  bool Missing() const { return missing_; }
  // The unlock's moment: the picture pops in.
  void PlayUnlock();
  const StickerHeaderData& Header() const { return header_; }
  const Sticker& Record() const { return sticker_; }

 private:
  void Bind();

  bool bound_ = false;
  bool missing_ = false;
  StickerHeaderData header_;
  Sticker sticker_;
  ADVFramework::Image* picture_ = nullptr;
  ADVFramework::Node* lock_ = nullptr;
  ADVFramework::Node* new_ = nullptr;
  ADVFramework::Node* missingRing_ = nullptr;
  ADVFramework::Text* name_ = nullptr;
};
