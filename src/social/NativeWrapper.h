#pragma once
// The game's side of the device plug-in: connectivity, alerts, permissions, the background
// flag and links.
#include <string>

namespace platform {
class INativePlugin;
}

class NativeWrapper {
 public:
  bool nativeAlertShowing = false;

  void Init();
  bool IsInternetAvailable() const;
  bool IsShowingNativeAlert() const { return nativeAlertShowing; }
  void ShowNativeAlert(const std::string& title, const std::string& message, const std::string& button);
  bool CheckStoragePermission() const;
  void RequestStoragePermission();
  bool IsFromBackground() const;
  void ClearFromBackgroundFlag();
  void OpenURL(const std::string& url);
  // A local notification `delay` seconds from now under `id` (replacing one of that id).
  void ScheduleLocalNotification(const std::string& title, const std::string& message, double delay, int id,
                                 int accentColorRgb);
  void CancelLocalNotificationWithId(int id);
  // The system share sheet with a text and a file to attach (empty: none); the outcome comes
  // back as OnShareSuccess or OnShareFailed.
  bool Share(const std::string& text, const std::string& subject, const std::string& imagePath);

 private:
  platform::INativePlugin* plugin = nullptr;
};
