#include "core/Main.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "ads/AdsHandler.h"
#include "analytics/TrackingHandler.h"
#include "config/AppConfig.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/AudioManager.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "data/CloudSaveMerge.h"
#include "debug/DebugManager.h"
#include "framework/scene/Node.h"

using ADVFramework::AppManager;

Main::Main() = default;
Main::~Main() = default;

void Main::Awake() {
  GetNode().SetName("Main");
  const GamePlatform& platform = AppManager::Platform();
  if (platform.clock) platform.clock->SetTargetFrameRate(60);
  urlScheme.clear();
  if (platform.input) platform.input->SetMultiTouchEnabled(false);

  AppManager::Instance().Init();
  StartupStep("framework");

  gameConfig = std::make_unique<GameConfig>();
  gameSupport = std::make_unique<GameSupport>();
  debugManager = std::make_unique<DebugManager>();

  Load();
  StartupStep("load");

  debugManager->Init(*this);
  StartupStep("debug");
  gameSupport->Init(*this);
  ConnectOnline();
  StartupStep("services");
  Initialize();

  internetAvailable = gameSupport->nativeWrapper->IsInternetAvailable();
  doOnce = false;
  initialized = true;
}

void Main::Load() {
  const std::string currentVersion = AppManager::Platform().app->Version();
  bool firstTimePlaying = false;
  std::optional<UserData::CoinRepair> coinRepair;
  if (auto stored = ADV::Save().GetData<UserData>(GameParameter::USER_DATA_KEY)) {
    userData = std::move(*stored);
    // Coins the record cannot hold are brought within bounds, never silently zeroed: the text
    // as it was is kept aside for support.
    coinRepair = UserData::CheckStoredCoins(ADV::Save().GetString(GameParameter::USER_DATA_KEY));
    if (coinRepair) userData.coin = coinRepair->coins;
    else userData.coin = UserData::ClampCoins(userData.coin);
  } else {
    userData = UserData{};
    firstTimePlaying = true;
  }
  userData.Init(gameConfig->generalConfig, firstTimePlaying, currentVersion);
  if (coinRepair) {
    SaveTransaction together(ADV::Save());
    ADV::Save().KeepOriginal(GameParameter::USER_DATA_KEY, ADV::Save().GetString(GameParameter::USER_DATA_KEY),
                             coinRepair->why);
    SaveUserData();
  }
  if (auto order = ADV::Save().GetData<OwnedPackOrder>(GameParameter::OWNED_PACK_ORDER_KEY))
    ownedPackOrder = std::move(*order);
  else ownedPackOrder = OwnedPackOrder{};
}

void Main::ConnectOnline() {
  const GamePlatform& platform = AppManager::Platform();
  const auto& config = ADVFramework::Config::AppConfig::Instance();
  OnlineHandler& online = *gameSupport->onlineHandler;
  online.Api().Configure(platform.web, platform.apiUrl.empty() ? config.GetApiURL() : platform.apiUrl,
                         config.GetApiBuildKey());
  online.SetHost(*this);
  gameSupport->playfabHandler->onSignedIn = [&online](bool accountChanged) { online.OnSignedIn(accountChanged); };
  gameSupport->playfabHandler->SignIn();
  online.RequestTime();
}

void Main::StartupStep(const char* step) { ADV::Log(ADVLogType::GameDebug, "Main start: {0}", step); }

void Main::Initialize() {
  if (audioManager) audioManager->Init(*this);
  gameStateManager.Init(*this);
  // A prompt waits while the game boots and while an ad covers the screen.
  popUpQueue.Init(gameStateManager, [this] {
    return gameReady && !(gameSupport && gameSupport->adsHandler && gameSupport->adsHandler->IsShowingAds());
  });
  assetManager.Init(*this);
  packSystem.Init(*this);
  stickerSystem.Init(*this);
  promosSystem.Init(*this);
  dailyMissionSystem.Init(*this);
  timeManager.Init(*this);
  timeManager.onOfflineSeconds = [this](int64_t seconds) {
    UpdateRewardedVideo(static_cast<float>(seconds));
    SaveUserData();
  };
  if (downloadManager) downloadManager->Init(*this);
  StartupStep("managers");
}

void Main::Update(float dt) {
  if (downloadManager && downloadManager->IsBootUpRequestFinished()) {
    if (!doOnce) {
      doOnce = true;
      InitGameplay();
    }
    const double now = AppManager::Platform().clock->SecondsSinceStartup();
    if (now - currentTimeSinceStartUp > 1.0) {
      const double elapsed = now - currentTimeSinceStartUp;
      currentTimeSinceStartUp = now;
      UpdateRewardedVideo(static_cast<float>(elapsed));
      CheckRewardedVideoDay();  // midnight may pass while the player plays
    }
  }
  gameSupport->Update(dt);
  popUpQueue.Update();
  // Saves kept back (a locked store, a full disk) are tried again now and then, not only at the
  // next change.
  if (const platform::IFrameClock* clock = AppManager::Platform().clock)
    ADV::Save().RetryDue(clock->SecondsSinceStartup());
}

void Main::OnApplicationPause(bool isPause) {
  if (!initialized) return;
  gameSupport->adsHandler->OnPause(isPause);
  ADV::Log(ADVLogType::GameDebug, "OnApplicationPause {0}", isPause ? "True" : "False");
  if (isPause) {
    if (!gameSupport->HasAnyProcess()) {
      SaveTransaction together(ADV::Save());  // everything a suspension saves, one transaction
      SaveOwnedPackOrder();
      SuspendGame();
    }
    gameSupport->onlineHandler->UploadCloudSave();
    return;
  }
  if (gameSupport->nativeWrapper->IsFromBackground()) {
    ADV::Log(ADVLogType::GameDebug, "From background");
    gameSupport->nativeWrapper->ClearFromBackgroundFlag();
  }
  CheckOnlineTime();
  CheckRewardedVideoDay();  // a day may have passed in the background
  gameSupport->trackingHandler->trackingData.SetStartTime();
  gameSupport->notificationHandler->CancelAllLocalNotification();
}

void Main::OnApplicationQuit() {
  if (!initialized) return;
  SaveTransaction together(ADV::Save());
  SaveOwnedPackOrder();
  ADV::Log(ADVLogType::GameDebug, "OnApplicationQuit");
  SuspendGame();
}

void Main::SuspendGame() {
  // A first run's shipped copy made durable and recorded before the app may be ended.
  if (downloadManager) downloadManager->FinishShippedCopy();
  if (gameReady) {
    gameSupport->trackingHandler->TrackFirstSession();
    gameSupport->notificationHandler->ScheduleLocalNotification();
  }
  Save();
}

void Main::AddCoin(int val, ADVFramework::Node* objPos) {
  // Widened before it is negated: the most negative int has no positive counterpart.
  if (val < 0 && gameSupport)
    gameSupport->trackingHandler->trackingData.AddCoinSpent(
        static_cast<int>(std::min<int64_t>(-static_cast<int64_t>(val), std::numeric_limits<int>::max())));
  userData.AddCoin(val);
  if (gameStateManager.currentState > GameState::Loading) GameEvents::OnShowCoinParticle(val, objPos);
  Save();
}

TrackingHandler& Main::Tracking() { return *gameSupport->trackingHandler; }

PackDownloads* Main::Downloads() { return downloadManager; }

TrackingData& Main::Tracked() { return gameSupport->trackingHandler->trackingData; }

NativeWrapper* Main::Native() { return gameSupport ? gameSupport->nativeWrapper.get() : nullptr; }
EventTracker* Main::Tracker() { return gameSupport ? gameSupport->trackingHandler.get() : nullptr; }
BannerControl* Main::Ads() { return gameSupport ? gameSupport->adsHandler.get() : nullptr; }
DeepLinks* Main::Notifications() { return gameSupport ? gameSupport->notificationHandler.get() : nullptr; }
BackendProfile* Main::Backend() { return gameSupport ? gameSupport->playfabHandler.get() : nullptr; }
bool Main::HasAnyProcess() const { return gameSupport && gameSupport->HasAnyProcess(); }

void Main::UpdateRewardedVideo(float seconds) {
  if (userData.UpdateRewardedVideo(seconds)) GameEvents::OnFreeCoinsVideoUpdated();
}

void Main::CheckRewardedVideoDay() {
  // Only the online time says which day it is: a device clock set forward must not give the
  // day's videos again. Until it has arrived the day stays; its arrival checks again.
  if (!timeManager.HasOnlineTime() || !userData.isSetRVCurrentDate) return;
  const int day = userData.rvCurrentDay, month = userData.rvCurrentMonth, year = userData.rvCurrentYear;
  const int used = userData.freeCoinUsedPerDay;
  userData.CheckResetRewardedVideo(timeManager.GetRealDateTime());
  if (day == userData.rvCurrentDay && month == userData.rvCurrentMonth && year == userData.rvCurrentYear) return;
  ADV::Log(ADVLogType::GameAds, "A new video day: {0} free-coins videos of the last one forgotten", used);
  SaveUserData();
  if (used != userData.freeCoinUsedPerDay) GameEvents::OnFreeCoinsVideoUpdated();
}

void Main::Save() {
  // The player, the pack played and the tracking record land together or not at all.
  SaveTransaction together(ADV::Save());
  SaveUserData();
  if (Pack* pack = packSystem.currentPack()) {
    ADV::Save().SetData(PackSystem::GetSerializedPackName(pack->packId), *pack);
    SaveStickerForPack(*pack);
  }
  ADV::Save().SetData(GameParameter::TRACKING_DATA_KEY, gameSupport->trackingHandler->trackingData);
  // A pack just finished goes to the cloud at once.
  const int finished = static_cast<int>(
      std::count_if(packSystem.packs.begin(), packSystem.packs.end(), [](const Pack& p) { return p.isFinished; }));
  if (finishedPacks >= 0 && finished > finishedPacks) gameSupport->onlineHandler->UploadCloudSave();
  finishedPacks = finished;
}

OnlineData Main::CloudSaveSnapshot() {
  return OnlineData(userData, PackWrapper{packSystem.packs}, StickerWrapper{stickerSystem.stickers});
}

void Main::MergeCloudSave(const OnlineData& cloud) {
  // Merged into the live state and saved; the views show it when next shown.
  OnCloudSaveDownloaded(cloud.userData, cloud.packWrapper, cloud.stickerWrapper);
}

void Main::SetApiTime(int64_t unixSeconds) {
  timeManager.SetTime(unixSeconds);
  if (gameReady) CheckRewardedVideoDay();
}

void Main::SaveUserData() { ADV::Save().SetData(GameParameter::USER_DATA_KEY, userData); }

void Main::SaveAllPack() {
  // Thousands of records with every pack owned: one transaction, one sync of the disk.
  SaveTransaction together(ADV::Save());
  for (const Pack& pack : packSystem.packs) {
    ADV::Save().SetData(PackSystem::GetSerializedPackName(pack.packId), pack);
    SaveStickerForPack(pack);
  }
}

void Main::SaveStickerForPack(const Pack& pack) {
  const PackHeaderData* header = packSystem.GetPackHeader(pack.packId);
  if (!header) return;
  for (int stickerId : header->stickerIds) {
    const StickerHeaderData* sticker = stickerSystem.GetStickerHeader(stickerId);
    if (!sticker) continue;
    ADV::Save().SetData(StickerSystem::GetSerializedStickerName(stickerId, sticker->packId),
                        stickerSystem.GetSticker(stickerId));
  }
}

void Main::OnCloudSaveDownloaded(const UserData& newData, const PackWrapper& packWrapper,
                                 const StickerWrapper& stickerWrapper) {
  // The restore is one transaction: a kill leaves the device's state or the merged one, never a
  // mix. The cloud's copy is merged with this device's, never put in its place: a copy uploaded
  // by a fresh install must not wipe the progress made here.
  SaveTransaction together(ADV::Save());
  const OnlineData merged =
      MergeCloudSaves(OnlineData(userData, PackWrapper{packSystem.packs}, StickerWrapper{stickerSystem.stickers}),
                      OnlineData(newData, packWrapper, stickerWrapper));
  userData.OnCloudSaveDownloaded(merged.userData);
  // This device's packs and stickers keep their order; the merged copy's others follow.
  packSystem.packs = InLocalOrder(packSystem.packs, merged.packWrapper.ownedPacks, &Pack::packId);
  stickerSystem.stickers =
      InLocalOrder(stickerSystem.stickers, merged.stickerWrapper.ownedStickers, &Sticker::stickerId);
  SaveAllPack();
  SaveUserData();
}

void Main::OnInternetAvailabilityChanged(std::string_view val) {
  if (initialized) {
    internetAvailable = val == "1";
    if (internetAvailable) {
      if (gameSupport->fbHandler->IsLoggedIn() && !gameSupport->playfabHandler->isLoggedIn)
        gameSupport->playfabHandler->LoginWithFB();
      gameSupport->playfabHandler->SignIn();  // nothing when signed in or signing in already
      CheckOnlineTime();
    }
  }
  GameEvents::OnInternetChanged(internetAvailable);
}

void Main::OnNativeAlertClicked(std::string_view val) {
  if (val != "1") return;
  gameSupport->nativeWrapper->nativeAlertShowing = false;
  ADV::Log(ADVLogType::GameDebug, "NativeAlertClicked");
}

void Main::OnShareSuccess(std::string_view result) { gameSupport->shareHandler->OnShareSuccess(result); }
void Main::OnShareFailed(std::string_view result) { gameSupport->shareHandler->OnShareFailed(result); }
void Main::OnReceiveURLScheme(std::string_view url) { urlScheme = std::string(url); }
void Main::OnBackButtonPressed(std::string_view) {}  // each view handles the back key itself
void Main::OnPermissionRequested(std::string_view) {}

bool Main::SendMessage(std::string_view method, std::string_view arg) {
  namespace cb = platform::native_callback;
  if (method == cb::kInternetAvailabilityChanged) OnInternetAvailabilityChanged(arg);
  else if (method == cb::kNativeAlertClicked) OnNativeAlertClicked(arg);
  else if (method == cb::kShareSuccess) OnShareSuccess(arg);
  else if (method == cb::kShareFailed) OnShareFailed(arg);
  else if (method == cb::kReceiveURLScheme) OnReceiveURLScheme(arg);
  else if (method == cb::kBackButtonPressed) OnBackButtonPressed(arg);
  else if (method == cb::kPermissionRequested) OnPermissionRequested(arg);
  else return false;
  return true;
}
