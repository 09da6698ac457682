#pragma once
// The offerwall: a second ad network used only for its wall of offers that pay credits. The
// ads manager shows it by placement and hears of credits earned. Events run on the main thread,
// only inside Poll().
#include <functional>
#include <map>
#include <string>

namespace platform {

// One member per event; unset members are not called.
struct OfferwallEvents {
  std::function<void(bool available)> availabilityChanged;
  std::function<void()> opened;
  std::function<void(const std::string& error)> showFailed;
  std::function<void()> closed;
  // Credits earned since the last report: "credits" (this report) and "totalCredits", as text.
  std::function<void(const std::map<std::string, std::string>& credit)> credited;
  std::function<void(const std::string& error)> creditRequestFailed;
};

class IOfferwallSdk {
 public:
  virtual ~IOfferwallSdk() = default;
  // Replaces the event receivers.
  virtual void SetEventListener(OfferwallEvents events) = 0;
  // Credits reported to the app (true) rather than only to a server of ours.
  virtual void SetClientSideCredits(bool clientSide) = 0;
  // Starts the service with the app key, for the offerwall only; availabilityChanged follows.
  virtual void Init(const std::string& appKey) = 0;
  // Checks its own setup and logs what is missing (a developer aid; changes nothing).
  virtual void ValidateIntegration() = 0;
  // The app goes to the background (true) or returns (false).
  virtual void SetPaused(bool paused) = 0;
  // Opens the wall for the placement; opened or showFailed follows.
  virtual void ShowOfferwall(const std::string& placement) = 0;
  // Asks for credits earned and not yet reported; credited or creditRequestFailed follows.
  virtual void RequestCredits() = 0;
  // Runs the events that arrived since the last call; the frame loop calls it once a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
