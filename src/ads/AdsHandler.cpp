#include "ads/AdsHandler.h"

#include "core/Main.h"

void AdsHandler::InitAds() {
  adsInitialized = true;
  if (bannerDecisions == 0 && main) SetBannerVisibility(main->gameConfig->adsConfig.footerBannerAdsEnabled);
}
