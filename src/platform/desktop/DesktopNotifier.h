#pragma once
// Desktop notifications through libnotify, over the session bus. Without a session bus (a
// console, a container, CI) there is nothing to show them: SessionBusAvailable says so before
// anything tries to connect, and Show fails with that reason.
#include <string>

namespace platform::desktop {

class DesktopNotifier {
 public:
  explicit DesktopNotifier(std::string appName);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // A session bus address is set, or the per-user bus socket exists.
  static bool SessionBusAvailable();
  // Shows one notification now; false with the reason when it could not be shown.
  bool Show(const std::string& title, const std::string& message, std::string* error);

 private:
  std::string appName_;
  bool initialized_ = false;
};

}  // namespace platform::desktop
