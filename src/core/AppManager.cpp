/*
 * Builds the framework services from the installed platform and takes them down again. Init sets
 * up the configuration first, creates the services, starts them, and hands raw pointers to ADV for
 * the ones the game reaches there, while the unique_ptr members keep ownership. Destroy also
 * empties the platform slot, so a platform has to be installed again before the next Init.
 */
#include "core/AppManager.h"

#include "ads/AdsManager.h"
#include "config/AppConfig.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "notifications/NotificationManager.h"

namespace ADVFramework {

void AppManager::InstallPlatform(const GamePlatform& platform) { GamePlatform::Install(platform); }

const GamePlatform& AppManager::Platform() { return GamePlatform::Installed(); }

AppManager& AppManager::Instance() {
  if (!instance_) instance_ = std::make_unique<AppManager>();
  return *instance_;
}

void AppManager::Destroy() {
  // The ads manager lets go of the ad services while they are still there.
  Advertising::AdsManager::ResetInstance();
  Notification::NotificationManager::ResetInstance();
  // The access points hold raw pointers into the instance, so they are cleared before the reset
  // frees what they point to.
  ADV::InstallSave(nullptr);
  ADV::InstallServices({});
  instance_.reset();
  GamePlatform::Install({});  // the platform's objects die with their owner
  Config::AppConfig::ResetInstance();
}

void AppManager::Init() {
  // A repeated call returns here, so a platform installed later does not rebuild services that
  // already exist.
  if (initialized) return;
  const GamePlatform& platform = GamePlatform::Installed();
  // A programming error of the host, not a player's problem: say what is missing.
  ADV_CHECK(platform.store && platform.app && platform.folders,
            "AppManager::Init: install a platform with a store, app info and folders first");
  Config::AppConfig::Instance().Init(*platform.app, platform.screen);
  if (!platform.contentUrl.empty()) Config::AppConfig::Instance().SetPackHeaderURL(platform.contentUrl);

  saveManager = std::make_unique<Utilities::SaveDataManager>(*platform.store);
  audioManager = std::make_unique<Audio::AudioManager>();
  copyManager = std::make_unique<Copy::CopyManager>();
  videoManager = std::make_unique<VideoManager>();
  prefabManager = std::make_unique<PrefabManager>();
  inputManager = std::make_unique<InputManager>();
  assetBundleManager = std::make_unique<AssetBundleManager>();
  imageBank = std::make_unique<ImageBank>();

  saveManager->Init();
  // Installed before the remaining services start, so ADV::Save() already works inside their Init;
  // the other access points stay null until InstallServices below.
  ADV::InstallSave(saveManager.get());
  audioManager->Init(platform.audio);
  prefabManager->Init(platform.assetsDir);
  copyManager->Init(platform.folders->PersistentDataPath(), platform.assetsDir);
  videoManager->Init(platform.video, platform.audio);
  inputManager->Init(platform.input);
  assetBundleManager->Init(platform.folders->PersistentDataPath() + "/" + std::string(GameParameter::CONTENT_FOLDER));
  ADV::InstallServices(
      {copyManager.get(), audioManager.get(), inputManager.get(), prefabManager.get(), imageBank.get()});
  // Set last, so Initialized() turns true only after the access points are in place.
  initialized = true;
}

}  // namespace ADVFramework
