#pragma once
// The game's side of notifications: the six reminders scheduled when the app is suspended and
// cancelled when it returns; when a queued push may be shown (as the notification popup); what
// a link does ("vexo://openPack:<id>" opens that pack, a web link goes to the platform).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notifications/DeepLinks.h"
#include "notifications/PushNotifData.h"

class SystemHost;
class GameSupport;

class NotificationHandler : public DeepLinks {
 public:
  // A link as read: its kind and, for a pack link, the pack id when the rest is a whole number.
  struct DeepLink {
    DeepLinkType type = DeepLinkType::NormalURL;
    std::string rest;  // a pack link's text after the prefix
    std::optional<int64_t> packId;
  };

  static constexpr std::string_view packLinkPrefix = "vexo://openPack:";

  void Init(SystemHost& inMain);
  void Update(float dtSec);
  // The app is suspended while the game is ready: the listed reminders are cancelled and, unless
  // the player switched notifications off, six new ones scheduled.
  void ScheduleLocalNotification();
  // The app returned: every listed reminder is cancelled.
  void CancelAllLocalNotification();
  // From the notification popup (true) or an in-app message's button (false).
  void ParseDeepLinkData(const std::string& url, bool fromPushNotification) override;
  // The manager's offer of a queued push: true when the popup now shows it.
  bool OnReceiveData(const PushNotifData& data);
  void ClaimGift(const std::string& giftID);

  // The notification popup's actions: the gift's coins paid once (and its id claimed); a web
  // link handed to the platform.
  void PayGift(const PushNotifData& data);
  void OpenWebLink(const std::string& url);

  static DeepLink ReadDeepLink(std::string_view url);
  // An http or https address with a host, printable ASCII only: the only links handed on.
  static bool IsWebLink(std::string_view url);
  // The coins of a gift's text: a whole number from 0 up that an int holds, paid up to
  // `limit`; nothing for anything else.
  static std::optional<int> GiftCoins(std::string_view gift, int limit);

 private:
  // The popups over which a pack link does nothing (the pack popup's own modes and the coins one).
  static bool BlocksPackLink(int popUpState);

  SystemHost* main = nullptr;
  float updateTick = 1;
  float dtBuff = 0;
  std::string packLink = std::string(packLinkPrefix);
};
