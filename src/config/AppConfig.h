#pragma once
// The app's fixed configuration: which ad units, analytics keys, store links and catalogue
// address this build talks to. Keys, ids and addresses are settings supplied with the build
// (the JSON file named by PELLUMO_SETTINGS_FILE, embedded at configure time), never literals
// here; development builds embed config/settings.dev.json.
//
// A settings file ships inside the app, where anyone can read it: it holds no secret that guards
// a server (the cloud save is reached with the player's own session from the game's API, whose
// "x-api-key" only names the build). Some values are still kept out of logs (the attribution
// service's key, the engagement service's API keys): nothing here logs a setting's value, only
// its name.
#include <memory>
#include <string>
#include <string_view>

#include "framework/json/Fields.h"
#include "platform/AppInfo.h"
#include "platform/Screen.h"

namespace ADVFramework::Config {

// What a settings file holds, by key.
struct AppSettings {
  std::string emailRecepient;
  // The game's API server (sign-in, server time, the cloud save) and this build's name there,
  // sent as "x-api-key": an identifier of the app build the server lists, not a secret.
  std::string apiURL;
  std::string apiBuildKey;
  std::string appsflyerKey;
  std::string playfabTitleIDProduction;
  std::string playfabTitleIDDevelopment;
  std::string productionMopubBanner_Tablet;
  std::string productionMopubBanner_Phone;
  std::string productionMopubInterstitial_Tablet;
  std::string productionMopubInterstitial_Phone;
  std::string productionMopubRewardedVideo_Tablet;
  std::string productionMopubRewardedVideo_Phone;
  std::string developmentMopubBanner_Tablet;
  std::string developmentMopubBanner_Phone;
  std::string developmentMopubInterstitial_Tablet;
  std::string developmentMopubInterstitial_Phone;
  std::string developmentMopubRewardedVideo_Tablet;
  std::string developmentMopubRewardedVideo_Phone;
  int productionSwrveID_Android = 0;
  std::string productionSwrveAPIKey_Android;
  int developmentSwrveID_Android = 0;
  std::string developmentSwrveAPIKey_Android;
  std::string ironSourceID;
  std::string GCMSenderID;
  std::string packHeaderURLProduction_Android;
  std::string packHeaderURLDevelopment_Android;
  // For GeneralConfig's links: the game's web site, the pack share and like pages, and the
  // maker's host that receives tracking calls.
  std::string generalShareSite;
  std::string packShareLink;
  std::string fbLikeLink;
  std::string trackHost;
  // The time service, answering Unix seconds as text.
  std::string timeURL;
  // The public key (64 hex digits) that checks the catalogue's signature; its secret half signs
  // with the content builder and is never in the game.
  std::string catalogueKey;

  ADV_FIELDS(AppSettings, emailRecepient, apiURL, apiBuildKey, appsflyerKey, playfabTitleIDProduction,
             playfabTitleIDDevelopment, productionMopubBanner_Tablet, productionMopubBanner_Phone,
             productionMopubInterstitial_Tablet, productionMopubInterstitial_Phone, productionMopubRewardedVideo_Tablet,
             productionMopubRewardedVideo_Phone, developmentMopubBanner_Tablet, developmentMopubBanner_Phone,
             developmentMopubInterstitial_Tablet, developmentMopubInterstitial_Phone,
             developmentMopubRewardedVideo_Tablet, developmentMopubRewardedVideo_Phone, productionSwrveID_Android,
             productionSwrveAPIKey_Android, developmentSwrveID_Android, developmentSwrveAPIKey_Android, ironSourceID,
             GCMSenderID, packHeaderURLProduction_Android, packHeaderURLDevelopment_Android, generalShareSite,
             packShareLink, fbLikeLink, trackHost, timeURL, catalogueKey)
};

// Reads settings from `text` (`origin` names it in reports). A setting that is missing, or
// not of its service's form, is reported through Logger::Error by name and kept as read (empty
// or 0 when missing); a text that is not JSON leaves every setting empty. Never throws.
AppSettings ReadSettings(std::string_view text, std::string_view origin);

// The settings embedded in this build, read (and checked) once, on first use.
const AppSettings& BuiltInSettings();

struct AppConfigData {
  // The setting fields from the embedded settings, or from `settings`; Init picks the active ones.
  AppConfigData();
  explicit AppConfigData(const AppSettings& settings);

  std::string emailRecepient;
  std::string notificationTitle = "Pellumo 2";
  std::string apiURL;
  std::string apiBuildKey;
  std::string appsflyerKey;
  std::string playfabTitleIDProduction;
  std::string playfabTitleIDDevelopment;
  std::string appID = "com.kestrova.vexo";

  std::string productionMopubBanner_Tablet;
  std::string productionMopubBanner_Phone;
  std::string productionMopubInterstitial_Tablet;
  std::string productionMopubInterstitial_Phone;
  std::string productionMopubRewardedVideo_Tablet;
  std::string productionMopubRewardedVideo_Phone;

  // Kept for test devices of the ad network; Init never selects them.
  std::string developmentMopubBanner_Tablet;
  std::string developmentMopubBanner_Phone;
  std::string developmentMopubInterstitial_Tablet;
  std::string developmentMopubInterstitial_Phone;
  std::string developmentMopubRewardedVideo_Tablet;
  std::string developmentMopubRewardedVideo_Phone;

  int productionSwrveID_Android = 0;
  std::string productionSwrveAPIKey_Android;
  int developmentSwrveID_Android = 0;
  std::string developmentSwrveAPIKey_Android;
  std::string ironSourceID;
  std::string swrveAppStoreType_Android = "google";
  std::string GCMSenderID;
  std::string GCMPushTitle = "Pellumo 2";
  int notificationBackgroundColor = 15162438;
  std::string packHeaderURLProduction_Android;
  std::string packHeaderURLDevelopment_Android;

  // The active values, chosen by Init.
  bool isTablet = false;
  std::string mopubBannerTablet;
  std::string mopubBannerPhone;
  std::string mopubInterstitialTablet;
  std::string mopubInterstitialPhone;
  std::string mopubRewardedVideoTablet;
  std::string mopubRewardedVideoPhone;
  int swrveID = 0;
  std::string swrveAPIKey;
  std::string swrveAppStoreType;
  std::string storeURL;
  std::string rateAppURL;
  std::string playfabTitleID;
  std::string packHeaderURL;

  // Picks the production values, the store links for the app's package and the tablet flag.
  // `deviceModel` is the device's model name, consulted on iOS only.
  void Init(const platform::IAppInfo& app, const platform::IScreen* screen, std::string_view deviceModel = {});
};

class AppConfig {
 public:
  // Created on first use; main thread only.
  static AppConfig& Instance();
  // Drops the instance, so that the next Instance() starts from nothing (tests, a clean start).
  static void ResetInstance();

  void Init(const platform::IAppInfo& app, const platform::IScreen* screen, std::string_view deviceModel = {});
  // The app's --content-url option points the catalogue elsewhere after Init.
  void SetPackHeaderURL(std::string url);

  bool isTrackingEnabled = false;
  bool isAppsFlyerDebug = false;
  bool isQADevice = false;

  const std::string& GetMoPubBannerID() const;
  const std::string& GetMoPubInterstitialID() const;
  const std::string& GetMoPubRewardedVideoID() const;
  const std::string& GetIronSourceID() const { return appConfigData.ironSourceID; }
  bool IsTablet() const { return appConfigData.isTablet; }
  const std::string& GetAppsflyerDevKey() const { return appConfigData.appsflyerKey; }
  const std::string& GetAppsFlyerAppId() const { return appConfigData.appID; }
  int GetSwrveGameId() const { return appConfigData.swrveID; }
  const std::string& GetSwrveAPIKey() const { return appConfigData.swrveAPIKey; }
  const std::string& GetSwrveStoreType() const { return appConfigData.swrveAppStoreType; }
  const std::string& GetGCMSenderID() const { return appConfigData.GCMSenderID; }
  const std::string& GetGCMPushTitle() const { return appConfigData.GCMPushTitle; }
  const std::string& GetStoreURL() const { return appConfigData.storeURL; }
  const std::string& GetRateAppURL() const { return appConfigData.rateAppURL; }
  const std::string& GetEmailRecipient() const { return appConfigData.emailRecepient; }
  const std::string& GetNotificationTitle() const { return appConfigData.notificationTitle; }
  int GetNotificationBackgroundColor() const { return appConfigData.notificationBackgroundColor; }
  const std::string& GetApiURL() const { return appConfigData.apiURL; }
  const std::string& GetApiBuildKey() const { return appConfigData.apiBuildKey; }
  const std::string& GetPlayfabTitleID() const { return appConfigData.playfabTitleID; }
  const std::string& GetPackHeaderURL() const { return appConfigData.packHeaderURL; }
  // The time service's address (a build setting).
  const std::string& GetTimeURL() const { return BuiltInSettings().timeURL; }
  const std::string& GetCatalogueKey() const { return BuiltInSettings().catalogueKey; }

  const AppConfigData& Data() const { return appConfigData; }

 private:
  AppConfigData appConfigData;
  static inline std::unique_ptr<AppConfig> instance_;
};

}  // namespace ADVFramework::Config
