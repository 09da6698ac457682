/*
 * Fills the sticker popup's widgets from a header and a record. BindMore finds the picture and the
 * pack line; SetSticker then writes straight into the widgets, so it must run after binding, or
 * only the sticker id is kept.
 */
#include "stickers/PopUpStickerDescView.h"

#include "content/AssetManager.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

PopUpStickerDescView::PopUpStickerDescView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}

void PopUpStickerDescView::BindMore(ADVFramework::ViewBinding& bind) {
  picture_ = bind.Require<ADVFramework::Image>("Panel/Picture");
  pack_ = bind.Require<ADVFramework::Text>("Panel/Pack");
}

void PopUpStickerDescView::SetSticker(const StickerHeaderData& header, const Sticker& sticker,
                                      const std::string& packName) {
  stickerId_ = header.stickerId;
  if (picture_) picture_->sprite = AssetManager::SpriteKey(AssetManager::iconsBundleName, header.imageName);
  if (title_) title_->text = header.stickerName;
  if (pack_) pack_->text = packName.empty() ? "" : "From the " + packName + " pack";
  // An empty timeUnlocked is taken as not won yet, and gives the general encouragement instead.
  if (message_)
    message_->text =
        sticker.timeUnlocked.empty() ? "Solve pictures to collect every sticker." : "Won on " + sticker.timeUnlocked;
}
