#pragma once
// The player's packs: the catalogue's headers merged with the saved pack records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packs/Pack.h"
#include "packs/PackHeaderData.h"

class Main;

class PackSystem {
 public:
  std::vector<PackHeaderData> packHeaders;
  std::vector<Pack> packs;
  // The pack being played, an index into packs; none before a pack is opened.
  std::optional<size_t> currentPackIndex;

  void Init(Main& inMain);
  // The catalogue read at start; saved records of its packs are loaded.
  void InitWithLocalData(const std::vector<PackHeaderData>& headers, bool firstTimePlaying);
  Pack* currentPack() { return currentPackIndex && *currentPackIndex < packs.size() ? &packs[*currentPackIndex] : nullptr; }
  const PackHeaderData* GetPackHeader(int64_t packId) const;
  Pack* GetPack(int64_t packId);
  static std::string GetSerializedPackName(int64_t packId);

 private:
  Main* main = nullptr;
};
