/*
 * Shows a pack's stickers on a pool of slots that grows as longer packs are filled. Fill remembers
 * the system and the ids, and the index the other methods take is a position in that id list. The
 * system is held by pointer, so it must outlive later calls to OnUnlockSticker.
 */
#include "stickers/StickerPackView.h"

#include "core/ADV.h"
#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/TemplateLibrary.h"
#include "stickers/StickerItem.h"
#include "stickers/StickerSystem.h"

using namespace ADVFramework;

namespace {
constexpr const char* kSlot = "sticker_slot";
}

void StickerPackView::Fill(StickerSystem& stickers, const std::vector<int>& stickerIds) {
  stickers_ = &stickers;
  ids_ = stickerIds;
  Node& root = GetNode();
  // Slots are kept and reused; the ones a shorter pack does not need are hidden.
  for (size_t i = 0; i < stickerIds.size(); ++i) {
    if (i >= items_.size()) {
      std::string error;
      Node* node = ADV::Prefab().Library().Instantiate(kSlot, root, &error);
      if (!node) {
        Logger::Error(platform::ErrorCategory::View, "sticker slot: {0}", error);
        // The fill stops here with items_ shorter than ids_; after a shorter pack it is longer, so
        // the other methods check both sizes.
        break;
      }
      items_.push_back(node->AddBehaviour<StickerItem>());
    }
    StickerItem* item = items_[i];
    item->GetNode().SetActive(true);
    // Render keeps an earlier mark on a locked sticker, so a reused slot drops it first.
    item->SetMissing(false);
    const StickerHeaderData* header = stickers.GetStickerHeader(stickerIds[i]);
    StickerHeaderData shown = header ? *header : StickerHeaderData{};
    shown.stickerId = stickerIds[i];
    item->Render(shown, stickers.GetSticker(stickerIds[i]));
  }
  for (size_t i = stickerIds.size(); i < items_.size(); ++i) items_[i]->GetNode().SetActive(false);
}

void StickerPackView::ShowMissing(int index) {
  for (size_t i = 0; i < items_.size() && i < ids_.size(); ++i)
    items_[i]->SetMissing(static_cast<int>(i) == index && !items_[i]->Record().isUnlocked);
}

void StickerPackView::OnUnlockSticker(int index) {
  if (!stickers_ || index < 0 || index >= static_cast<int>(items_.size()) || index >= static_cast<int>(ids_.size()))
    return;
  StickerItem* item = items_[index];
  // The slot holds only a copy of the record, so the system must already have the unlock when this
  // reads it again.
  item->Render(item->Header(), stickers_->GetSticker(ids_[index]));
  item->PlayUnlock();
}
