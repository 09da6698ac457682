#pragma once
// STAND-IN for the engagement service, for developer builds and tests. It talks to no server.
//
// Real here:
//  - events, user properties and purchases are recorded, in memory and as one JSON object per
//    line in a local log file (appended, never through a link; written on SendQueuedEvents, when
//    64 KiB are waiting and at destruction; at 8 MiB it becomes "<log>.1" and a new one starts);
//  - remote resources are read from a local JSON file, {"AdsConfig":{"key":"value",...},...},
//    and delivered once, on the first Poll() at or after a delay after Start(), as the service's
//    first fetch would be; values may be strings, numbers or booleans and arrive as text;
//  - callbacks run only inside Poll(), with the semantics of the interface.
// Only pretended:
//  - nothing is sent anywhere; the app id and key are not checked;
//  - in-app message actions and pushes arrive when a test or the QA driver injects them, from
//    files dropped into an inbox folder, or from the dev server (polled); the push token is a
//    fixed development token, not a registration;
//  - "offline" is a switch (Offline), not a network state.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/EngagementSdk.h"
#include "platform/WebRequests.h"

namespace platform::devkit {

struct LocalEngagementOptions {
  // Seconds on the game's clock (e.g. IFrameClock::SecondsSinceStartup); empty: real time since
  // construction.
  std::function<double()> now;
  // The resources file; empty: none, only what SetResources scripts.
  std::string resourcesPath;
  // Delivery of the file's resources comes this long after Start().
  double resourcesDelaySeconds = 0;
  // The event log (JSON lines, appended, folder made when missing); empty: memory only.
  std::string eventLogPath;
  // Deliveries dropped as files: every "*.json" file here (written elsewhere and renamed in, so
  // it is whole) is read, delivered and removed; one that is not a delivery is renamed to
  // "<name>.rejected" and reported. Only the folder itself is read, never through a link, and of
  // it only regular files: a link, a FIFO or a device among them is set aside the same way,
  // unread (a folder is left alone). Empty: no inbox.
  std::string inboxDir;
  // Deliveries from the dev server: GET this address every `serverPollSeconds`; it answers with
  // the deliveries queued there (a JSON array, or one object). Needs `web`. Empty: none.
  std::string serverUrl;
  IWebRequests* web = nullptr;
  double serverPollSeconds = 2;
};

// One delivery's text: {"push": {payload members}} and/or {"action": "link of an in-app
// message's button"}; an array of such objects holds several.
struct EngagementDelivery {
  std::vector<PushPayload> pushes;
  std::vector<std::string> actions;
};

// One recorded call: type "event" (name, payload), "userProperties" (payload) or "purchase"
// (name is the item; payload has currency, cost, quantity).
struct EngagementRecord {
  std::string type;
  std::string name;
  std::map<std::string, std::string> payload;
  double time = 0;  // the clock when recorded
};

class LocalEngagementService final : public IEngagementSdk {
 public:
  static constexpr std::string_view kDevelopmentPushToken = "pellumo-devkit-push-token";

  explicit LocalEngagementService(LocalEngagementOptions options = {});
  ~LocalEngagementService() override;
  LocalEngagementService(const LocalEngagementService&) = delete;
  LocalEngagementService& operator=(const LocalEngagementService&) = delete;

  // Reads the resources file now; a file that cannot be read or parsed is reported and gives
  // no delivery. A second Start is reported and ignored.
  void Start(const EngagementSettings& settings) override;
  void SendEvent(const std::string& name, const std::map<std::string, std::string>& payload) override;
  void SetUserProperties(const std::map<std::string, std::string>& properties) override;
  void RecordPurchase(const std::string& item, const std::string& currency, int cost, int quantity) override;
  void SendQueuedEvents() override;

  std::optional<RemoteResources> Resources() const override { return resources_; }
  void SetResourcesListener(std::function<void(const RemoteResources&)> listener) override;
  void SetMessageActionListener(std::function<void(const std::string&)> listener) override;
  void SetPushListener(std::function<void(const PushPayload&)> listener) override;
  std::optional<std::string> PushToken() const override { return pushToken_; }
  // After Start and while online: delivers the resource sets that are due (in order of their
  // time), then injected message actions and pushes. Those wait while their listener is unset.
  void Poll() override;

  // Scripts a resource set delivered on the first Poll at or after `deliverAt` on the clock.
  void SetResources(RemoteResources resources, double deliverAt);
  // While offline nothing is delivered; deliveries wait.
  void Offline(bool offline) { offline_ = offline; }
  void InjectMessageAction(std::string action);
  void InjectPush(PushPayload payload);

  const std::vector<EngagementRecord>& SentEvents() const { return sent_; }
  // The user properties as merged so far.
  const std::map<std::string, std::string>& UserProperties() const { return userProperties_; }

  // The resources in a file's text; nothing, with the reason, when it is not JSON or not an
  // object. Members of any other shape are reported and left out.
  static std::optional<RemoteResources> ParseResources(std::string_view json, std::string* error);
  // A push payload from a JSON object's text: its members in order, strings as they are,
  // numbers and booleans as their text, null as "", objects and arrays as their JSON text.
  // Nothing, with the reason, when the text is not a JSON object.
  static std::optional<PushPayload> ParsePushPayload(std::string_view json, std::string* error);
  // The deliveries in a dropped file's or the server's text; nothing, with the reason, when it
  // holds none in the shapes above (a member of another shape is an error too).
  static std::optional<EngagementDelivery> ParseDelivery(std::string_view json, std::string* error);
  // Files above this size in the inbox are rejected unread.
  static constexpr std::uintmax_t kMaxDeliveryBytes = 64 * 1024;
  // The event log's size before it is set aside as "<log>.1".
  static constexpr std::uintmax_t kMaxEventLogBytes = 8u << 20;

  // One log line (no newline) for a record: valid JSON whatever its text holds.
  static std::string ToJsonLine(const EngagementRecord& record);

 private:
  void Record(EngagementRecord record);
  void FlushLog();
  void ScanInbox();
  void PollServer();
  void Take(EngagementDelivery delivery);
  double Now() const;

  LocalEngagementOptions options_;
  double constructedAt_ = 0;
  bool started_ = false;
  bool offline_ = false;
  std::optional<std::string> pushToken_;
  std::optional<RemoteResources> resources_;
  std::vector<std::pair<double, RemoteResources>> pending_;  // sorted by time
  std::vector<std::string> actions_;
  std::vector<PushPayload> pushes_;
  std::function<void(const RemoteResources&)> resourcesListener_;
  std::function<void(const std::string&)> actionListener_;
  std::function<void(const PushPayload&)> pushListener_;
  std::vector<EngagementRecord> sent_;
  std::map<std::string, std::string> userProperties_;
  std::string logWaiting_;  // lines not yet appended to the event log
  bool logFailed_ = false;
  bool inboxRefused_ = false;  // said once until the inbox is a folder again
  double lastInboxScan_ = -1e300;
  double lastServerPoll_ = -1e300;
  std::shared_ptr<IWebRequest> serverRequest_;
  bool serverFailing_ = false;  // reported once per run of failures
};

}  // namespace platform::devkit
