#pragma once
// The device plug-in for tests and bots: nothing leaves the process. Every request is recorded
// for inspection, and the answers a device would give (alert closed, share done, permission
// answer, connectivity change) are queued and handed to the receiver in order at the next
// Poll(), as the device's plug-in does. Tests drive the device side through the setters.
//
// Starts online, not from the background, with the storage permission not granted, so the
// game's ask-for-permission path runs by default.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/NativePlugin.h"

namespace platform::headless {

struct NativeAlert {
  std::string title, message, button;
};

struct SentMail {
  std::string recipient, subject, body;
};

struct ScheduledNotification {
  std::string title, message;
  double delaySeconds = 0;
  int accentColorRgb = 0;
};

class HeadlessNativePlugin final : public INativePlugin {
 public:
  void SetCallbackReceiver(std::function<void(std::string_view method, std::string_view arg)> receiver) override;
  void ShowAlert(const std::string& title, const std::string& message, const std::string& button) override;
  bool IsInternetAvailable() const override { return online_; }
  void Share(const NativeShare& share) override;
  void SendMail(const std::string& recipient, const std::string& subject, const std::string& body) override;
  void ScheduleLocalNotification(const std::string& title, const std::string& message, double delaySeconds, int id,
                                 int accentColorRgb) override;
  void CancelLocalNotification(int id) override;
  bool HasPermission(DevicePermission permission) const override;
  void RequestPermission(DevicePermission permission) override;
  bool IsFromBackground() const override { return fromBackground_; }
  void ClearFromBackgroundFlag() override { fromBackground_ = false; }
  void OpenUrl(const std::string& url) override { openedUrls_.push_back(url); }
  // Runs the reports queued before the call; reports queued by the receiver wait for the next.
  // Without a receiver they are dropped, as the device's are.
  void Poll() override;

  // Device side. A change of connectivity queues one report; setting the current state, none.
  void SetInternetAvailable(bool online);
  // Closes the latest open alert as the player would; nothing when none is open.
  void CloseAlert();
  bool AlertShowing() const { return openAlerts_ > 0; }
  void SetShareSucceeds(bool succeeds) { shareSucceeds_ = succeeds; }
  void SetPermission(DevicePermission permission, bool granted);
  void SetFromBackground(bool fromBackground) { fromBackground_ = fromBackground; }
  // Queues any report, such as OnReceiveURLScheme for a link that opened the app.
  void Queue(std::string method, std::string arg);

  // What the game asked for, in order.
  const std::vector<NativeAlert>& Alerts() const { return alerts_; }
  const std::vector<NativeShare>& Shares() const { return shares_; }
  const std::vector<SentMail>& Mails() const { return mails_; }
  const std::map<int, ScheduledNotification>& Scheduled() const { return scheduled_; }
  // Every cancel asked for, in order (also of ids with nothing scheduled).
  const std::vector<int>& Cancelled() const { return cancelled_; }
  int PermissionRequests() const { return permissionRequests_; }
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
  size_t PendingReports() const { return queue_.size(); }

 private:
  std::function<void(std::string_view, std::string_view)> receiver_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool online_ = true;
  bool fromBackground_ = false;
  bool shareSucceeds_ = true;
  bool storageGranted_ = false;
  int openAlerts_ = 0;
  int permissionRequests_ = 0;
  std::vector<NativeAlert> alerts_;
  std::vector<NativeShare> shares_;
  std::vector<SentMail> mails_;
  std::map<int, ScheduledNotification> scheduled_;
  std::vector<int> cancelled_;
  std::vector<std::string> openedUrls_;
};

}  // namespace platform::headless
