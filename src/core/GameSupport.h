#pragma once
// The service container: the handlers of the native bridge, the engagement service,
// notifications, tracking, ads, the social network, sharing, the game's web API and its backend.
// Ads start only once the remote configuration has arrived or 3 seconds have passed.
#include <memory>

#include "ads/AdsHandler.h"
#include "analytics/SwrveHandler.h"
#include "analytics/TrackingHandler.h"
#include "notifications/NotificationHandler.h"
#include "online/OnlineHandler.h"
#include "online/PlayfabHandler.h"
#include "social/FBHandler.h"
#include "social/NativeWrapper.h"
#include "social/ShareHandler.h"

class SystemHost;

class GameSupport {
 public:
  std::unique_ptr<NativeWrapper> nativeWrapper;
  std::unique_ptr<SwrveHandler> swrveHandler;
  std::unique_ptr<NotificationHandler> notificationHandler;
  std::unique_ptr<TrackingHandler> trackingHandler;
  std::unique_ptr<AdsHandler> adsHandler;
  std::unique_ptr<FBHandler> fbHandler;
  std::unique_ptr<ShareHandler> shareHandler;
  std::unique_ptr<OnlineHandler> onlineHandler;
  std::unique_ptr<PlayfabHandler> playfabHandler;

  void Init(SystemHost& inMain);
  void Update(float dtSec);
  // A native alert, an ad, a social network operation or a share is in progress: the app leaving
  // the foreground for it is not a suspension.
  bool HasAnyProcess() const;

 private:
  SystemHost* main = nullptr;
  bool doOnce = false;
  float dtBuff = 0;
  float swrveConfigWaitTime = 3;
};
