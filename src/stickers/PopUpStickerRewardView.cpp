/*
 * Presents one won sticker at a time: SetSticker leaves an id and a follow-up, Show uses the id up
 * and resolves it to a name and a picture, and Collect closes the popup and runs the follow-up.
 * Initialize must have succeeded first, as Show relies on the widgets it bound.
 */
#include "stickers/PopUpStickerRewardView.h"

#include <utility>

#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "framework/render/ImageBank.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

bool PopUpStickerRewardView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  sticker_ = bind.Require<Image>("Panel/Sticker");
  fallback_ = bind.RequireChild("Panel/Fallback");
  name_ = bind.Require<Text>("Panel/Name");
  auto* collect = bind.Require<Button>("Panel/Close");
  if (!bind.Check(error)) return false;
  collect->onClick.AddListener([this] { Collect(); });
  return true;
}

void PopUpStickerRewardView::Show() {
  int id = stickerId_;
  stickerId_ = 0;
  if (!id) {
    Pack* pack = main_->packSystem.currentPack();
    const PackHeaderData* header = pack ? main_->packSystem.GetPackHeader(pack->packId) : nullptr;
    // Stickers are taken as won in list order, so the latest sits one below the count: 3 won gives
    // index 2, the third id. None won gives -1, which the range check below rejects.
    const int k = pack ? pack->unlockedStickerCount - 1 : -1;
    if (header && k >= 0 && k < static_cast<int>(header->stickerIds.size())) id = header->stickerIds[k];
  }
  shown_ = id;
  const StickerHeaderData* header = main_->stickerSystem.GetStickerHeader(id);
  name_->text = header ? header->stickerName : "";
  // The sticker's picture from the icons bundle; a gift when it cannot be read.
  std::string key;
  if (header && !header->imageName.empty()) {
    key = std::string(AssetManager::iconsBundleName) + "/" + header->imageName;
    ImageBank* bank = ADV::Images();
    // The icon's bytes are fetched only when the bank does not already hold them under this key.
    if (bank && !bank->Has(key))
      if (auto bytes = main_->assetManager.GetIcon(header->imageName)) bank->Put(key, std::move(*bytes));
    if (!bank || !bank->Has(key)) key.clear();
  }
  sticker_->sprite = key;
  sticker_->GetNode().SetActive(!key.empty());
  fallback_->SetActive(key.empty());
  GameView::Show();
  GameEvents::OnAudioPlay(SFXState::StickerReward);
}

void PopUpStickerRewardView::Collect() {
  main_->gameStateManager.PopStatePopUp();
  // Runs once the popup has been popped, so the follow-up can open another, and is taken out of
  // the member first, so it can also set a new follow-up.
  if (auto then = std::exchange(onCollected_, nullptr)) then();
}
