/*
 * Holds the player's pack records beside the catalogue's headers and takes a pack from listing
 * through purchase, content and questions to its stickers. Init sets the host; InitWithData must
 * then build the records before the lookups can find anything. The current pack is kept as an id
 * and looked up on each use, so it does not dangle when the list is rebuilt. Purchases and
 * question fills group their writes in a SaveTransaction.
 */
#include "packs/PackSystem.h"

#include <algorithm>
#include <cmath>

#include "analytics/EventTracker.h"
#include "analytics/TrackingData.h"
#include "content/BundleStore.h"
#include "content/ContentLimits.h"
#include "content/PackDownloads.h"
#include "core/ADV.h"
#include "core/GameClock.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/GameStates.h"
#include "framework/json/Record.h"
#include "framework/scene/Node.h"
#include "packs/PackHost.h"
#include "stickers/StickerAccess.h"

// Clears what an earlier run left. hasPackArray stays false until InitWithData, and the pack
// counts answer -1 meanwhile.
void PackSystem::Init(PackHost& inGame) {
  game = &inGame;
  packHeaders = PackHeaderArray{};
  packs.clear();
  ignoredPacks.clear();
  currentPackId.reset();
  hasPackArray = false;
}

void PackSystem::InitWithData(const std::vector<PackHeaderData>& data, bool firstTimePlaying) {
  packHeaders.data = data;
  game->Assets().LoadAllPacks(packHeaders.data);
  ignoredPacks.clear();
  // Saved records of packs the catalogue no longer lists are not loaded.
  std::vector<Pack> merged(packHeaders.data.size());
  // merged[i] stays in step with packHeaders.data[i], which the first-run loop in
  // InitWithLocalData relies on.
  for (size_t i = 0; i < packHeaders.data.size(); ++i) {
    const PackHeaderData& header = packHeaders.data[i];
    if (auto saved = ADV::Save().GetData<Pack>(GetSerializedPackName(header.packId))) {
      merged[i] = std::move(*saved);
      merged[i].packId = header.packId;
    } else {
      merged[i].packId = header.packId;
    }
    // With pack 10 containing 11 and 12, an unowned 10 is ignored; if 10 is owned at this load, 11
    // and 12 are ignored instead.
    if (!header.children.empty()) {
      // An unowned pack that contains others is hidden; owning it hides what it contains.
      if (!merged[i].isPurchased) ignoredPacks.push_back(header.packId);
      else ignoredPacks.insert(ignoredPacks.end(), header.children.begin(), header.children.end());
    }
  }
  packs = std::move(merged);
  hasPackArray = true;
}

void PackSystem::InitWithLocalData(const std::vector<PackHeaderData>& data, bool firstTimePlaying) {
  InitWithData(data, false);
  if (!firstTimePlaying) return;
  SaveTransaction together(ADV::Save());  // a new player's first packs, one sync
  const int now = static_cast<int>(game->Clock().GetRealTime());
  for (size_t i = 0; i < packHeaders.data.size(); ++i) {
    if (!packHeaders.data[i].isInitialPack()) continue;
    // Passing false leaves isPurchased alone: the initial packs get a date and level 1 but are not
    // made owned.
    InitPack(packs[i], now, false);
    ADV::Save().SetData(GetSerializedPackName(packs[i].packId), packs[i]);
  }
}

// The pointer leads into packs, so it is good only until Init or InitWithData replaces the list.
Pack* PackSystem::GetPack(int64_t packId) {
  for (auto& p : packs)
    if (p.packId == packId) return &p;
  return nullptr;
}

const Pack* PackSystem::GetPack(int64_t packId) const {
  for (const auto& p : packs)
    if (p.packId == packId) return &p;
  return nullptr;
}

const PackHeaderData* PackSystem::GetPackHeader(int64_t packId) const {
  for (const auto& h : packHeaders.data)
    if (h.packId == packId) return &h;
  return nullptr;
}

std::string PackSystem::GetPackNameForId(int64_t packId) const {
  const PackHeaderData* h = GetPackHeader(packId);
  return h ? h->packName : "";
}

std::string PackSystem::GetSerializedPackName(int64_t packId) { return Pack::SaveKey(packId); }

bool PackSystem::IsPackIgnored(int64_t packId) const {
  return std::find(ignoredPacks.begin(), ignoredPacks.end(), packId) != ignoredPacks.end();
}

Pack* PackSystem::currentPack() { return currentPackId ? GetPack(*currentPackId) : nullptr; }

// An unknown id clears the current pack, after which OpenPack does nothing.
void PackSystem::SetPack(int64_t packId) {
  if (GetPack(packId)) currentPackId = packId;
  else currentPackId.reset();
}

// The order decides the popup: a finished pack shows Completed even if its bundle is absent, and
// an unowned one is offered before its content is looked at.
void PackSystem::OpenPack() {
  Pack* pack = currentPack();
  if (!pack) return;
  GameStates& states = game->States();
  if (pack->isFinished) states.PushStatePopUp(GameState::PopUpCompleted);
  else if (!pack->isPurchased) states.PushStatePopUp(GameState::PopUpGetNow);
  else if (pack->IsPackFilled(game->Assets())) states.PushStatePopUp(GameState::PopUpPlay);
  else states.PushStatePopUp(GameState::PopUpDownloadFailed);
}

// Puts play back at the first question with no stickers; the questions and isFinished are left as
// they were.
void PackSystem::InitPack(Pack& pack, int purchaseDate, bool shouldSetPurchased) {
  if (shouldSetPurchased) pack.isPurchased = true;
  pack.purchaseDate = purchaseDate;
  pack.currentLevel = 1;
  pack.unlockedStickerCount = 0;
}

const char* PackRefusalName(PackRefusal refusal) {
  switch (refusal) {
    case PackRefusal::None:
      return "None";
    case PackRefusal::NoPack:
      return "NoPack";
    case PackRefusal::Owned:
      return "Owned";
    case PackRefusal::NotEnoughCoins:
      return "NotEnoughCoins";
    case PackRefusal::NoInternet:
      return "NoInternet";
    case PackRefusal::NoVideo:
      return "NoVideo";
    case PackRefusal::NotLoggedIn:
      return "NotLoggedIn";
  }
  return "";
}

void PackSystem::MakeOwned(Pack& pack) {
  InitPack(pack, static_cast<int>(game->Clock().GetRealTime()), true);
  // Within the caller's transaction: the pack lands with whatever is paid for it, or neither does.
  ADV::Save().SetData(GetSerializedPackName(pack.packId), pack);
}

// Grants the current pack without looking at price or ownership, so the caller must have settled
// both. The id is copied first and the pack looked up again after the events, so nothing depends
// on the old pointer by then.
void PackSystem::BuyPack(bool shouldDownload) {
  Pack* pack = currentPack();
  if (!pack) return;
  const int64_t packId = pack->packId;
  {
    SaveTransaction together(ADV::Save());
    MakeOwned(*pack);
    game->Save();
  }
  const PackHeaderData* header = GetPackHeader(packId);
  if (header) GameEvents::OnBuyPack(*header);
  game->Tracking().Data().AddPackOrder();
  if (!shouldDownload || !header) return;
  // A bundle already on disk is not fetched again: its questions go in now.
  if (RequestContent(packId) == PackContentSource::Disk)
    if (Pack* owned = GetPack(packId)) InitQuestions(*owned, true);
}

// Changes nothing and reports the first refusal that applies. Coins are checked before the
// connection: a price of 300 with 120 coins gives NotEnoughCoins and missing 180, online or not. A
// negative price counts as 0. Initial packs, and packs whose bundle is on disk, can be taken
// offline.
PackOffer PackSystem::CanTakePack(int64_t packId, int coinPrice) const {
  PackOffer offer;
  offer.price = std::max(0, coinPrice);
  const Pack* pack = GetPack(packId);
  const PackHeaderData* header = GetPackHeader(packId);
  if (!pack || !header) offer.refusal = PackRefusal::NoPack;
  else if (pack->isPurchased) offer.refusal = PackRefusal::Owned;
  else if (game->Coins() < offer.price) {
    offer.refusal = PackRefusal::NotEnoughCoins;
    offer.missing = offer.price - game->Coins();
  } else if (!game->InternetAvailable() && !header->isInitialPack() &&
             ContentSourceOf(packId) == PackContentSource::Download) {
    // Paid now, it could not come: the player keeps the coins until it can.
    offer.refusal = PackRefusal::NoInternet;
  }
  return offer;
}

PackOffer PackSystem::TakePack(int64_t packId, int coinPrice) {
  const PackOffer offer = CanTakePack(packId, coinPrice);
  if (!offer.Allowed()) {
    ADV::Log(ADVLogType::GameDebug, "PackSystem pack {0} not taken: {1}", packId, PackRefusalName(offer.refusal));
    return offer;
  }
  // Not null here: CanTakePack answers NoPack when there is no record.
  Pack& pack = *GetPack(packId);
  {
    // The pack and its price are one transaction: a kill leaves both or neither.
    SaveTransaction together(ADV::Save());
    MakeOwned(pack);
    game->Tracking().Data().AddPackOrder();
    // AddCoin saves by itself, so only a free pack needs the explicit Save.
    if (offer.price > 0) {
      game->Tracking().TrackEvent("VirtualItem",
                                  {{"type", "VirtualPack"}, {"price", std::to_string(offer.price)}, {"quantity", "1"}});
      game->AddCoin(-offer.price, nullptr);  // counted as spent, shown, saved
    } else {
      game->Save();
    }
  }
  if (const PackHeaderData* header = GetPackHeader(packId)) GameEvents::OnBuyPack(*header);
  return offer;
}

PackContentSource PackSystem::ContentSourceOf(int64_t packId) const {
  const PackHeaderData* header = GetPackHeader(packId);
  PackDownloads* downloads = game->Downloads();
  if (header && downloads && downloads->HoldsBundle(header->bundle, std::to_string(packId)))
    return PackContentSource::Disk;
  return PackContentSource::Download;
}

// Answers Disk only when the bundle is held and also loaded, loading it if needed. A held bundle
// that fails to load falls through to a download. Download as an answer does not promise that one
// started: without a header or a downloads object nothing is requested.
PackContentSource PackSystem::RequestContent(int64_t packId) {
  const std::string bundle = std::to_string(packId);
  BundleStore& assets = game->Assets();
  if (ContentSourceOf(packId) == PackContentSource::Disk &&
      (assets.IsAssetLoaded(bundle) || assets.ProcessBundle(bundle, true)))
    return PackContentSource::Disk;
  const PackHeaderData* header = GetPackHeader(packId);
  if (header && game->Downloads()) game->Downloads()->Download(header->bundle, RequestType::Asset, false, packId);
  return PackContentSource::Download;
}

void PackSystem::InitQuestions(Pack& pack, bool shouldShowPopUp) {
  auto text = game->Assets().GetQuestionJSON(std::to_string(pack.packId));
  // A filled pack keeps its questions, since replacing them would lose the answered marks and the
  // order that skips have made.
  if (text && !pack.IsPackFilled(game->Assets())) {
    std::string error;
    // Questions over the content limits are not copied into the record, which every save writes.
    auto questions = ADVFramework::Json::FromJson<QuestionArray>(*text, &error);
    // Parsed questions are taken only if this check returns an empty error; otherwise the record
    // keeps what it had.
    if (questions) error = ContentLimits::CheckQuestions(*questions);
    if (questions && error.empty()) pack.questions = std::move(*questions);
    else {
      ADV::Log(ADVLogType::MgrDownload, "PackSystem questions of {0} unreadable: {1}", pack.packId, error);
      // The line above is gone in a release build; the player is left with an empty pack.
      ADVFramework::Logger::Error(platform::ErrorCategory::Content, "questions of pack {0} cannot be read: {1}",
                                  pack.packId, error);
    }
  }
  // A pack filled while the player is on another one is saved too: the game saves the current one.
  const Pack* current = currentPack();
  {
    SaveTransaction together(ADV::Save());
    if (!current || current->packId != pack.packId) ADV::Save().SetData(GetSerializedPackName(pack.packId), pack);
    game->Save();
  }
  GameStates& states = game->States();
  if (GetPurchasedPackCount() == 1) {
    // The player's first pack: its popup closes and the home screen's tutorial points at the
    // pack in the own-pack panel. Only the pack popup is closed: a popup that came up above it
    // stays, and the pack popup below moves on to play (ChangeState keeps it on the stack).
    if (IsPackPopUpMode(states.GetCurrentPopUpState())) states.PopStatePopUp();
    else if (shouldShowPopUp) states.ChangeState(GameState::PopUpPlay);
    GameEvents::OnNextTutorial(TutorialState::PurchaseOnePack);
  } else if (shouldShowPopUp) {
    states.ChangeState(GameState::PopUpPlay);
  }
}

// unlockedStickerCount is the index of the next sticker: with three ids and a count of 2 it awards
// stickerIds[2] and moves to 3, and a further call awards none. The event gets the index from
// before the step. The game is saved on each path, and the caller receives a copy of the sticker.
std::optional<Sticker> PackSystem::UnlockSticker() {
  Pack* pack = currentPack();
  if (!pack) {
    game->Save();
    return std::nullopt;
  }
  std::optional<Sticker> awarded;
  const PackHeaderData* header = GetPackHeader(pack->packId);
  const int k = pack->unlockedStickerCount;
  if (header && k >= 0 && k < static_cast<int>(header->stickerIds.size())) {
    const int stickerId = header->stickerIds[k];
    Sticker& sticker = game->Stickers().GetStickerRef(stickerId);
    SetStickerUnlocked(sticker);
    if (const StickerHeaderData* sh = game->Stickers().GetStickerHeader(stickerId))
      game->Tracking().TrackEvent("Sticker.unlocked",
                                  {{"stickerId", std::to_string(stickerId)}, {"packId", std::to_string(sh->packId)}});
    ++pack->unlockedStickerCount;
    GameEvents::OnUnlockSticker(k);
    awarded = sticker;
  }
  game->Save();
  return awarded;
}

void PackSystem::SetStickerUnlocked(Sticker& sticker) {
  sticker.isUnlocked = true;
  sticker.isNew = true;
  sticker.timeUnlocked = game->Clock().GetRealDateText();
}

// -1 means the records are not built yet, as opposed to 0 for none owned. InitQuestions takes a
// count of 1 as the sign of a first pack.
int PackSystem::GetPurchasedPackCount() const {
  if (!hasPackArray) return -1;
  return static_cast<int>(std::count_if(packs.begin(), packs.end(), [](const Pack& p) { return p.isPurchased; }));
}

int PackSystem::GetFinishedPackCount() const {
  if (!hasPackArray) return -1;
  return static_cast<int>(
      std::count_if(packs.begin(), packs.end(), [](const Pack& p) { return p.isPurchased && p.isFinished; }));
}

// Counts from the level, not from the answered marks: level 7 means 6 right answers. A finished
// pack stays on its last level, so one of 20 questions gives 19 + 1. The inner max keeps a level
// of 0 from taking one off the total.
int PackSystem::GetTotalSuccessAnswer() const {
  int total = 0;
  for (const Pack& p : packs) {
    if (!p.isPurchased) continue;
    total += std::max(0, p.currentLevel - 1) + (p.isFinished ? 1 : 0);
  }
  return std::max(0, total);
}

// Packs the player does not own are looked at too; an empty list gives false.
bool PackSystem::AnyUnfinishedPack() const {
  return std::any_of(packs.begin(), packs.end(), [](const Pack& p) { return !p.isFinished; });
}

// Searches in catalogue order from the pack after packId and wraps round: with four packs and
// packId at index 2, it tries 3, 0, 1, then 2, which is the pack itself and is passed over. An
// unknown id starts from the first. Unowned packs can be returned; 0 means none is left.
int64_t PackSystem::NextPackToPlay(int64_t packId) const {
  const size_t count = std::min(packs.size(), packHeaders.data.size());
  size_t from = 0;
  for (size_t i = 0; i < count; ++i)
    if (packs[i].packId == packId) from = i + 1;
  for (size_t k = 0; k < count; ++k) {
    const Pack& pack = packs[(from + k) % count];
    if (pack.packId != packId && !pack.isFinished && !IsPackIgnored(pack.packId)) return pack.packId;
  }
  return 0;
}
