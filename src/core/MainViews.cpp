// The part of the root object that touches views: it builds them once the catalogue is in,
// reads the home view's pack order, opens the loading and notification popups, and tears the
// views down on a restart. The root's own files know no view type; this one does.
#include "core/Main.h"

#include "analytics/SwrveHandler.h"
#include "analytics/TrackingHandler.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "debug/DebugManager.h"
#include "framework/pool/ObjectPoolUtility.h"
#include "home/HomeView.h"
#include "platform/AppInfo.h"
#include "platform/FrameClock.h"
#include "popups/BootUpView.h"
#include "popups/PopUpLoadingView.h"
#include "popups/PopUpNotificationView.h"
#include "quiz/EffectManager.h"

using ADVFramework::AppManager;

void Main::InitGameplay() {
  gameSupport->trackingHandler->TrackGameplayReady();
  debugManager->InitGameDebug();
  if (!userData.isSetRVCurrentDate) userData.SetRewardedVideoCurrentDate(timeManager.GetRealDateTime());
  CheckRewardedVideoDay();

  if (uiManager) uiManager->Init(*this);
  if (poolUtility) poolUtility->Init();
  if (effectManager) effectManager->Init();

  const std::string& latest = downloadManager->bootupData.androidVersion;
  if (gameConfig->generalConfig.shouldCheckUpdate && !latest.empty() &&
      AppManager::Platform().app->Version() != latest) {
    // Exact text comparison: "1.2" and "1.2.0" differ. The boot view stays behind the popup.
    gameStateManager.ChangeState(GameState::PopUpForceUpdate);
  } else {
    gameStateManager.ChangeState(GameState::Home);
    if (bootUpView) bootUpView->Hide();
    currentTimeSinceStartUp = AppManager::Platform().clock->SecondsSinceStartup();
    if (afterCloudSave) {
      gameSupport->swrveHandler->ShowPushNotifPermission();
      afterCloudSave = false;
    }
  }
  gameReady = true;
}

void Main::SaveOwnedPackOrder() {
  if (HomeView* home = uiManager ? uiManager->Get<HomeView>() : nullptr) {
    home->FillPackOrder(ownedPackOrder.packId);
    ADV::Save().SetData(GameParameter::OWNED_PACK_ORDER_KEY, ownedPackOrder);
  }
}

void Main::CheckOnlineTime() {
  const GameState state = gameStateManager.currentState;
  if (state == GameState::None || state == GameState::Loading) return;
  downloadManager->GetOnlineTime();
  gameSupport->onlineHandler->RequestTime();
  PopUpLoadingView* loading = uiManager ? uiManager->Get<PopUpLoadingView>() : nullptr;
  if (gameStateManager.GetCurrentPopUpState() != GameState::PopUpLoading && loading) {
    loading->SetMode(PopUpLoadingView::Mode::CheckOnlineTime);
    gameStateManager.PushStatePopUp(GameState::PopUpLoading);
  }
}

void Main::Reset(bool val) {
  afterCloudSave = val;
  if (val) timeManager.ResetAfterCloudSave();
  doOnce = false;
  if (bootUpView) bootUpView->Show();
  if (uiManager) uiManager->Reset();
  Initialize();
}

StateViews* Main::Views() { return uiManager; }

bool Main::SetUpNotificationPopUp(const PushNotifData& data) {
  PopUpNotificationView* popup = uiManager ? uiManager->Get<PopUpNotificationView>() : nullptr;
  if (!popup) return false;
  popup->SetUp(data);
  return true;
}
