#pragma once
// The framework's side of notifications, one for the process: the schedule of local reminders
// (saved under "LocalNotifKey"), the memory of claimed gifts (saved under "PushNotifKey") and the
// queue of pushes waiting to be shown, offered to the game once a second.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "notifications/PushNotifData.h"
#include "platform/EngagementSdk.h"

class NativeWrapper;

namespace ADVFramework::Notification {

class NotificationManager {
 public:
  // True when the game took the record (it is then removed from the queue).
  using OnReceiveData = std::function<bool(const PushNotifData& data)>;

  // Created on first use; ResetInstance drops it, so the next run starts afresh.
  static NotificationManager& Instance();
  static void ResetInstance();

  void Initialize(NativeWrapper& inNativeWrapper, OnReceiveData inOnReceiveData, int inNotifIconColor);
  // `delay` in seconds. With `save` false the schedule is saved by a later SaveSchedule (the
  // six reminders of a suspension are one write of the schedule, not six).
  void ScheduleLocalNotification(int id, const std::string& title, const std::string& message, double delay,
                                 bool save = true);
  void SaveSchedule();
  void CancelAllLocalNotifications();
  // Once a second: offers the queue to the game, then has the engagement service send its events.
  void Update();
  // The engagement service's push callback: the payload's entries in order, nested ones as JSON.
  void ProcessPushNotif(const platform::PushPayload& notificationJson);
  void ParsePushData(const std::map<std::string, std::string>& data);
  // The value under `key`; "" when absent.
  static std::string GetDataFromDictionary(const std::map<std::string, std::string>& data, const std::string& key);
  void ClaimGiftID(const std::string& giftID);

  bool IsInitialized() const { return initialized; }
  const NotificationSchedule& Schedule() const { return notificationSchedule; }
  const NotificationGift& Gifts() const { return notificationGift; }
  const std::vector<PushNotifData>& Queue() const { return cacheData; }

 private:
  bool IsGiftClaimed(const std::string& giftID) const;
  // Keeps the latest NotificationGift::kMaxRemembered claimed ids.
  void PruneGifts();

  const std::string localNotifIdKey = "LocalNotifKey";
  const std::string pushNotifKey = "PushNotifKey";
  const std::string giftIDKey = "giftID";
  const std::string urlKey = "url";
  const std::string giftKey = "gift";
  const std::string titleKey = "title";
  const std::string subtitleKey = "subtitle";
  const std::string bodyKey = "text";
  bool initialized = false;
  int notifIconColor = 0;
  NotificationSchedule notificationSchedule;
  NotificationGift notificationGift;
  std::vector<PushNotifData> cacheData;
  OnReceiveData onReceiveData;
  NativeWrapper* nativeWrapper = nullptr;
};

}  // namespace ADVFramework::Notification
