#pragma once
// What the game's systems and service handlers use of the running game: the records and
// managers they work with and the few game actions they take (pay coins, save the player).
// Main implements it and hands itself to their Init, so no system sees the root object.
class BannerControl;
class BackendProfile;
class BundleStore;
class DeepLinks;
class EventTracker;
class GameClock;
class GameStates;
class NativeWrapper;
class PackAccess;
class StateViews;
class UserData;
struct GameConfig;
struct PushNotifData;
namespace ADVFramework {
class Node;
}

class SystemHost {
 public:
  virtual UserData& Player() = 0;
  // Null until start-up has made them (a test may run a system without).
  virtual GameConfig* Settings() = 0;
  // The service handlers a system or another handler uses (the service container owns them).
  virtual NativeWrapper* Native() = 0;
  virtual EventTracker* Tracker() = 0;
  virtual BannerControl* Ads() = 0;
  virtual DeepLinks* Notifications() = 0;
  virtual BackendProfile* Backend() = 0;
  // A native alert, an ad, a social network operation or a share is in progress.
  virtual bool HasAnyProcess() const = 0;
  virtual GameStates& States() = 0;
  virtual BundleStore& Assets() = 0;
  virtual GameClock& Clock() = 0;
  virtual PackAccess& Packs() = 0;
  // The views the states show; null before the first scene has a view registry.
  virtual StateViews* Views() = 0;
  // The root object's node (what lives as long as the game, such as the ads' callbacks).
  virtual ADVFramework::Node& HostNode() = 0;

  // Pays (or, negative, spends) coins: tracked, shown at `objPos`, saved.
  virtual void AddCoin(int val, ADVFramework::Node* objPos) = 0;
  // Saves the player record under "userData".
  virtual void SaveUserData() = 0;
  // The device reports a connection.
  virtual bool InternetAvailable() const = 0;
  // The first home (or force-update) screen has been entered.
  virtual bool GameReady() const = 0;
  // Puts a notification's text and gift on the notification popup; false when there is none.
  virtual bool SetUpNotificationPopUp(const PushNotifData& data) = 0;

 protected:
  ~SystemHost() = default;
};
