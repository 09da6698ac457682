/*
 * Reads the built-in settings text, reports entries that are absent or have the wrong form, and
 * provides the ids and addresses the game uses. ReadSettings only logs such problems: a value of
 * the wrong form is still kept as read. BuiltInSettings parses once, AppConfigData copies the
 * values it needs, and its Init chooses the production set, the store links and tablet or phone.
 * AppConfig holds the shared instance, whose ad unit getters pick an id by the isTablet flag, so
 * its Init has to run before they are used.
 */
#include "config/AppConfig.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "config/EmbeddedText.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"

namespace ADVFramework::Config {

namespace {

// The form each service gives its keys and ids, so that a mistyped settings file is caught at
// start-up rather than as a silent rejection by the service later.
enum class Form { Email, Url, Digits, UpperAlnum, Alnum, UpperHex, Hex, LowerHex, Printable };

// The field must be spelled exactly as the setting's JSON name, because RuleFor finds the rule by
// it; a misspelt one would quietly switch the check off.
struct Rule {
  std::string_view field;
  Form form;
  size_t length;  // 0: any length
};

// A setting with no entry here is checked only for being present. The lengths are exact, not upper
// limits.
constexpr Rule kRules[] = {
    {"emailRecepient", Form::Email, 0},
    {"apiURL", Form::Url, 0},
    {"apiBuildKey", Form::Printable, 0},
    {"appsflyerKey", Form::Alnum, 22},
    {"playfabTitleIDProduction", Form::Hex, 4},
    {"playfabTitleIDDevelopment", Form::Hex, 4},
    {"productionMopubBanner_Tablet", Form::LowerHex, 32},
    {"productionMopubBanner_Phone", Form::LowerHex, 32},
    {"productionMopubInterstitial_Tablet", Form::LowerHex, 32},
    {"productionMopubInterstitial_Phone", Form::LowerHex, 32},
    {"productionMopubRewardedVideo_Tablet", Form::LowerHex, 32},
    {"productionMopubRewardedVideo_Phone", Form::LowerHex, 32},
    {"developmentMopubBanner_Tablet", Form::LowerHex, 32},
    {"developmentMopubBanner_Phone", Form::LowerHex, 32},
    {"developmentMopubInterstitial_Tablet", Form::LowerHex, 32},
    {"developmentMopubInterstitial_Phone", Form::LowerHex, 32},
    {"developmentMopubRewardedVideo_Tablet", Form::LowerHex, 32},
    {"developmentMopubRewardedVideo_Phone", Form::LowerHex, 32},
    {"productionSwrveID_Android", Form::Digits, 4},
    {"productionSwrveAPIKey_Android", Form::Alnum, 20},
    {"developmentSwrveID_Android", Form::Digits, 4},
    {"developmentSwrveAPIKey_Android", Form::Alnum, 20},
    {"ironSourceID", Form::LowerHex, 8},
    {"GCMSenderID", Form::Digits, 12},
    {"catalogueKey", Form::LowerHex, 64},
    {"packHeaderURLProduction_Android", Form::Url, 0},
    {"packHeaderURLDevelopment_Android", Form::Url, 0},
    {"generalShareSite", Form::Url, 0},
    {"packShareLink", Form::Url, 0},
    {"fbLikeLink", Form::Url, 0},
    {"trackHost", Form::Url, 0},
    {"timeURL", Form::Url, 0},
};

// Takes an unsigned char because the <cctype> functions are undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
bool CharFits(Form form, unsigned char c) {
  switch (form) {
    case Form::Digits:
      return std::isdigit(c);
    case Form::UpperAlnum:
      return std::isdigit(c) || std::isupper(c);
    case Form::Alnum:
      return std::isalnum(c);
    case Form::UpperHex:
      return std::isdigit(c) || (c >= 'A' && c <= 'F');
    case Form::Hex:
      return std::isxdigit(c);
    case Form::LowerHex:
      return std::isdigit(c) || (c >= 'a' && c <= 'f');
    // E-mail addresses, web addresses and printable text share this test: any visible character
    // passes, while spaces and control characters do not.
    default:
      return std::isgraph(c);
  }
}

bool Fits(const Rule& rule, std::string_view v) {
  // An empty value does not fit even where any length is allowed. With a length of 32, a value of
  // 31 characters is refused before its characters are looked at.
  if (v.empty() || (rule.length != 0 && v.size() != rule.length)) return false;
  if (!std::all_of(v.begin(), v.end(), [&](char c) { return CharFits(rule.form, static_cast<unsigned char>(c)); }))
    return false;
  if (rule.form == Form::Email) {
    size_t at = v.find('@');
    return at != 0 && at != std::string_view::npos && v.find('.', at) != std::string_view::npos;
  }
  if (rule.form == Form::Url) return v.starts_with("http://") || v.starts_with("https://");
  return true;
}

// What the reports say a setting should be; never the value it has.
std::string Describe(const Rule& rule) {
  // The e-mail and web address cases return at once with a complete phrase; the others leave a
  // plural noun to which the length can be prefixed.
  std::string what;
  switch (rule.form) {
    case Form::Email:
      return "an e-mail address";
    case Form::Url:
      return "an http:// or https:// address";
    case Form::Digits:
      what = "digits";
      break;
    case Form::UpperAlnum:
      what = "upper-case letters and digits";
      break;
    case Form::Alnum:
      what = "letters and digits";
      break;
    case Form::UpperHex:
      what = "upper-case hexadecimal digits";
      break;
    case Form::Hex:
      what = "hexadecimal digits";
      break;
    case Form::LowerHex:
      what = "lower-case hexadecimal digits";
      break;
    case Form::Printable:
      what = "characters without spaces";
      break;
  }
  // A LowerHex rule of length 32 reads "32 lower-case hexadecimal digits"; with length 0 the
  // number is left out.
  return rule.length == 0 ? what : std::to_string(rule.length) + " " + what;
}

// Settings older builds carried that were secrets of servers (the cloud store's key pair, the web
// API's key): a file that still names them is reported, and they are never read.
constexpr std::string_view kRetiredSecrets[] = {"awsAccessKey", "awsSecretKey", "kestrovaAPIKey"};

// Null means the setting has no rule. Otherwise the pointer leads into the constant table and
// stays valid for the whole run.
const Rule* RuleFor(std::string_view field) {
  for (const Rule& r : kRules)
    if (r.field == field) return &r;
  return nullptr;
}

}  // namespace

// The caller gets no error result, only the log entries, and must be ready for settings that are
// empty or of the wrong form.
AppSettings ReadSettings(std::string_view text, std::string_view origin) {
  AppSettings out;
  Json::Document doc;
  std::string error;
  if (!doc.ParseObject(text, &error)) {
    Logger::Error(platform::ErrorCategory::Config, "settings {0} cannot be read ({1}); every setting is empty", origin,
                  error);
    return out;
  }
  // Values are copied before the checks below, which read them back from out.
  Json::ReadFrom(doc.Root(), out);
  for (std::string_view retired : kRetiredSecrets)
    if (!doc.Root()[retired].IsNull())
      Logger::Error(platform::ErrorCategory::Config,
                    "settings {0}: {1} is a server's secret and has no place in the app; it is ignored", origin,
                    retired);
  // JsonFields() gives a tuple of field descriptions, each with a name and a member pointer.
  // std::apply unpacks it, and the fold over the comma operator runs the inner lambda once per
  // field in tuple order. A field added to that list is therefore checked for presence with no
  // change here.
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (doc.Root()[f.name].IsNull()) {
                Logger::Error(platform::ErrorCategory::Config, "settings {0}: {1} is missing", origin, f.name);
                // Leaves only this field's lambda; the fold goes on with the next field. It also
                // avoids a second report about the form of the same setting.
                return;
              }
              const Rule* rule = RuleFor(f.name);
              if (!rule) return;
              const auto& value = out.*(f.member);
              bool fits;
              // The branch is chosen at compile time because Fits takes text. An int is checked
              // through its decimal form: 1234 fits a rule of four digits, while 987 becomes "987"
              // and is too short.
              if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>)
                fits = value >= 0 && Fits(*rule, std::to_string(value));
              else fits = Fits(*rule, value);
              if (!fits)
                Logger::Error(platform::ErrorCategory::Config, "settings {0}: {1} should be {2}", origin, f.name,
                              Describe(*rule));
            }(),
            ...);
      },
      AppSettings::JsonFields());
  return out;
}

// The static is built on the first call, so the text is parsed and its problems are logged once
// per process, however often AppConfigData is created. The reference stays valid until the program
// ends.
const AppSettings& BuiltInSettings() {
  static const AppSettings settings = ReadSettings(embedded::settingsText, embedded::settingsTextOrigin);
  return settings;
}

AppConfigData::AppConfigData() : AppConfigData(BuiltInSettings()) {}

// Each member is initialised from s alone, so the order of declaration does not matter. A new
// setting needs its own line here to reach AppConfigData; catalogueKey and timeURL, for example,
// are not copied.
AppConfigData::AppConfigData(const AppSettings& s)
    : emailRecepient(s.emailRecepient),
      apiURL(s.apiURL),
      apiBuildKey(s.apiBuildKey),
      appsflyerKey(s.appsflyerKey),
      playfabTitleIDProduction(s.playfabTitleIDProduction),
      playfabTitleIDDevelopment(s.playfabTitleIDDevelopment),
      productionMopubBanner_Tablet(s.productionMopubBanner_Tablet),
      productionMopubBanner_Phone(s.productionMopubBanner_Phone),
      productionMopubInterstitial_Tablet(s.productionMopubInterstitial_Tablet),
      productionMopubInterstitial_Phone(s.productionMopubInterstitial_Phone),
      productionMopubRewardedVideo_Tablet(s.productionMopubRewardedVideo_Tablet),
      productionMopubRewardedVideo_Phone(s.productionMopubRewardedVideo_Phone),
      developmentMopubBanner_Tablet(s.developmentMopubBanner_Tablet),
      developmentMopubBanner_Phone(s.developmentMopubBanner_Phone),
      developmentMopubInterstitial_Tablet(s.developmentMopubInterstitial_Tablet),
      developmentMopubInterstitial_Phone(s.developmentMopubInterstitial_Phone),
      developmentMopubRewardedVideo_Tablet(s.developmentMopubRewardedVideo_Tablet),
      developmentMopubRewardedVideo_Phone(s.developmentMopubRewardedVideo_Phone),
      productionSwrveID_Android(s.productionSwrveID_Android),
      productionSwrveAPIKey_Android(s.productionSwrveAPIKey_Android),
      developmentSwrveID_Android(s.developmentSwrveID_Android),
      developmentSwrveAPIKey_Android(s.developmentSwrveAPIKey_Android),
      ironSourceID(s.ironSourceID),
      GCMSenderID(s.GCMSenderID),
      packHeaderURLProduction_Android(s.packHeaderURLProduction_Android),
      packHeaderURLDevelopment_Android(s.packHeaderURLDevelopment_Android) {}

void AppConfigData::Init(const platform::IAppInfo& app, const platform::IScreen* screen, std::string_view deviceModel) {
  // From here on the working fields are filled from the production values; the development ones
  // stay available but are not chosen here.
  mopubBannerTablet = productionMopubBanner_Tablet;
  mopubBannerPhone = productionMopubBanner_Phone;
  mopubInterstitialTablet = productionMopubInterstitial_Tablet;
  mopubInterstitialPhone = productionMopubInterstitial_Phone;
  mopubRewardedVideoTablet = productionMopubRewardedVideo_Tablet;
  mopubRewardedVideoPhone = productionMopubRewardedVideo_Phone;

  swrveID = productionSwrveID_Android;
  swrveAPIKey = productionSwrveAPIKey_Android;
  swrveAppStoreType = swrveAppStoreType_Android;
  packHeaderURL = packHeaderURLProduction_Android;
  playfabTitleID = playfabTitleIDProduction;

  storeURL = "market://details?id=" + app.PackageId();
  // Rating uses the same store page, so this has to follow the line that builds storeURL.
  rateAppURL = storeURL;

  // Cleared first so that a repeated Init does not keep an old answer; other platforms, and
  // Android without a usable density, count as phones.
  isTablet = false;
  // On Android, 1920 pixels at 160 dpi are 12 inches, a tablet; at 480 dpi they are 4 inches, a
  // phone. Exactly 6 inches is still a phone. The cast to double keeps the fraction, so 6.25
  // inches is not cut to 6.
  switch (app.Platform()) {
    case platform::RuntimePlatform::IPhone:
      // iOS names the model ("iPad7,5"); our builds have no iOS device, so the caller passes it.
      isTablet = deviceModel.find("iPad") != std::string_view::npos;
      break;
    case platform::RuntimePlatform::Android:
      // Taller than six inches is a tablet. A screen without a density tells us nothing.
      if (screen && screen->Dpi() > 0) isTablet = static_cast<double>(screen->Size().height) / screen->Dpi() > 6.0;
      break;
    default:
      break;
  }
}

AppConfig& AppConfig::Instance() {
  if (!instance_) instance_.reset(new AppConfig());
  return *instance_;
}

// References obtained from Instance() or from the getters are invalid after this. The next
// Instance() call makes a new object, which needs Init again.
void AppConfig::ResetInstance() { instance_.reset(); }

void AppConfig::Init(const platform::IAppInfo& app, const platform::IScreen* screen, std::string_view deviceModel) {
  isTrackingEnabled = true;
  isAppsFlyerDebug = false;
  isQADevice = false;
  // Starting from a fresh copy drops whatever was changed since the last Init, including an
  // address given to SetPackHeaderURL.
  appConfigData = AppConfigData();
  appConfigData.Init(app, screen, deviceModel);
}

// Call it after Init, which would otherwise put the production address back.
void AppConfig::SetPackHeaderURL(std::string url) { appConfigData.packHeaderURL = std::move(url); }

// The reference leads into appConfigData, so a later Init can change the text behind it; copy the
// id if it has to outlast that.
const std::string& AppConfig::GetMoPubBannerID() const {
  return appConfigData.isTablet ? appConfigData.mopubBannerTablet : appConfigData.mopubBannerPhone;
}
const std::string& AppConfig::GetMoPubInterstitialID() const {
  return appConfigData.isTablet ? appConfigData.mopubInterstitialTablet : appConfigData.mopubInterstitialPhone;
}
const std::string& AppConfig::GetMoPubRewardedVideoID() const {
  return appConfigData.isTablet ? appConfigData.mopubRewardedVideoTablet : appConfigData.mopubRewardedVideoPhone;
}

}  // namespace ADVFramework::Config
