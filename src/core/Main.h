#pragma once
// The game's root object. It owns every game-side manager, loads the player record, starts
// the managers in a fixed order, waits for the catalogue download and enters the home screen.
// Every frame it ticks the free-coins video cool-down and the service container. It saves on
// pause and quit, takes the native layer's callbacks, and replaces local data with a
// downloaded cloud save.
#include <memory>
#include <string>
#include <string_view>

#include "analytics/TrackingHandler.h"
#include "config/GameConfig.h"
#include "content/AssetManager.h"
#include "content/ContentHost.h"
#include "core/GameStateManager.h"
#include "core/PopUpQueue.h"
#include "core/SystemHost.h"
#include "core/TimeManager.h"
#include "core/Util.h"
#include "data/UserData.h"
#include "framework/scene/Behaviour.h"
#include "home/DailyMissionSystem.h"
#include "home/PromosSystem.h"
#include "online/OnlineHost.h"
#include "packs/PackHost.h"
#include "packs/PackSystem.h"
#include "stickers/StickerSystem.h"

class UIManager;
class DownloadManager;
class BootUpView;
class AudioManager;
class EffectManager;
class GameSupport;
class TrackingHandler;
class DebugManager;
struct Pack;
struct PackWrapper;
struct StickerWrapper;
namespace ADVFramework {
class Node;
class ObjectPoolUtility;
}  // namespace ADVFramework

class Main : public ADVFramework::Behaviour, public PackHost, public ContentHost, public SystemHost, public OnlineHost {
 public:
  Main();
  ~Main() override;

  // Set by the first scene.
  UIManager* uiManager = nullptr;
  DownloadManager* downloadManager = nullptr;
  BootUpView* bootUpView = nullptr;
  AudioManager* audioManager = nullptr;
  EffectManager* effectManager = nullptr;
  ADVFramework::ObjectPoolUtility* poolUtility = nullptr;

  UserData userData;
  std::unique_ptr<GameSupport> gameSupport;
  std::unique_ptr<GameConfig> gameConfig;

  bool internetAvailable = false;
  bool gameReady = false;
  bool initialized = false;
  double currentTimeSinceStartUp = 0;
  bool afterCloudSave = false;

  OwnedPackOrder ownedPackOrder;
  GameStateManager gameStateManager;
  PopUpQueue popUpQueue;  // the prompts that wait for a free screen, one at a time
  Util util;
  AssetManager assetManager;
  TimeManager timeManager;
  PackSystem packSystem;
  StickerSystem stickerSystem;
  PromosSystem promosSystem;
  DailyMissionSystem dailyMissionSystem;

  void Load();
  void Initialize();
  void InitGameplay();
  void Save() override;
  void SaveUserData() override;
  void SaveAllPack();
  void SaveStickerForPack(const Pack& pack);
  void Reset(bool val);
  void OnCloudSaveDownloaded(const UserData& newData, const PackWrapper& packWrapper,
                             const StickerWrapper& stickerWrapper);
  void CheckOnlineTime();
  // Pays (or, negative, spends) coins by the player record's rule; counts spending for
  // tracking, shows the coin effect at `objPos` once the game is past booting, and saves.
  void AddCoin(int val, ADVFramework::Node* objPos) override;
  // The free-coins video cool-down falls by `seconds` (the frame tick's elapsed time, or the
  // time spent offline); raises OnFreeCoinsVideoUpdated when it ends.
  void UpdateRewardedVideo(float seconds);
  // The free-coins videos' day starts again once the online time gives a later date than the
  // one they were counted in (at the start, on resume, when the online time arrives and each
  // second while playing): the count goes back to 0 and the video button may come back.
  void CheckRewardedVideoDay();

  // The host's pause report: true when the app leaves the foreground.
  void OnApplicationPause(bool isPause);
  void OnApplicationQuit();

  // Native callbacks, one string each.
  void OnInternetAvailabilityChanged(std::string_view val);
  void OnNativeAlertClicked(std::string_view val);
  void OnShareSuccess(std::string_view result);
  void OnShareFailed(std::string_view result);
  void OnReceiveURLScheme(std::string_view url);
  void OnBackButtonPressed(std::string_view val);
  void OnPermissionRequested(std::string_view val);
  // The host's message delivery: the callback of that name with its argument; false for an
  // unknown name.
  bool SendMessage(std::string_view method, std::string_view arg);

  // Asks the host to close the app (the quit popup's Yes); the host runs OnApplicationQuit.
  void RequestQuit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }

  // What the packs use of the game.
  AssetManager& Assets() override { return assetManager; }
  TimeManager& Clock() override { return timeManager; }
  GameStateManager& States() override { return gameStateManager; }
  PackSystem& Packs() override { return packSystem; }
  StickerSystem& Stickers() override { return stickerSystem; }
  TrackingHandler& Tracking() override;
  const GameConfig& Config() const override { return *gameConfig; }
  PackDownloads* Downloads() override;
  int Coins() const override { return userData.coin; }
  bool InternetAvailable() const override { return internetAvailable; }
  const PackHeaderData* PackHeader(int64_t packId) override { return packSystem.GetPackHeader(packId); }
  std::string RealDateText() const override { return timeManager.GetRealDateText(); }
  TrackingData& Tracked() override;

  // What the systems and the service handlers use of the game.
  UserData& Player() override { return userData; }
  GameConfig* Settings() override { return gameConfig.get(); }
  NativeWrapper* Native() override;
  EventTracker* Tracker() override;
  BannerControl* Ads() override;
  DeepLinks* Notifications() override;
  BackendProfile* Backend() override;
  bool HasAnyProcess() const override;
  StateViews* Views() override;  // the view registry (MainViews.cpp)
  ADVFramework::Node& HostNode() override { return GetNode(); }
  bool GameReady() const override { return gameReady; }
  bool SetUpNotificationPopUp(const PushNotifData& data) override;

  const std::string& UrlScheme() const { return urlScheme; }
  DebugManager& Debug() { return *debugManager; }
  const std::string& ContentVersion() const { return contentVersion; }
  void SetContentVersion(std::string version) { contentVersion = std::move(version); }

  // What the download manager tells the game (MainContent.cpp).
  bool IsAppUpdated() const override;
  void AcknowledgeAppUpdate() override;
  void InstallLocalCatalogue(const BootupData& doc, bool firstTimePlaying) override;
  void InstallCatalogue(const BootupData& doc) override;
  void OnIconsLoaded(const BootupData& doc) override;
  void OnPromosLoaded(const BootupData& doc) override;
  bool LoadBundle(const std::string& bundleName, const std::string& path) override;
  bool HasPack(int64_t packId) const override;
  void OnPackBundleLoaded(int64_t packId) override;
  void SetOnlineTime(int64_t unixSeconds) override;
  GameState CurrentGameState() const override { return gameStateManager.currentState; }

  // What the web API's client asks of the game.
  bool CloudSaveReady() const override { return gameReady; }
  OnlineData CloudSaveSnapshot() override;
  void MergeCloudSave(const OnlineData& cloud) override;
  void SetApiTime(int64_t unixSeconds) override;
  void ShowDownloadFailed(int64_t packId, DownloadFailure why) override;

 protected:
  void Awake() override;
  void Update(float dt) override;

 private:
  void SuspendGame();
  void SaveOwnedPackOrder();
  // The web API's client: its server and this build's key, the game as its host, the sign-in.
  void ConnectOnline();
  // A line of the start-up trace (developer log), so the order can be seen and checked.
  static void StartupStep(const char* step);

  std::unique_ptr<DebugManager> debugManager;
  std::string urlScheme;
  bool doOnce = false;
  bool quitRequested = false;
  std::string contentVersion;
  int finishedPacks = -1;  // packs finished when last saved; -1 before the first count
};
