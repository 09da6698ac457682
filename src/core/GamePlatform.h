#pragma once
// What the game runs on: the platform services the app (or a test) hands to the framework
// root before the first scene starts. Pointers are borrowed; the owner outlives the game.
#include <string>

#include "platform/AdMediationSdk.h"
#include "platform/AppInfo.h"
#include "platform/Audio.h"
#include "platform/BundleLoader.h"
#include "platform/EngagementSdk.h"
#include "platform/Folders.h"
#include "platform/FrameClock.h"
#include "platform/InputEvents.h"
#include "platform/NativePlugin.h"
#include "platform/OfferwallSdk.h"
#include "platform/PreferenceStore.h"
#include "platform/Screen.h"
#include "platform/SocialSdk.h"
#include "platform/Video.h"
#include "platform/WallClock.h"
#include "platform/WebRequests.h"

struct GamePlatform {
  platform::IFrameClock* clock = nullptr;
  platform::IWallClock* wallClock = nullptr;
  platform::IScreen* screen = nullptr;  // may be null: no capture
  platform::IInputEvents* input = nullptr;
  platform::IAppInfo* app = nullptr;
  platform::IFolders* folders = nullptr;
  platform::IPreferenceStore* store = nullptr;
  platform::INativePlugin* native = nullptr;
  platform::IEngagementSdk* engagement = nullptr;    // may be null: no engagement service
  platform::IAdMediationSdk* adMediation = nullptr;  // may be null: no banner, interstitial or video
  platform::IOfferwallSdk* offerwall = nullptr;      // may be null: no offerwall
  platform::ISocialSdk* social = nullptr;            // may be null: no social network
  platform::IAudio* audio = nullptr;
  platform::IVideoDecoder* video = nullptr;    // may be null: no clip plays
  platform::IWebRequests* web = nullptr;       // may be null: every request fails
  platform::IBundleLoader* bundles = nullptr;  // may be null: no bundle loads
  std::string assetsDir;                       // view templates, copy texts, fonts
  std::string contentUrl;                      // replaces the catalogue address of the settings when not empty
  std::string timeUrl;                         // replaces the time service's address of the settings when not empty
  std::string apiUrl;                          // replaces the API server's address of the settings when not empty
  std::string analyticsLogPath;                // tracked events, one JSON object a line; empty: not written

  // The platform of this process: empty until the framework root installs one
  // (AppManager::InstallPlatform), and again once the root is destroyed. The process-wide
  // services below the root (the ad and notification managers, the native bridge) take their
  // kits from here, so they need not know the root.
  static const GamePlatform& Installed();
  static void Install(const GamePlatform& platform);
};
