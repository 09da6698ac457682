/*
 * Keeps copies of a sticker's header and record and shows them on the nodes of its template. The
 * children are looked up once, on the first Render, SetMissing or PlayUnlock, and one that is not
 * found is skipped from then on. A record changed elsewhere shows only after another Render.
 */
#include "stickers/StickerItem.h"

#include "content/AssetManager.h"
#include "framework/anim/Animator.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

namespace {
// A sticker not won yet is its own shadow.
constexpr Color kSilhouette{0.18f, 0.2f, 0.31f, 0.28f};
constexpr Color kFull{1, 1, 1, 1};
}  // namespace

void StickerItem::Bind() {
  if (bound_) return;
  bound_ = true;
  Node& root = GetNode();
  if (Node* n = root.Find("Picture")) picture_ = n->GetBehaviour<Image>();
  lock_ = root.Find("Lock");
  new_ = root.Find("New");
  missingRing_ = root.Find("Missing");
  if (Node* n = root.Find("Name")) name_ = n->GetBehaviour<Text>();
  // onPress is read at each press, so it may be set or replaced after binding.
  if (auto* button = root.GetBehaviour<Button>())
    button->onClick.AddListener([this] {
      if (onPress) onPress(*this);
    });
}

void StickerItem::Render(const StickerHeaderData& header, const Sticker& sticker) {
  Bind();
  header_ = header;
  sticker_ = sticker;
  GetNode().SetName("Sticker" + std::to_string(header.stickerId));
  if (picture_) {
    picture_->sprite = AssetManager::SpriteKey(AssetManager::iconsBundleName, header.imageName);
    picture_->color = sticker.isUnlocked ? kFull : kSilhouette;
  }
  if (lock_) lock_->SetActive(!sticker.isUnlocked);
  if (new_) new_->SetActive(sticker.isUnlocked && sticker.isNew);
  if (name_) name_->text = sticker.isUnlocked ? header.stickerName : "???";
  // Render can clear the mark but not set it: an unlocked record turns missing_ off, a locked one
  // keeps what SetMissing last stored.
  SetMissing(missing_ && !sticker.isUnlocked);
}

void StickerItem::SetMissing(bool missing) {
  Bind();
  missing_ = missing;
  if (missingRing_) missingRing_->SetActive(missing);
}

void StickerItem::PlayUnlock() {
  Bind();
  if (auto* anim = GetNode().GetBehaviour<Animator>()) anim->SetTrigger("Unlock");
}
