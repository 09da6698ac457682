#pragma once
// A sticker up close: its picture, its name, the pack that awards it and the day it was won.
#include <string>

#include "popups/TitledPopUpView.h"
#include "stickers/records/StickerRecords.h"

namespace ADVFramework {
class Image;
}

class PopUpStickerDescView : public TitledPopUpView {
 public:
  PopUpStickerDescView();
  // What the popup shows the next time it opens.
  void SetSticker(const StickerHeaderData& header, const Sticker& sticker, const std::string& packName);
  int StickerId() const { return stickerId_; }

 protected:
  void BindMore(ADVFramework::ViewBinding& bind) override;

 private:
  ADVFramework::Image* picture_ = nullptr;
  ADVFramework::Text* pack_ = nullptr;
  int stickerId_ = 0;
};
