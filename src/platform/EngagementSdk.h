#pragma once
// The engagement service: analytics events, user properties and virtual-item records; remote
// resources that carry the tunable game values; in-app messages whose buttons hand the game a
// link; remote notifications (push). Callbacks run on the main thread, only inside Poll().
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Resource id (e.g. "AdsConfig") -> attribute name -> value as text.
using RemoteResources = std::map<std::string, std::map<std::string, std::string>>;

// Push payload entries in the order received; nested values (such as "_sw") as JSON text.
using PushPayload = std::vector<std::pair<std::string, std::string>>;

struct EngagementSettings {
  int appId = 0;
  std::string apiKey;
  std::string appStoreType;      // e.g. "google"
  std::string pushSenderId;      // registers for push when not empty
  std::string pushTitle;         // title of pushes shown while the app is closed
  int notificationColorRgb = 0;  // accent colour of those notifications, 0xRRGGBB
};

class IEngagementSdk {
 public:
  virtual ~IEngagementSdk() = default;
  // Starts the service; resources and pushes may arrive from the next Poll on.
  virtual void Start(const EngagementSettings& settings) = 0;
  // Queues a named event ("Gameplay.ready") with optional payload.
  virtual void SendEvent(const std::string& name, const std::map<std::string, std::string>& payload) = 0;
  // Sets user properties ("user.QADevice" -> "false"); later values replace earlier ones.
  virtual void SetUserProperties(const std::map<std::string, std::string>& properties) = 0;
  // Records a purchase of a virtual item with in-game currency.
  virtual void RecordPurchase(const std::string& item, const std::string& currency, int cost, int quantity) = 0;
  // Sends the queued events now instead of at the service's next interval.
  virtual void SendQueuedEvents() = 0;

  // The last resource set received; nothing until the first one arrived this run.
  virtual std::optional<RemoteResources> Resources() const = 0;
  // Called with the full set each time it is received or changes.
  virtual void SetResourcesListener(std::function<void(const RemoteResources&)> listener) = 0;

  // Called when the player presses a custom-action button of an in-app message, with its link.
  virtual void SetMessageActionListener(std::function<void(const std::string& action)> listener) = 0;

  // Called for every push: arriving while the game runs, or the one that opened the app.
  virtual void SetPushListener(std::function<void(const PushPayload& payload)> listener) = 0;
  // The push token once registered; nothing before or without push.
  virtual std::optional<std::string> PushToken() const = 0;

  // Runs the callbacks whose results arrived since the last call; the frame loop calls it once
  // a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
