#pragma once
// What the download manager needs of the game, and nothing more: the root object implements
// it. The download manager tells the game what arrived; the game decides what that changes.
#include <cstdint>
#include <string>

#include "content/BootupData.h"
#include "content/DownloadFailure.h"
#include "core/GameState.h"

class ContentHost {
 public:
  virtual ~ContentHost() = default;

  // The app's version changed since the player record was last saved: the shipped content is
  // seeded again.
  virtual bool IsAppUpdated() const = 0;
  // The update has been taken care of (and the player record saved).
  virtual void AcknowledgeAppUpdate() = 0;

  // The catalogue read from disk at start: packs, stickers and promotions from it.
  virtual void InstallLocalCatalogue(const BootupData& doc, bool firstTimePlaying) = 0;
  // A downloaded catalogue: its version and its packs.
  virtual void InstallCatalogue(const BootupData& doc) = 0;
  // The icons / promotions bundle was (re)loaded: what shows its pictures starts again.
  virtual void OnIconsLoaded(const BootupData& doc) = 0;
  virtual void OnPromosLoaded(const BootupData& doc) = 0;

  // Loads the file at `path` as the bundle `bundleName`; false when it is not a readable bundle.
  virtual bool LoadBundle(const std::string& bundleName, const std::string& path) = 0;
  // Whether the player has a record of this pack (the catalogue lists it).
  virtual bool HasPack(int64_t packId) const = 0;
  // The bundle of this pack is loaded: its questions are installed and saved.
  virtual void OnPackBundleLoaded(int64_t packId) = 0;

  virtual void SetOnlineTime(int64_t unixSeconds) = 0;
  virtual GameState CurrentGameState() const = 0;
  // A pack's download failed for good (packId -1 when it had none), and why.
  virtual void ShowDownloadFailed(int64_t packId, DownloadFailure why) = 0;
};
