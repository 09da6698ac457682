/*
 * Holds the headers and one record per header, matched by sticker id with linear searches.
 * InitLocal takes the records from the save and ReInit from memory, both through Merge, which
 * rebuilds the two lists in header order. Nothing here writes to the save. Pointers and references
 * handed out last only until the lists are next rebuilt.
 */
#include "stickers/StickerSystem.h"

#include <algorithm>

#include "content/BundleStore.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "core/SystemHost.h"

void StickerSystem::Init(SystemHost& inMain) {
  main = &inMain;
  stickerHeaders.clear();
  stickers.clear();
}

void StickerSystem::Merge(const std::vector<StickerHeaderData>& headers, bool fromStore) {
  // The old records are set aside before the list is emptied, as ReInit looks them up below. A
  // record whose id is in no new header is dropped.
  std::vector<Sticker> old = std::move(stickers);
  stickerHeaders = headers;
  stickers.clear();
  for (const StickerHeaderData& h : stickerHeaders) {
    std::optional<Sticker> record;
    if (fromStore) record = ADV::Save().GetData<Sticker>(GetSerializedStickerName(h.stickerId, h.packId));
    else {
      auto it = std::find_if(old.begin(), old.end(), [&](const Sticker& s) { return s.stickerId == h.stickerId; });
      if (it != old.end()) record = *it;
    }
    if (!record) {
      record = Sticker{};
      record->stickerId = h.stickerId;
    }
    // The header's id wins over whatever id the saved record carries, so later lookups find it.
    record->stickerId = h.stickerId;
    stickers.push_back(*record);
  }
}

void StickerSystem::InitLocal(const std::vector<StickerHeaderData>& headers) {
  if (main && !main->Assets().IsAssetLoaded(BundleStore::iconsBundleName))
    main->Assets().ProcessBundle(BundleStore::iconsBundleName, true);
  Merge(headers, true);
}

void StickerSystem::ReInit(const std::vector<StickerHeaderData>& headers) { Merge(headers, false); }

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

// Adding a record can move the whole list, so a reference from an earlier call may dangle after a
// call with an unknown id.
Sticker& StickerSystem::GetStickerRef(int stickerId) {
  for (auto& s : stickers)
    if (s.stickerId == stickerId) return s;
  Sticker locked;
  locked.stickerId = stickerId;
  stickers.push_back(locked);
  return stickers.back();
}

// The key joins prefix, sticker id, infix and pack id; changing any of them makes InitLocal miss
// records saved under the old key, and those stickers start locked.
std::string StickerSystem::GetSerializedStickerName(int stickerId, int64_t packId) {
  return std::string(GameParameter::STICKER_KEY_PREFIX) + std::to_string(stickerId) +
         std::string(GameParameter::STICKER_PACK_INFIX) + std::to_string(packId);
}

bool StickerSystem::AnyNewSticker() const {
  return std::any_of(stickers.begin(), stickers.end(), [](const Sticker& s) { return s.isUnlocked && s.isNew; });
}
