#include "data/UserData.h"

#include <algorithm>

#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "home/CrossPromo.h"

void UserData::Init(Main& inMain, bool firstTimePlaying, const std::string& currentVersion) {
  main_ = &inMain;
  if (firstTimePlaying) {
    Main* keep = main_;
    *this = UserData{};
    main_ = keep;
    coin = inMain.gameConfig->generalConfig.initialCoinValue;
    currentCounterParameter = 20;
    tutorialState = TutorialState::InitialState;
    lastVersion = currentVersion;
  }
  if (lastVersion != currentVersion) {
    updateUser = true;
    lastVersion = currentVersion;
  }
}

void UserData::AddCoin(int val, ADVFramework::Node* objPos) {
  if (val < 0 && main_ && main_->gameSupport) main_->gameSupport->trackingHandler->trackingData.AddCoinSpent(-val);
  coin = std::max(0, coin + val);
  if (main_ && static_cast<int>(main_->gameStateManager.currentState) > static_cast<int>(GameState::Loading))
    GameEvents::OnShowCoinParticle(val, objPos);
  if (main_) main_->Save();
}

void UserData::SetOfflineTime(int startOfflineTime) {
  offlineTime = startOfflineTime;
  if (main_) main_->Save();
}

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

bool UserData::CanWatchRewardedVideo() const {
  if (!main_) return false;
  const AdsConfig& ads = main_->gameConfig->adsConfig;
  return currentDelayRewardedVideo == 0 && freeCoinUsedPerDay < ads.watchVideoQuantityInOneDay &&
         isQuestionForVideoAchieved;
}

void UserData::FinishWatchVideoRewardedVideo() {
  ++freeCoinUsedPerDay;
  if (main_) currentDelayRewardedVideo = static_cast<float>(main_->gameConfig->adsConfig.watchVideoDurationDelay);
}

void UserData::UpdateRewardedVideo(float dt) {
  if (currentDelayRewardedVideo <= 0) return;
  currentDelayRewardedVideo -= dt;
  if (currentDelayRewardedVideo < 0) {
    currentDelayRewardedVideo = 0;
    GameEvents::OnFreeCoinsVideoUpdated();
  }
}

void UserData::CheckFacebookConnect(GameSupport& gameSupport) {
  gameSupport.trackingHandler->TrackEvent("Facebook.connected");
  if (!facebookConnectedFirstTime && main_) main_->gameStateManager.PushStatePopUp(GameState::PopUpFBConnect);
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
