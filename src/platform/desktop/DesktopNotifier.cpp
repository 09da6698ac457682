/*
 * Shows single desktop notifications through libnotify. The library is started by the first Show
 * that finds a session bus, and initialized_ carries that state on, so a failed start is tried
 * again next time and the destructor stops only what was started.
 */
#include "platform/desktop/DesktopNotifier.h"

#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cstdlib>

namespace platform::desktop {

DesktopNotifier::DesktopNotifier(std::string appName) : appName_(std::move(appName)) {}

DesktopNotifier::~DesktopNotifier() {
  if (initialized_) notify_uninit();
}

bool DesktopNotifier::SessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  // Reached only when no bus address is set: XDG_RUNTIME_DIR=/run/user/1000 leads to
  // /run/user/1000/bus, which must be a socket.
  const std::string socket = std::string(runtime) + "/bus";
  return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool DesktopNotifier::Show(const std::string& title, const std::string& message, std::string* error) {
  // Checked first: without a bus, GLib could try to start one.
  if (!SessionBusAvailable()) {
    if (error) *error = "no desktop session bus";
    return false;
  }
  if (!initialized_) {
    if (!notify_init(appName_.c_str())) {
      if (error) *error = "libnotify could not start";
      return false;
    }
    initialized_ = true;
  }
  NotifyNotification* n = notify_notification_new(title.c_str(), message.c_str(), nullptr);
  GError* err = nullptr;
  const bool shown = notify_notification_show(n, &err);
  if (!shown && error) *error = err && err->message ? err->message : "the notification was not shown";
  // GLib hands over the error object, so its text is copied into *error before it is freed.
  if (err) g_error_free(err);
  g_object_unref(G_OBJECT(n));
  return shown;
}

}  // namespace platform::desktop
