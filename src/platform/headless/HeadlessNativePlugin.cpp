/*
 * Imitates a device by recording requests in lists and putting its reports, each a method name and
 * an argument, in queue_. Poll hands them to the receiver in the order they were queued. The flags
 * set from the device side are read when a report is queued, so changing one afterwards does not
 * alter a report already waiting.
 */
#include "platform/headless/HeadlessNativePlugin.h"

namespace platform::headless {

namespace cb = native_callback;

void HeadlessNativePlugin::SetCallbackReceiver(std::function<void(std::string_view, std::string_view)> receiver) {
  receiver_ = std::move(receiver);
}

void HeadlessNativePlugin::ShowAlert(const std::string& title, const std::string& message, const std::string& button) {
  alerts_.push_back({title, message, button});
  ++openAlerts_;
}

// openAlerts_ is counted apart from alerts_, which also keeps the closed ones: two alerts shown
// and one closed leave one open and two recorded.
void HeadlessNativePlugin::CloseAlert() {
  if (openAlerts_ == 0) return;
  --openAlerts_;
  Queue(std::string(cb::kNativeAlertClicked), "1");
}

void HeadlessNativePlugin::Share(const NativeShare& share) {
  shares_.push_back(share);
  if (shareSucceeds_) Queue(std::string(cb::kShareSuccess), "shared");
  else Queue(std::string(cb::kShareFailed), "cancelled");
}

void HeadlessNativePlugin::SendMail(const std::string& recipient, const std::string& subject, const std::string& body) {
  mails_.push_back({recipient, subject, body});
}

void HeadlessNativePlugin::ScheduleLocalNotification(const std::string& title, const std::string& message,
                                                     double delaySeconds, int id, int accentColorRgb) {
  // Scheduling an id again replaces its earlier entry.
  scheduled_[id] = {title, message, delaySeconds, accentColorRgb};
}

void HeadlessNativePlugin::CancelLocalNotification(int id) {
  cancelled_.push_back(id);
  scheduled_.erase(id);
}

// Storage is the one permission that can be granted here; others read as not granted, and
// SetPermission ignores them.
bool HeadlessNativePlugin::HasPermission(DevicePermission permission) const {
  return permission == DevicePermission::Storage && storageGranted_;
}

void HeadlessNativePlugin::SetPermission(DevicePermission permission, bool granted) {
  if (permission == DevicePermission::Storage) storageGranted_ = granted;
}

void HeadlessNativePlugin::RequestPermission(DevicePermission permission) {
  ++permissionRequests_;
  // Asking does not grant anything: the answer repeats the current state, so a test sets the
  // permission before the game asks.
  Queue(std::string(cb::kPermissionRequested), HasPermission(permission) ? "1" : "0");
}

void HeadlessNativePlugin::SetInternetAvailable(bool online) {
  if (online == online_) return;
  online_ = online;
  Queue(std::string(cb::kInternetAvailabilityChanged), online ? "1" : "0");
}

void HeadlessNativePlugin::Queue(std::string method, std::string arg) {
  queue_.emplace_back(std::move(method), std::move(arg));
}

void HeadlessNativePlugin::Poll() {
  std::deque<std::pair<std::string, std::string>> due;
  // Swapped out first because a receiver may queue more reports, which would invalidate the loop's
  // iterators.
  due.swap(queue_);
  for (const auto& [method, arg] : due) {
    // A copy, so a receiver that replaces itself is not destroyed while it runs.
    auto receiver = receiver_;
    if (receiver) receiver(method, arg);
  }
}

}  // namespace platform::headless
