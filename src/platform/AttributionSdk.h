#pragma once
// The install-attribution service: where the player came from, and the few events that tell
// the marketing side which installs play. Send-only; nothing comes back to the game.
#include <map>
#include <string>

namespace platform {

struct AttributionSettings {
  std::string devKey;
  std::string appId;         // the package id, e.g. "com.company.game"
  std::string pushSenderId;  // lets the service see uninstalls through push; empty: off
  bool debug = false;        // verbose logging of the service itself
};

class IAttributionSdk {
 public:
  virtual ~IAttributionSdk() = default;
  // Starts the service and reports the launch.
  virtual void Start(const AttributionSettings& settings) = 0;
  // Reports an in-app event with its values (as text).
  virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
  // Ties later events to the game's own player id.
  virtual void SetCustomerUserId(const std::string& userId) = 0;
};

}  // namespace platform
