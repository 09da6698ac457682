#include "stickers/StickerSystem.h"

#include "core/ADV.h"
#include "core/GameParameter.h"
#include "core/Main.h"

void StickerSystem::Init(Main& inMain) {
  main = &inMain;
  stickerHeaders.clear();
  stickers.clear();
}

void StickerSystem::InitLocal(const std::vector<StickerHeaderData>& headers) {
  stickerHeaders = headers;
  stickers.clear();
  for (const StickerHeaderData& h : stickerHeaders) {
    if (auto saved = ADV::Save().GetData<Sticker>(GetSerializedStickerName(h.stickerId, h.packId))) {
      stickers.push_back(std::move(*saved));
    } else {
      Sticker locked;
      locked.stickerId = h.stickerId;
      stickers.push_back(locked);
    }
  }
}

const StickerHeaderData* StickerSystem::GetStickerHeader(int stickerId) const {
  for (const auto& h : stickerHeaders)
    if (h.stickerId == stickerId) return &h;
  return nullptr;
}

Sticker StickerSystem::GetSticker(int stickerId) const {
  for (const auto& s : stickers)
    if (s.stickerId == stickerId) return s;
  Sticker locked;
  locked.stickerId = stickerId;
  return locked;
}

std::string StickerSystem::GetSerializedStickerName(int stickerId, int64_t packId) {
  return std::string(GameParameter::STICKER_KEY_PREFIX) + std::to_string(stickerId) +
         std::string(GameParameter::STICKER_PACK_INFIX) + std::to_string(packId);
}
