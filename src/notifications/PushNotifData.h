#pragma once
// The records of notifications: a push as the game keeps it, its media entry, the saved
// schedule of local reminders and the memory of claimed gifts; and the kinds of links.
#include <string>
#include <vector>

#include "framework/json/Fields.h"

enum class PushNotifType : int {
  None = 0,     // text only
  Gift = 1,     // a coin gift, no link
  URL = 2,      // a link, no gift
  GiftURL = 3,  // a gift and a link
  Ignored = 4,  // never produced
};

// The payload's "_sw" entry: the engagement service's rich-push texts.
struct PushMediaData {
  std::string title;
  std::string body;
  std::string subtitle;
  ADV_FIELDS(PushMediaData, title, body, subtitle)
};

struct PushNotifData {
  std::string giftID;
  std::string url;
  std::string gift;  // the number of coins as text
  std::string title;
  std::string subtitle;
  std::string message;  // the body text
  PushMediaData mediaData;
  PushNotifType type = PushNotifType::None;
  ADV_FIELDS(PushNotifData, giftID, url, gift, title, subtitle, message, mediaData, type)
};

// The reminder ids scheduled, in order; each suspension appends its six again. Only the latest
// kMaxEntries are kept: the ids repeat, so older entries name nothing the newer ones don't, and an
// unbounded list grew the saved record and the cancel at every suspension without end.
struct NotificationSchedule {
  static constexpr size_t kMaxEntries = 60;  // ten suspensions' worth
  std::vector<int> scheduledID;
  ADV_FIELDS(NotificationSchedule, scheduledID)
};

// The gift ids already paid, kept across runs so a gift pays once, oldest first. Only the
// latest kMaxRemembered are kept: a gift claimed before those can be claimed again. At a few gifts
// a week that is years; a flood of new gifts that pushes an old id out pays no more than those
// gifts themselves would. An id longer than kMaxIdBytes is refused with its push, so the record
// stays within about 130 kB.
struct NotificationGift {
  static constexpr size_t kMaxRemembered = 1000;
  static constexpr size_t kMaxIdBytes = 128;
  std::vector<std::string> processedID;
  ADV_FIELDS(NotificationGift, processedID)
};

enum class DeepLinkType : int {
  NormalURL = 0,
  Pack = 3,
};
