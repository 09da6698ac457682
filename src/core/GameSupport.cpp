/*
 * Builds the service handlers, starts them in a fixed order and ticks five of them each frame.
 * Init must run before the other two methods, which dereference the handlers unchecked. Update
 * also holds back the start of ads with a timer and a one-shot flag.
 */
#include "core/GameSupport.h"

#include "core/ADV.h"
#include "core/SystemHost.h"
#include "core/TimeManager.h"

void GameSupport::Init(SystemHost& inMain) {
  main = &inMain;
  dtBuff = 0;
  swrveConfigWaitTime = 3;
  doOnce = false;

  // All handlers exist before the first Init call, so one that asks the host for another during
  // its own start gets an object, not null.
  nativeWrapper = std::make_unique<NativeWrapper>();
  swrveHandler = std::make_unique<SwrveHandler>();
  notificationHandler = std::make_unique<NotificationHandler>();
  trackingHandler = std::make_unique<TrackingHandler>();
  adsHandler = std::make_unique<AdsHandler>();
  fbHandler = std::make_unique<FBHandler>();
  shareHandler = std::make_unique<ShareHandler>();
  onlineHandler = std::make_unique<OnlineHandler>();
  playfabHandler = std::make_unique<PlayfabHandler>();

  // Tracking starts before the engagement service so the service's first events are counted.
  nativeWrapper->Init();
  trackingHandler->Init([&clock = inMain.Clock()] { return clock.GetRealTime(); });
  ADV::Log(ADVLogType::GameDebug, "Main start: tracking");
  swrveHandler->Init(inMain);
  ADV::Log(ADVLogType::GameDebug, "Main start: engagement");
  notificationHandler->Init(inMain);
  adsHandler->Init(inMain);
  fbHandler->Init(inMain);
  shareHandler->Init(inMain);
  onlineHandler->Init(inMain);
  playfabHandler->Init(inMain);
  playfabHandler->Attach(onlineHandler->Api());  // the backend signs in through the web API's client
}

void GameSupport::Update(float dtSec) {
  dtBuff += dtSec;
  // With steps of 0.5 s and no configuration, the sixth call reaches 3 and starts ads after
  // loading the cached resources. doOnce then closes the block, so a configuration arriving later
  // does not run it again.
  if (!doOnce && (swrveHandler->IsOnlineConfigRetrieved() || dtBuff >= swrveConfigWaitTime)) {
    if (!swrveHandler->IsOnlineConfigRetrieved()) swrveHandler->LoadCachedResources();
    adsHandler->InitAds();
    doOnce = true;
    dtBuff = 0;
  }
  notificationHandler->Update(dtSec);
  trackingHandler->Update(dtSec);
  onlineHandler->Update(dtSec);
  playfabHandler->Update();
  adsHandler->Update(dtSec);
}

bool GameSupport::HasAnyProcess() const {
  return nativeWrapper->IsShowingNativeAlert() || adsHandler->IsShowingAds() || fbHandler->IsProcessingFB() ||
         shareHandler->processingShare;
}
