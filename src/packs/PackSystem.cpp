#include "packs/PackSystem.h"

#include "core/ADV.h"
#include "core/GameParameter.h"
#include "core/Main.h"

void PackSystem::Init(Main& inMain) {
  main = &inMain;
  packHeaders.clear();
  packs.clear();
  currentPackIndex.reset();
}

void PackSystem::InitWithLocalData(const std::vector<PackHeaderData>& headers, bool firstTimePlaying) {
  packHeaders = headers;
  packs.clear();
  // Saved records of packs the catalogue no longer lists are not loaded.
  for (const PackHeaderData& header : packHeaders) {
    if (auto saved = ADV::Save().GetData<Pack>(GetSerializedPackName(header.packId))) packs.push_back(std::move(*saved));
  }
}

const PackHeaderData* PackSystem::GetPackHeader(int64_t packId) const {
  for (const auto& h : packHeaders)
    if (h.packId == packId) return &h;
  return nullptr;
}

Pack* PackSystem::GetPack(int64_t packId) {
  for (auto& p : packs)
    if (p.packId == packId) return &p;
  return nullptr;
}

std::string PackSystem::GetSerializedPackName(int64_t packId) {
  return std::string(GameParameter::PACK_KEY_PREFIX) + std::to_string(packId);
}
