#pragma once
// The catalogue's pack headers and the player's pack records, one per header and in the same
// order: merged each time a catalogue arrives, obtained, filled with questions from the pack's
// bundle, and the source of sticker awards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packs/Pack.h"
#include "packs/PackHeaderData.h"
#include "stickers/StickerRecords.h"

class PackHost;
class PackViewItem;
namespace ADVFramework {
class Node;
}

class PackSystem {
 public:
  PackHeaderArray packHeaders;
  std::vector<Pack> packs;  // packs[i] is the player's state of packHeaders.data[i]
  std::vector<int64_t> ignoredPacks;

  // Keeps the game (Main) it works for.
  void Init(PackHost& inGame);
  // The merge: saved records for the catalogue's packs, fresh ones for new packs; packs that
  // contain others decide which are hidden.
  void InitWithData(const std::vector<PackHeaderData>& data, bool firstTimePlaying);
  // The merge, then on a first run the initial packs are prepared (not owned).
  void InitWithLocalData(const std::vector<PackHeaderData>& data, bool firstTimePlaying);

  Pack* GetPack(int64_t packId);
  const Pack* GetPack(int64_t packId) const;
  const PackHeaderData* GetPackHeader(int64_t packId) const;
  std::string GetPackNameForId(int64_t packId) const;
  static std::string GetSerializedPackName(int64_t packId);
  bool IsPackIgnored(int64_t packId) const;

  // The pack the player selected (looked up by id, so it follows a replaced pack array).
  Pack* currentPack();
  void SetPack(int64_t packId);
  void ClearCurrentPack() { currentPackId.reset(); }

  // The pack popup in the mode the current pack calls for.
  void OpenPack();
  // The current pack becomes the player's; with `shouldDownload` its bundle is fetched.
  void BuyPack(bool shouldDownload);
  static void InitPack(Pack& pack, int purchaseDate, bool shouldSetPurchased = true);
  // Fills the pack from its bundle's "questions.txt" (once), saves, and moves the popups on.
  void InitQuestions(Pack& pack, bool shouldShowPopUp);
  // Awards the current pack's next sticker; none when there is no pack or no sticker left.
  std::optional<Sticker> UnlockSticker();
  void SetStickerUnlocked(Sticker& sticker);

  // A pack tile from the view template under `parent`, showing the pack with its icon from the
  // icons bundle; a press runs `inOnSelectPack`. Null (reported) when the template fails.
  PackViewItem* CreatePackItem(const PackHeaderData& data, ADVFramework::Node& parent, const std::string& templateName,
                               std::function<void(PackViewItem&)> inOnSelectPack);

  int GetPurchasedPackCount() const;
  int GetFinishedPackCount() const;
  int GetTotalSuccessAnswer() const;
  bool AnyUnfinishedPack() const;
  // The pack to offer after `packId`: the next one in catalogue order (round to the start)
  // that is shown and not finished, owned or not; 0 when every other pack is finished.
  int64_t NextPackToPlay(int64_t packId) const;

 private:
  PackHost* game = nullptr;
  std::optional<int64_t> currentPackId;
  bool hasPackArray = false;
};
