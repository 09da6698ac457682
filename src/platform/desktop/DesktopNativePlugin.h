#pragma once
// The desktop build's native bridge: what a phone's plug-in does, done the desktop's way.
//  - Connectivity: whether a non-loopback interface is up with a routable address, asked of the
//    system at construction and again inside Poll() at most every few seconds. It sends nothing,
//    so it is an approximation (a LAN without a route out counts as online). ForceOffline is
//    for QA.
//  - Alerts: an SDL message box. It blocks the main thread until closed (frames stop), which is
//    acceptable on the desktop; OnNativeAlertClicked "1" follows even when no box could be shown,
//    so the game never waits for an alert nobody sees.
//  - Share: there is no share sheet. With a shareSheet option (the devkit's, which keeps each
//    share in a folder) it goes there and its answer is reported; otherwise the text goes to the
//    clipboard (needs the window's video subsystem), reported as OnShareSuccess "clipboard", and
//    an image is not carried.
//  - Mail and links: http, https and mailto links go to the desktop's handler via xdg-open,
//    started directly (no shell); other schemes (store links) are reported and not opened.
//  - Local notifications: kept on disk with their due time (a JSON file, replaced atomically on
//    each change), so a schedule outlives the run; while the game runs, Poll() shows a due one as
//    a desktop notification (libnotify) when a session bus exists, else writes it to the log,
//    and drops it from the schedule. Nothing shows them while the game is not running. The file
//    is read only when it is a regular file (not a link, a FIFO or a device) of at most
//    kMaxScheduleBytes; at most kMaxDueShown due reminders are shown at once, the rest dropped
//    with one line in the log.
//  - Permissions are always granted. The background flag is set by OnFocusLost().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/NativePlugin.h"
#include "platform/desktop/DesktopNotifier.h"

namespace platform::desktop {

struct DesktopNativeOptions {
  // Whether the machine is online; empty: HasActiveNetworkInterface.
  std::function<bool()> connectivityProbe;
  // Monotonic seconds that pace the re-check; empty: std::chrono::steady_clock.
  std::function<double()> monotonicSeconds;
  double connectivityRecheckSeconds = 3;
  // Hands an accepted link to the system; false with a reason when it could not. Empty:
  // SpawnXdgOpen, whose processes Poll() reaps.
  std::function<bool(const std::string& url, std::string* error)> launcher;
  // Takes a share in place of the clipboard: true with the target, or false with the reason.
  std::function<bool(const NativeShare& share, std::string* result)> shareSheet;
  // Where the local-notification schedule is kept; empty: in memory only.
  std::string scheduleFile;
  // Real time in Unix seconds for due times; empty: the system clock.
  std::function<double()> wallSeconds;
  // Shows a due notification: true when shown, false with the reason. Empty: libnotify.
  std::function<bool(const std::string& title, const std::string& message, std::string* error)> notifier;
};

// A local notification waiting for its time.
struct DesktopReminder {
  std::string title, message;
  double dueUnixSeconds = 0;
  int accentColorRgb = 0;
};

class DesktopNativePlugin final : public INativePlugin {
 public:
  explicit DesktopNativePlugin(DesktopNativeOptions options = {});
  ~DesktopNativePlugin() override;
  DesktopNativePlugin(const DesktopNativePlugin&) = delete;
  DesktopNativePlugin& operator=(const DesktopNativePlugin&) = delete;

  void SetCallbackReceiver(std::function<void(std::string_view method, std::string_view arg)> receiver) override;
  void ShowAlert(const std::string& title, const std::string& message, const std::string& button) override;
  bool IsInternetAvailable() const override { return reportedOnline_; }
  void Share(const NativeShare& share) override;
  void SendMail(const std::string& recipient, const std::string& subject, const std::string& body) override;
  void ScheduleLocalNotification(const std::string& title, const std::string& message, double delaySeconds, int id,
                                 int accentColorRgb) override;
  void CancelLocalNotification(int id) override;
  bool HasPermission(DevicePermission) const override { return true; }
  void RequestPermission(DevicePermission permission) override;
  bool IsFromBackground() const override { return fromBackground_; }
  void ClearFromBackgroundFlag() override { fromBackground_ = false; }
  void OpenUrl(const std::string& url) override;
  // Re-checks connectivity when due, reaps finished xdg-open processes, then runs the reports
  // queued before the call.
  void Poll() override;

  // QA: report offline whatever the interfaces say; a change of the reported state queues one
  // report.
  void ForceOffline(bool offline);
  // The window lost focus: the player switched away.
  void OnFocusLost() { fromBackground_ = true; }
  // The game keeps six reminders; a schedule file far larger is not the game's.
  static constexpr std::uint64_t kMaxScheduleBytes = 1u << 20;
  static constexpr size_t kMaxDueShown = 8;

  // Notifications waiting for their time, by id.
  const std::map<int, DesktopReminder>& Scheduled() const { return scheduled_; }
  // The schedule's file text for these reminders, and back; a text that is not one gives
  // nothing, with the reason (entries of the wrong shape are left out).
  static std::string ScheduleToJson(const std::map<int, DesktopReminder>& reminders);
  static std::optional<std::map<int, DesktopReminder>> ScheduleFromJson(std::string_view json, std::string* error);

  // A non-loopback interface is up and running with an address that is not link-local.
  static bool HasActiveNetworkInterface();
  // Only printable ASCII (no controls, spaces or bytes past 0x7E), scheme http or https with a
  // host, or mailto.
  static bool IsOpenableUrl(std::string_view url);
  // Percent-encodes every byte except letters, digits and "-._~" (and those in `keep`).
  static std::string PercentEncode(std::string_view text, std::string_view keep = {});
  // A mailto: link; line breaks in the body become CRLF, as mail links require.
  static std::string MailtoUrl(std::string_view recipient, std::string_view subject, std::string_view body);
  // Starts xdg-open with the URL as its only argument, without a shell; the process id, or -1
  // with the reason.
  static int SpawnXdgOpen(const std::string& url, std::string* error);

 private:
  void Queue(std::string_view method, std::string arg);
  void UpdateReported();
  double Now() const;
  double WallNow() const;
  void LoadSchedule();
  void SaveSchedule();
  void ShowDueReminders();

  DesktopNativeOptions options_;
  std::function<void(std::string_view, std::string_view)> receiver_;
  std::vector<std::pair<std::string, std::string>> queue_;
  bool detectedOnline_ = false;
  bool forcedOffline_ = false;
  bool reportedOnline_ = false;
  double lastCheck_ = 0;
  bool fromBackground_ = false;
  std::map<int, DesktopReminder> scheduled_;
  double lastReminderCheck_ = -1e300;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::vector<int> children_;  // xdg-open processes not yet reaped
};

}  // namespace platform::desktop
