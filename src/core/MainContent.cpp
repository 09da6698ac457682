// The root object's side of the download manager's interface: what arrived, applied to the
// game's managers.
#include "core/Main.h"

#include "content/DownloadManager.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "home/PopUpPackView.h"
#include "packs/PackSystem.h"
#include "popups/PopUpRetryView.h"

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

void Main::SetOnlineTime(int64_t unixSeconds) {
  // The content server's time is the fallback: the API's, once it answered, stands.
  if (gameSupport && gameSupport->onlineHandler->HasFreshTime()) return;
  timeManager.SetTime(unixSeconds);
  // The date it gives may be a later day than the one the videos were counted in. Before the
  // game is up the start of the home screen checks.
  if (gameReady) CheckRewardedVideoDay();
}

void Main::ShowDownloadFailed(int64_t packId, DownloadFailure why) {
  // The player waiting on this pack's download sees its panel turn into the failed one.
  const Pack* current = packSystem.currentPack();
  PopUpPackView* packPopup = uiManager ? uiManager->Get<PopUpPackView>() : nullptr;
  if (packPopup && current && current->packId == packId &&
      gameStateManager.GetCurrentPopUpState() == GameState::PopUpDownloadProgress) {
    packPopup->ShowFailure(packId, why);
    return;
  }
  if (PopUpRetryView* retry = uiManager ? uiManager->Get<PopUpRetryView>() : nullptr) {
    retry->ShowFailure(why);
    retry->onRetry = [this, packId] {
      const PackHeaderData* header = packSystem.GetPackHeader(packId);
      if (header && downloadManager) downloadManager->Download(header->bundle, RequestType::Asset, false, packId);
    };
  }
  gameStateManager.PushStatePopUp(GameState::PopUpRetry);
}
