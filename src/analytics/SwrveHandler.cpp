/*
 * Connects the engagement service to the game: settings go out at start, and resource sets and
 * message links come back through two listeners. An accepted resource set goes from string
 * attributes to JSON text to typed records, which replace those in the live GameConfig and are
 * then saved. LoadCachedResources brings back the saved copy and goes through the same banner
 * step, so whichever source comes first settles the banner. Init has to run before either path,
 * because both reach the game through main.
 */
#include "analytics/SwrveHandler.h"

#include "ads/BannerControl.h"
#include "config/AppConfig.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/SystemHost.h"
#include "framework/json/Record.h"
#include "framework/json/Writer.h"
#include "notifications/DeepLinks.h"

namespace {

// One remote resource read into a fresh record: keys the resource lacks stay at 0, false or
// empty, not at the built-in defaults.
template <class R>
R ReadResource(SwrveHandler& handler, const platform::RemoteResources& resources, const std::string& name) {
  const auto* attributes = handler.GetResourceFrom(resources, name);
  const std::string text = SwrveHandler::CreateJsonFromDictionary(attributes);
  R record{};
  if (!text.empty()) ADVFramework::Json::FromJsonOverwrite(text, record);
  return record;
}

}  // namespace

// Clears the hand-off state before looking for the service, so that even without one main is set
// and LoadCachedResources can work.
void SwrveHandler::Init(SystemHost& inMain) {
  main = &inMain;
  onlineConfigInitialized = false;
  onlineConfigRetrieved = false;
  cachedGameConfig.reset();
  sdk = ADVFramework::AppManager::Platform().engagement;
  if (!sdk) return;
  const auto& config = ADVFramework::Config::AppConfig::Instance();
  platform::EngagementSettings settings;
  settings.appId = config.GetSwrveGameId();
  settings.apiKey = config.GetSwrveAPIKey();
  settings.appStoreType = config.GetSwrveStoreType();
  settings.pushSenderId = config.GetGCMSenderID();
  settings.pushTitle = config.GetGCMPushTitle();
  settings.notificationColorRgb = config.GetNotificationBackgroundColor();
  // Updates are offered until one has been applied; later ones of the same run change nothing.
  sdk->SetResourcesListener([this](const platform::RemoteResources& resources) {
    // A refused set, for example one that came while offline, leaves the flag false, so the next
    // update is tried again.
    if (!onlineConfigRetrieved) onlineConfigRetrieved = OnResourceRetrieved(&resources);
  });
  // An in-app message's button hands the game its link.
  sdk->SetMessageActionListener([this](const std::string& action) {
    if (main->Notifications()) main->Notifications()->ParseDeepLinkData(action, false);
  });
  // Started last, so that nothing the service delivers while starting can arrive before the
  // listeners are in place.
  sdk->Start(settings);
}

// The prompt is counted even when there is no service to send the event to.
void SwrveHandler::ShowPushNotifPermission() {
  ++pushPermissionPrompts;
  if (sdk) sdk->SendEvent(pushPermissionEvent, {});
}

bool SwrveHandler::OnResourceRetrieved(const platform::RemoteResources* resources) {
  if (!resources || !main->InternetAvailable()) return false;
  GameConfig& config = *main->Settings();
  // Each record is replaced whole: if the set lacks "RewardConfig", rewardConfig is emptied too
  // and does not keep its cached values.
  config.adsConfig = ReadResource<AdsConfig>(*this, *resources, "AdsConfig");
  config.boosterConfig = ReadResource<BoosterConfig>(*this, *resources, "BoosterConfig");
  config.rewardConfig = ReadResource<RewardConfig>(*this, *resources, "RewardConfig");
  config.generalConfig = ReadResource<GeneralConfig>(*this, *resources, "GeneralConfig");
  // Has to follow the assignments above, since it reads the new adsConfig.
  InitOnlineConfigs();
  ADV::Save().SetData(cachedGameConfigKey, config);
  return true;
}

// The pointer leads into the caller's set, so it must not be kept beyond the life of that set.
const std::map<std::string, std::string>* SwrveHandler::GetResourceFrom(const platform::RemoteResources& resources,
                                                                        const std::string& resourceName) {
  ADV::Log(ADVLogType::GameSwrve, "{0}", resourceName);
  auto it = resources.find(resourceName);
  return it == resources.end() ? nullptr : &it->second;
}

// Values stay strings whatever they look like: coins = 5 and on = true give
// {"coins":"5","on":"true"}, in key order.
std::string SwrveHandler::CreateJsonFromDictionary(const std::map<std::string, std::string>* map) {
  if (!map || map->empty()) return "";
  // Keys and values are escaped the standard way, so a quote or backslash in a remote value
  // cannot make the configuration unreadable; ordinary values give the same text as unescaped.
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : *map) {
    if (!first) out += ',';
    first = false;
    ADVFramework::Json::Writer::AppendString(out, key);
    out += ':';
    ADVFramework::Json::Writer::AppendString(out, value);
  }
  out += '}';
  return out;
}

void SwrveHandler::LoadCachedResources() {
  cachedGameConfig = ADV::Save().GetData<GameConfig>(cachedGameConfigKey);
  if (!cachedGameConfig) return;
  main->Settings()->InitFromCachedData(*cachedGameConfig);
  InitOnlineConfigs();
}

// Acts once per Init. If the cached copy turned the banner on, a remote set that turns it off
// changes the stored configuration but not the banner in this run.
void SwrveHandler::InitOnlineConfigs() {
  if (onlineConfigInitialized) return;
  BannerControl& ads = *main->Ads();
  if (main->Settings()->adsConfig.footerBannerAdsEnabled) {
    ADV::Log(ADVLogType::GameSwrve, "GameConfig footerBannerAdsEnabled true");
    ads.SetBannerVisibility(true);
  } else {
    ADV::Log(ADVLogType::GameSwrve, "GameConfig footerBannerAdsEnabled false");
    ads.SetBannerVisibility(false);
  }
  onlineConfigInitialized = true;
}
