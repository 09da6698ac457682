#pragma once
// The engagement service on the game's side; here its configuration hand-off: the remote
// resources become the GameConfig's records, are cached for the next run, and the first
// values in force decide the banner.
#include <map>
#include <optional>
#include <string>

#include "config/GameConfig.h"
#include "platform/EngagementSdk.h"

class SystemHost;
class GameSupport;

class SwrveHandler {
 public:
  static constexpr const char* cachedGameConfigKey = "cachedGameConfig";
  static constexpr const char* pushPermissionEvent = "Swrve.push_permission_request";

  // Resets the hand-off and starts the engagement service.
  void Init(SystemHost& inMain);
  // Applies a resource set once; false (nothing changed) when there is none or the device is
  // offline.
  bool OnResourceRetrieved(const platform::RemoteResources* resources);
  // The attributes of one resource; none when the set lacks it.
  const std::map<std::string, std::string>* GetResourceFrom(const platform::RemoteResources& resources,
                                                            const std::string& resourceName);
  // A flat JSON object of string values; "" for an empty map.
  static std::string CreateJsonFromDictionary(const std::map<std::string, std::string>* map);
  void LoadCachedResources();
  void InitOnlineConfigs();
  bool IsOnlineConfigRetrieved() const { return onlineConfigRetrieved; }
  // Sends the event on which the engagement service brings up the platform's push-permission
  // prompt.
  void ShowPushNotifPermission();
  int PushPermissionPrompts() const { return pushPermissionPrompts; }

 private:
  SystemHost* main = nullptr;
  platform::IEngagementSdk* sdk = nullptr;
  bool onlineConfigInitialized = false;
  bool onlineConfigRetrieved = false;
  std::optional<GameConfig> cachedGameConfig;
  int pushPermissionPrompts = 0;
};
