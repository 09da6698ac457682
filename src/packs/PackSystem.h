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
#include "packs/PackAccess.h"
#include "packs/PackHeaderData.h"
#include "stickers/records/StickerRecords.h"

class PackHost;
namespace ADVFramework {
class Node;
}

// Why the player cannot take a pack now.
enum class PackRefusal {
  None,
  NoPack,          // not in the catalogue
  Owned,           // the player has it already
  NotEnoughCoins,  // the price is more than the player has
  NoInternet,      // its bundle must be downloaded, or it is earned online, and the device is offline
  // The pack popup's own, for a pack earned rather than bought:
  NoVideo,      // by rewarded videos, and none is loaded
  NotLoggedIn,  // by shares or invitations, and the player has not logged in to the social network
};
// "NotEnoughCoins" and the like: the refusal's name, for logs and the QA driver.
const char* PackRefusalName(PackRefusal refusal);

// The answer about taking a pack: whether the player may (refusal None), what it costs in coins
// and, when the coins are short, by how many.
struct PackOffer {
  PackRefusal refusal = PackRefusal::None;
  int price = 0;
  int missing = 0;
  bool Allowed() const { return refusal == PackRefusal::None; }
};

// Where a pack's bundle comes from: the file already on disk (it and its manifest with the
// catalogue's CRCs, as the shipped packs' are), or the content server.
enum class PackContentSource { Disk, Download };

class PackSystem : public PackAccess {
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

  Pack* GetPack(int64_t packId) override;
  const Pack* GetPack(int64_t packId) const override;
  const PackHeaderData* GetPackHeader(int64_t packId) const override;
  std::string GetPackNameForId(int64_t packId) const;
  static std::string GetSerializedPackName(int64_t packId);
  bool IsPackIgnored(int64_t packId) const override;

  // The pack the player selected (looked up by id, so it follows a replaced pack array).
  Pack* currentPack();
  void SetPack(int64_t packId) override;
  void ClearCurrentPack() { currentPackId.reset(); }

  // The pack popup in the mode the current pack calls for.
  void OpenPack() override;
  // The current pack becomes the player's; with `shouldDownload` its bundle is brought (from
  // disk when the file there is the catalogue's, else downloaded).
  void BuyPack(bool shouldDownload);
  // Taking a pack for `coinPrice` coins (0 for a pack that is free or earned by videos, shares
  // or invitations): first the question whether the player may, then the taking itself, which
  // changes nothing and answers the same refusal when the question says no. Taken, the pack is
  // owned from level 1 (its record saved before the coins are), the price is paid and tracked,
  // and OnBuyPack is raised; its bundle is left to RequestContent.
  PackOffer CanTakePack(int64_t packId, int coinPrice) const;
  PackOffer TakePack(int64_t packId, int coinPrice);
  // Where the pack's bundle would come from now, and bringing it: a file on disk is loaded (its
  // questions are then installed by the caller), otherwise its download starts (OnPackBundleLoaded
  // follows). Asking again for a pack already owned costs nothing.
  PackContentSource ContentSourceOf(int64_t packId) const;
  PackContentSource RequestContent(int64_t packId);
  static void InitPack(Pack& pack, int purchaseDate, bool shouldSetPurchased = true);
  // Fills the pack from its bundle's "questions.txt" (once), saves, and moves the pack popup on
  // (to play; for the player's first pack it closes, and the home screen's tutorial shows the
  // pack). Another popup above the pack popup is left alone.
  void InitQuestions(Pack& pack, bool shouldShowPopUp);
  // Awards the current pack's next sticker; none when there is no pack or no sticker left.
  std::optional<Sticker> UnlockSticker();
  void SetStickerUnlocked(Sticker& sticker);

  int GetPurchasedPackCount() const;
  int GetFinishedPackCount() const;
  int GetTotalSuccessAnswer() const;
  bool AnyUnfinishedPack() const;
  // The pack to offer after `packId`: the next one in catalogue order (round to the start)
  // that is shown and not finished, owned or not; 0 when every other pack is finished.
  int64_t NextPackToPlay(int64_t packId) const;

 private:
  // Owned from level 1, its record saved at once (before anything paid for it is).
  void MakeOwned(Pack& pack);

  PackHost* game = nullptr;
  std::optional<int64_t> currentPackId;
  bool hasPackArray = false;
};
