// A push payload comes from outside (the engagement service, a dropped file, the dev server):
// any text is a payload or is refused, and a payload becomes at most one queued record whose kind
// agrees with its gift id and link (none when its gift id is over the length limit); the same
// payload again adds nothing; its gift pays from 0 up to the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/log/Logger.h"
#include "notifications/NotificationHandler.h"
#include "notifications/NotificationManager.h"
#include "platform/devkit/LocalEngagementService.h"

namespace {
ADVFramework::ReleaseLogSink quiet;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ADVFramework::Logger::SetSink(&quiet);
  ADVFramework::Logger::SetErrorSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto payload = platform::devkit::LocalEngagementService::ParsePushPayload(text, nullptr);
  if (!payload) return 0;
  ADVFramework::Notification::NotificationManager manager;
  manager.ProcessPushNotif(*payload);
  manager.ProcessPushNotif(*payload);
  // The last "giftID" entry is the one the record takes.
  size_t giftIdBytes = 0;
  for (const auto& [key, value] : *payload)
    if (key == "giftID") giftIdBytes = value.size();
  if (giftIdBytes > NotificationGift::kMaxIdBytes) {
    if (!manager.Queue().empty()) std::abort();
    return 0;
  }
  if (manager.Queue().size() != 1) std::abort();
  const PushNotifData& record = manager.Queue().front();
  const bool gift = record.type == PushNotifType::Gift || record.type == PushNotifType::GiftURL;
  const bool link = record.type == PushNotifType::URL || record.type == PushNotifType::GiftURL;
  if (gift != !record.giftID.empty() || link != !record.url.empty()) std::abort();
  constexpr int kLimit = 1000;
  if (auto coins = NotificationHandler::GiftCoins(record.gift, kLimit); coins && (*coins < 0 || *coins > kLimit))
    std::abort();
  // The delivery form (a file or the server's answer) takes the same text without harm.
  auto delivery = platform::devkit::LocalEngagementService::ParseDelivery(text, nullptr);
  if (delivery && delivery->pushes.empty() && delivery->actions.empty()) std::abort();
  return 0;
}
