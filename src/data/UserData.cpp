#include "data/UserData.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "analytics/TrackingHandler.h"
#include "config/GameConfig.h"
#include "core/GameStateManager.h"
#include "core/GameSupport.h"
#include "home/CrossPromo.h"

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

void UserData::AddCoin(int val) {
  // Widened first: a large gift from outside must not wrap the total round.
  const int64_t total = static_cast<int64_t>(coin) + val;
  coin = static_cast<int>(std::clamp<int64_t>(total, 0, std::numeric_limits<int>::max()));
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
  const bool later = currentTime.year != rvCurrentYear   ? currentTime.year > rvCurrentYear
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

void UserData::CheckFacebookConnect(GameSupport& gameSupport, GameStateManager& states) {
  gameSupport.trackingHandler->TrackEvent("Facebook.connected");
  if (!facebookConnectedFirstTime) states.PushStatePopUp(GameState::PopUpFBConnect);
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
  coin = d.coin;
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
