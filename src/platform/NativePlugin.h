#pragma once
// The device platform's own services that no other interface covers: alerts, connectivity,
// the system share sheet, mail, local notifications, permissions, opening links. It reports
// back through one receiver taking a method name and one string, as the device's plug-in does;
// reports run on the main thread, only inside Poll().
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The method names of the reports; each argument as noted.
namespace native_callback {
inline constexpr std::string_view kInternetAvailabilityChanged =
    "OnInternetAvailabilityChanged";                                               // "1" online, anything else offline
inline constexpr std::string_view kNativeAlertClicked = "OnNativeAlertClicked";    // "1" closed
inline constexpr std::string_view kShareSuccess = "OnShareSuccess";                // result text
inline constexpr std::string_view kShareFailed = "OnShareFailed";                  // result text
inline constexpr std::string_view kReceiveURLScheme = "OnReceiveURLScheme";        // the URL
inline constexpr std::string_view kBackButtonPressed = "OnBackButtonPressed";      // "1"
inline constexpr std::string_view kPermissionRequested = "OnPermissionRequested";  // "1" granted
}  // namespace native_callback

enum class DevicePermission { Storage };

struct NativeShare {
  std::string text;
  std::string subject;
  std::string imagePath;  // a file to attach (a screenshot); empty: text only
};

class INativePlugin {
 public:
  virtual ~INativePlugin() = default;
  // Replaces the receiver of the reports above.
  virtual void SetCallbackReceiver(std::function<void(std::string_view method, std::string_view arg)> receiver) = 0;
  // Shows a system alert with one button; OnNativeAlertClicked "1" when it closes.
  virtual void ShowAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
  // Connectivity now; changes come as OnInternetAvailabilityChanged.
  virtual bool IsInternetAvailable() const = 0;
  // Opens the system share sheet; OnShareSuccess or OnShareFailed follows.
  virtual void Share(const NativeShare& share) = 0;
  // Opens the mail app with a prepared message.
  virtual void SendMail(const std::string& recipient, const std::string& subject, const std::string& body) = 0;
  // Schedules a local notification `delaySeconds` from now under `id`, replacing one of that id.
  virtual void ScheduleLocalNotification(const std::string& title, const std::string& message, double delaySeconds,
                                         int id, int accentColorRgb) = 0;
  // Cancels the notification of that id, shown or pending; nothing when there is none.
  virtual void CancelLocalNotification(int id) = 0;
  virtual bool HasPermission(DevicePermission permission) const = 0;
  // Asks the player; OnPermissionRequested follows with the answer.
  virtual void RequestPermission(DevicePermission permission) = 0;
  // The app has been in the background since the flag was last cleared.
  virtual bool IsFromBackground() const = 0;
  virtual void ClearFromBackgroundFlag() = 0;
  // Hands a link to the system (browser, store page, another app).
  virtual void OpenUrl(const std::string& url) = 0;
  // Runs the reports that arrived since the last call; the frame loop calls it once a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
