/*
 * Forwards the game's device requests to the platform's native plug-in, held as a plain pointer
 * that Init fetches from the installed platform and that this class does not own. Until Init has
 * run, or where the platform has no plug-in, queries answer false and requests do nothing.
 */
#include "social/NativeWrapper.h"

#include "core/GamePlatform.h"
#include "platform/NativePlugin.h"

void NativeWrapper::Init() { plugin = GamePlatform::Installed().native; }

bool NativeWrapper::IsInternetAvailable() const { return plugin && plugin->IsInternetAvailable(); }

void NativeWrapper::ShowNativeAlert(const std::string& title, const std::string& message, const std::string& button) {
  if (!plugin) return;
  // Raised before the plug-in is called, so IsShowingNativeAlert already answers true if anything
  // asks while ShowAlert runs. Without a plug-in the flag stays as it was.
  nativeAlertShowing = true;
  plugin->ShowAlert(title, message, button);
}

bool NativeWrapper::CheckStoragePermission() const {
  return plugin && plugin->HasPermission(platform::DevicePermission::Storage);
}

void NativeWrapper::RequestStoragePermission() {
  if (plugin) plugin->RequestPermission(platform::DevicePermission::Storage);
}

bool NativeWrapper::IsFromBackground() const { return plugin && plugin->IsFromBackground(); }

void NativeWrapper::ClearFromBackgroundFlag() {
  if (plugin) plugin->ClearFromBackgroundFlag();
}

void NativeWrapper::OpenURL(const std::string& url) {
  if (plugin) plugin->OpenUrl(url);
}

bool NativeWrapper::Share(const std::string& text, const std::string& subject, const std::string& imagePath) {
  if (!plugin) return false;
  plugin->Share(platform::NativeShare{text, subject, imagePath});
  // True means only that the request was handed over, not that anything was shared.
  return true;
}

void NativeWrapper::ScheduleLocalNotification(const std::string& title, const std::string& message, double delay,
                                              int id, int accentColorRgb) {
  if (plugin) plugin->ScheduleLocalNotification(title, message, delay, id, accentColorRgb);
}

void NativeWrapper::CancelLocalNotificationWithId(int id) {
  if (plugin) plugin->CancelLocalNotification(id);
}
