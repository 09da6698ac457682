// The root object's side of the download manager's interface: what arrived, applied to the
// game's managers.
#include "core/Main.h"

#include "packs/PackSystem.h"

bool Main::IsAppUpdated() const { return userData.updateUser; }

void Main::AcknowledgeAppUpdate() {
  userData.updateUser = false;
  SaveUserData();
}

void Main::InstallLocalCatalogue(const BootupData& doc, bool firstTimePlaying) {
  SetContentVersion(doc.version);
  packSystem.InitWithLocalData(doc.packHeaders, firstTimePlaying);
  stickerSystem.InitLocal(doc.stickerHeaders);
  promosSystem.InitLocal(doc.promos);
  dailyMissionSystem.SetMissions(doc.dailyMissions);
}

void Main::InstallCatalogue(const BootupData& doc) {
  SetContentVersion(doc.version);
  packSystem.InitWithData(doc.packHeaders, false);
  dailyMissionSystem.SetMissions(doc.dailyMissions);
}

void Main::OnIconsLoaded(const BootupData& doc) { stickerSystem.ReInit(doc.stickerHeaders); }

void Main::OnPromosLoaded(const BootupData& doc) { promosSystem.ReInit(doc.promos); }

bool Main::LoadBundle(const std::string& bundleName, const std::string& path) {
  return assetManager.LoadBundleFile(bundleName, path);
}

// The records follow the catalogue one to one.
bool Main::HasPack(int64_t packId) const { return packSystem.GetPackHeader(packId) != nullptr; }

void Main::OnPackBundleLoaded(int64_t packId) {
  // Looked up now: the pack records may have been replaced while the bundle loaded.
  Pack* pack = packSystem.GetPack(packId);
  if (!pack) return;
  const Pack* current = packSystem.currentPack();
  // The popup moves on only for the pack the player is looking at.
  packSystem.InitQuestions(*pack, current && current->packId == packId);
}

void Main::SetOnlineTime(int64_t unixSeconds) { timeManager.SetTime(unixSeconds); }

void Main::ShowDownloadRetry() { gameStateManager.PushStatePopUp(GameState::PopUpRetry); }
