#include "notifications/NotificationManager.h"

#include <algorithm>

#include "core/ADV.h"
#include "core/GamePlatform.h"
#include "framework/json/Record.h"
#include "social/NativeWrapper.h"

namespace ADVFramework::Notification {

namespace {

std::unique_ptr<NotificationManager>& TheInstance() {
  static std::unique_ptr<NotificationManager> instance;
  return instance;
}

}  // namespace

NotificationManager& NotificationManager::Instance() {
  auto& instance = TheInstance();
  if (!instance) instance = std::make_unique<NotificationManager>();
  return *instance;
}

void NotificationManager::ResetInstance() {
  // The engagement service may outlive this run's manager: it must not call into a dead one.
  if (TheInstance() && TheInstance()->initialized)
    if (platform::IEngagementSdk* sdk = GamePlatform::Installed().engagement) sdk->SetPushListener({});
  TheInstance().reset();
}

void NotificationManager::Initialize(NativeWrapper& inNativeWrapper, OnReceiveData inOnReceiveData,
                                     int inNotifIconColor) {
  nativeWrapper = &inNativeWrapper;
  onReceiveData = std::move(inOnReceiveData);
  notifIconColor = inNotifIconColor;
  cacheData.clear();
  initialized = true;
  if (auto gifts = ADV::Save().GetData<NotificationGift>(pushNotifKey)) notificationGift = std::move(*gifts);
  else notificationGift = NotificationGift{};
  // A memory saved before its bounds (or written by hand) is brought within them; ids no push
  // can carry any more are of no use in it.
  std::vector<std::string>& ids = notificationGift.processedID;
  std::erase_if(ids, [](const std::string& id) { return id.size() > NotificationGift::kMaxIdBytes; });
  PruneGifts();
  if (auto schedule = ADV::Save().GetData<NotificationSchedule>(localNotifIdKey))
    notificationSchedule = std::move(*schedule);
  else notificationSchedule = NotificationSchedule{};
  if (platform::IEngagementSdk* sdk = GamePlatform::Installed().engagement)
    sdk->SetPushListener([this](const platform::PushPayload& payload) { ProcessPushNotif(payload); });
}

void NotificationManager::ScheduleLocalNotification(int id, const std::string& title, const std::string& message,
                                                    double delay, bool save) {
  if (nativeWrapper) nativeWrapper->ScheduleLocalNotification(title, message, delay, id, notifIconColor);
  std::vector<int>& ids = notificationSchedule.scheduledID;
  ids.push_back(id);
  if (ids.size() > NotificationSchedule::kMaxEntries)
    ids.erase(ids.begin(), ids.end() - NotificationSchedule::kMaxEntries);
  if (save) SaveSchedule();
}

void NotificationManager::SaveSchedule() { ADV::Save().SetData(localNotifIdKey, notificationSchedule); }

void NotificationManager::CancelAllLocalNotifications() {
  if (!nativeWrapper) return;
  for (int id : notificationSchedule.scheduledID) nativeWrapper->CancelLocalNotificationWithId(id);
}

void NotificationManager::Update() {
  if (cacheData.empty()) return;
  // Offered in order; a callback may queue more (or show a popup that does), so the records
  // taken are marked first and removed afterwards.
  std::vector<PushNotifData> offered = cacheData;
  std::vector<bool> taken(offered.size(), false);
  for (size_t i = 0; i < offered.size(); ++i) taken[i] = onReceiveData && onReceiveData(offered[i]);
  std::vector<PushNotifData> kept;
  for (size_t i = 0; i < offered.size(); ++i)
    if (!taken[i]) kept.push_back(std::move(offered[i]));
  // Records queued by the callbacks come after the ones that stayed.
  for (size_t i = offered.size(); i < cacheData.size(); ++i) kept.push_back(std::move(cacheData[i]));
  cacheData = std::move(kept);
  if (platform::IEngagementSdk* sdk = GamePlatform::Installed().engagement) sdk->SendQueuedEvents();
}

void NotificationManager::ProcessPushNotif(const platform::PushPayload& notificationJson) {
  // A later entry under the same key replaces an earlier one (a top-level "title" after "_sw"
  // wins over the one inside it, and the other way round).
  std::map<std::string, std::string> data;
  for (const auto& [key, value] : notificationJson) {
    if (key == "_sw") {
      // An entry that is not a JSON object gives no title or subtitle; the push is still taken.
      PushMediaData media;
      std::string error;
      if (!Json::FromJsonOverwrite(value, media, &error))
        ADV::Log(ADVLogType::GameNotif, "push: the _sw entry is unreadable: {0}", error);
      data.insert_or_assign(titleKey, media.title);
      data.insert_or_assign(subtitleKey, media.subtitle);
    }
    data.insert_or_assign(key, value);
  }
  ParsePushData(data);
}

void NotificationManager::ParsePushData(const std::map<std::string, std::string>& data) {
  PushNotifData record;
  record.url = GetDataFromDictionary(data, urlKey);
  record.giftID = GetDataFromDictionary(data, giftIDKey);
  record.gift = GetDataFromDictionary(data, giftKey);
  record.title = GetDataFromDictionary(data, titleKey);
  record.subtitle = GetDataFromDictionary(data, subtitleKey);
  record.message = GetDataFromDictionary(data, bodyKey);
  if (record.giftID.size() > NotificationGift::kMaxIdBytes) {
    ADV::Log(ADVLogType::GameNotif, "push dropped: its gift id is {0} bytes, above the limit of {1}",
             record.giftID.size(), NotificationGift::kMaxIdBytes);
    return;
  }
  if (!record.giftID.empty()) {
    if (IsGiftClaimed(record.giftID)) return;  // paid before: dropped without a trace
    record.type = record.url.empty() ? PushNotifType::Gift : PushNotifType::GiftURL;
  } else {
    record.type = record.url.empty() ? PushNotifType::None : PushNotifType::URL;
  }
  for (const PushNotifData& queued : cacheData)
    if (queued.giftID == record.giftID && queued.gift == record.gift && queued.url == record.url &&
        queued.type == record.type && queued.message == record.message)
      return;
  cacheData.push_back(std::move(record));
}

std::string NotificationManager::GetDataFromDictionary(const std::map<std::string, std::string>& data,
                                                       const std::string& key) {
  auto it = data.find(key);
  return it == data.end() ? std::string() : it->second;
}

bool NotificationManager::IsGiftClaimed(const std::string& giftID) const {
  const auto& ids = notificationGift.processedID;
  return std::find(ids.begin(), ids.end(), giftID) != ids.end();
}

void NotificationManager::ClaimGiftID(const std::string& giftID) {
  if (IsGiftClaimed(giftID) || giftID.size() > NotificationGift::kMaxIdBytes) return;
  notificationGift.processedID.push_back(giftID);
  PruneGifts();
  ADV::Save().SetData(pushNotifKey, notificationGift);
}

void NotificationManager::PruneGifts() {
  std::vector<std::string>& ids = notificationGift.processedID;
  if (ids.size() > NotificationGift::kMaxRemembered)
    ids.erase(ids.begin(), ids.end() - NotificationGift::kMaxRemembered);
}

}  // namespace ADVFramework::Notification
