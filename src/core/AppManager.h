#pragma once
// The framework's root: one process-wide object that owns the framework services (save
// store, audio, copy texts, video, view templates, input, asset bundles), reached through the
// ADV access points. The platform it builds them from is installed first; Destroy tears it
// all down so the next run (or test) starts from a clean process state.
#include <memory>

#include "config/CopyManager.h"
#include "content/AssetBundleManager.h"
#include "core/GamePlatform.h"
#include "data/SaveDataManager.h"
#include "framework/audio/AudioManager.h"
#include "framework/input/InputManager.h"
#include "framework/render/ImageBank.h"
#include "framework/templates/PrefabManager.h"
#include "framework/video/VideoManager.h"

namespace ADVFramework {

class AppManager {
 public:
  std::unique_ptr<Utilities::SaveDataManager> saveManager;
  std::unique_ptr<Audio::AudioManager> audioManager;
  std::unique_ptr<Copy::CopyManager> copyManager;
  std::unique_ptr<VideoManager> videoManager;
  std::unique_ptr<PrefabManager> prefabManager;
  std::unique_ptr<InputManager> inputManager;
  std::unique_ptr<AssetBundleManager> assetBundleManager;
  std::unique_ptr<ImageBank> imageBank;

  // The platform the services are made from (GamePlatform::Installed); must be installed
  // before Init.
  static void InstallPlatform(const GamePlatform& platform);
  static const GamePlatform& Platform();
  static bool HasInstance() { return instance_ != nullptr; }
  // Created on first access.
  static AppManager& Instance();
  // Uninstalls every access point and drops the object.
  static void Destroy();

  // The configuration first, then the services created and started in their orders. Runs once.
  void Init();
  bool Initialized() const { return initialized; }

 private:
  static inline std::unique_ptr<AppManager> instance_;
  bool initialized = false;
};

}  // namespace ADVFramework
