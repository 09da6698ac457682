#include "data/UserData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "config/GameConfig.h"
#include "framework/json/Record.h"
#include "framework/json/Value.h"
#include "home/records/CrossPromo.h"

void UserData::Init(const GeneralConfig& general, bool firstTimePlaying, const std::string& currentVersion) {
  if (firstTimePlaying) {
    *this = UserData{};
    coin = general.initialCoinValue;
    currentCounterParameter = 20;
    tutorialState = TutorialState::InitialState;
    lastVersion = currentVersion;
  }
  if (lastVersion != currentVersion) {
    updateUser = true;
    lastVersion = currentVersion;
  }
}

int UserData::ClampCoins(int64_t coins) { return static_cast<int>(std::clamp<int64_t>(coins, 0, MAX_COINS)); }

std::optional<UserData::CoinRepair> UserData::CheckStoredCoins(std::string_view recordText) {
  namespace Json = ADVFramework::Json;
  Json::Document doc;
  if (!doc.Parse(recordText, nullptr)) return std::nullopt;  // not a record at all: read as none elsewhere
  // The last "coin" member (a record the game wrote has one).
  Json::Value::Cursor cursor;
  std::string_view key;
  Json::Value member, value;
  bool found = false;
  if (doc.Root().BeginObject(cursor))
    while (doc.Root().NextMember(cursor, key, member))
      if (key == "coin") found = true, value = member;
  if (!found) return std::nullopt;
  const Json::Value::Scalar v = value.GetScalar();
  // The number it stands for, read as the record's reader reads it (a whole number, a
  // fraction cut, a number in a text); none for anything else.
  std::optional<double> number;
  switch (v.type) {
    case Json::Value::Type::Int:
    case Json::Value::Type::UInt:
    case Json::Value::Type::Double:
      number = v.d;
      break;
    case Json::Value::Type::String: {
      int64_t i = 0;
      double d = 0;
      if (Json::detail::ParseInteger(v.s, i)) number = static_cast<double>(i);
      else if (Json::detail::ParseDouble(v.s, d) && std::isfinite(d)) number = d;
      break;
    }
    default:
      break;
  }
  CoinRepair repair;
  if (!number) {
    repair.why = "its coins are not a number";
    return repair;
  }
  // Within the bounds it reads as it is (a fraction cut as the reader cuts it).
  if (*number >= 0 && *number < static_cast<double>(MAX_COINS) + 1) return std::nullopt;
  repair.coins = *number < 0 ? 0 : MAX_COINS;
  repair.why = "its coins are out of range, read as " + std::to_string(repair.coins);
  return repair;
}

void UserData::AddCoin(int val) {
  // Widened first: a large gift from outside must not wrap the total round.
  coin = ClampCoins(static_cast<int64_t>(coin) + val);
}

void UserData::SetOfflineTime(int startOfflineTime) { offlineTime = startOfflineTime; }

void UserData::RedeemCrossPromo(const CrossPromo& promo) {
  if (!IsPromoClaimed(promo)) redeemedPromo.push_back(promo.promoId);
}

bool UserData::IsPromoClaimed(const CrossPromo& promo) const {
  return std::find(redeemedPromo.begin(), redeemedPromo.end(), promo.promoId) != redeemedPromo.end();
}

void UserData::SetRewardedVideoCurrentDate(const CalendarDate& currentTime) {
  if (isSetRVCurrentDate) return;
  isSetRVCurrentDate = true;
  rvCurrentDay = currentTime.day;
  rvCurrentMonth = currentTime.month;
  rvCurrentYear = currentTime.year;
}

void UserData::CheckResetRewardedVideo(const CalendarDate& currentTime) {
  const bool later = currentTime.year != rvCurrentYear     ? currentTime.year > rvCurrentYear
                     : currentTime.month != rvCurrentMonth ? currentTime.month > rvCurrentMonth
                                                           : currentTime.day > rvCurrentDay;
  if (!later) return;
  rvCurrentDay = currentTime.day;
  rvCurrentMonth = currentTime.month;
  rvCurrentYear = currentTime.year;
  freeCoinUsedPerDay = 0;
}

bool UserData::CanWatchRewardedVideo(const AdsConfig& ads) const {
  return currentDelayRewardedVideo == 0 && freeCoinUsedPerDay < ads.watchVideoQuantityInOneDay &&
         isQuestionForVideoAchieved;
}

void UserData::FinishWatchVideoRewardedVideo(const AdsConfig& ads) {
  ++freeCoinUsedPerDay;
  currentDelayRewardedVideo = static_cast<float>(ads.watchVideoDurationDelay);
}

bool UserData::UpdateRewardedVideo(float dt) {
  if (currentDelayRewardedVideo <= 0 || dt <= 0) return false;
  currentDelayRewardedVideo -= dt;
  // Landing exactly on 0 ends it too (whole offline seconds against a whole-second delay).
  if (currentDelayRewardedVideo > 0) return false;
  currentDelayRewardedVideo = 0;
  return true;
}

void UserData::CheckFacebookConnect(const std::function<void(const std::string& event)>& track,
                                    const std::function<void(GameState popUp)>& pushPopUp) {
  track("Facebook.connected");
  if (!facebookConnectedFirstTime) pushPopUp(GameState::PopUpFBConnect);
}

bool UserData::IsInTutorialState(TutorialState checkState) const {
  return (static_cast<int>(tutorialState) & static_cast<int>(checkState)) == static_cast<int>(checkState);
}

void UserData::SetTutorialState(TutorialState newState) { tutorialState = tutorialState | newState; }

void UserData::UnsetTutorialState(TutorialState newState) { tutorialState = tutorialState & ~newState; }

void UserData::SetReferralData(const std::string& userId, const std::vector<std::string>& links) {
  referralData.userId = userId;
  referralData.links = links;
}

void UserData::OnCloudSaveDownloaded(const UserData& d) {
  coin = ClampCoins(d.coin);
  facebookConnectedFirstTime = d.facebookConnectedFirstTime;
  freebiesClaimed = d.freebiesClaimed;
  hasAllowNotif = d.hasAllowNotif;
  isQuestionForVideoAchieved = d.isQuestionForVideoAchieved;
  offlineTime = d.offlineTime;
  answeredQuestion = d.answeredQuestion;
  rateCounter = d.rateCounter;
  currentCounterParameter = d.currentCounterParameter;
  hasRate = d.hasRate;
  soundOff = d.soundOff;
  notifOff = d.notifOff;
  currentCounterInterstitialAds = d.currentCounterInterstitialAds;
  freeCoinUsedPerDay = d.freeCoinUsedPerDay;
  currentDelayRewardedVideo = d.currentDelayRewardedVideo;
  requestStorageCount = d.requestStorageCount;
  isSetRVCurrentDate = d.isSetRVCurrentDate;
  rvCurrentDay = d.rvCurrentDay;
  rvCurrentMonth = d.rvCurrentMonth;
  rvCurrentYear = d.rvCurrentYear;
  tutorialState = d.tutorialState;
  redeemedPromo = d.redeemedPromo;
  invitedUsersId = d.invitedUsersId;
}
