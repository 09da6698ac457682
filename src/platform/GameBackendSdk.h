#pragma once
// The hosted game backend: a player account reached by the device id or by a social-network
// token, and a small store of per-player values. Every call answers through its callback
// exactly once, on the main thread, inside Poll() (never within the call itself).
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct BackendLogin {
  bool ok = false;
  std::string playerId;       // the backend's id of the player
  bool newlyCreated = false;  // the login created the account
  std::string error;          // why it failed, for the log
};

struct BackendPlayerData {
  bool ok = false;
  std::map<std::string, std::string> values;  // only the keys that exist
  std::string error;
};

struct BackendResult {
  bool ok = false;
  std::string error;
};

class IGameBackendSdk {
 public:
  virtual ~IGameBackendSdk() = default;
  // Selects the game's title on the backend; before the first login.
  virtual void SetTitleId(const std::string& titleId) = 0;
  // Logs in with this device's id, creating the account when asked and none exists.
  virtual void LoginWithDeviceId(const std::string& deviceId, bool createAccount,
                                 std::function<void(const BackendLogin&)> done) = 0;
  // Logs in with the social network's access token.
  virtual void LoginWithSocialToken(const std::string& accessToken, bool createAccount,
                                    std::function<void(const BackendLogin&)> done) = 0;
  virtual bool IsLoggedIn() const = 0;
  // Reads the logged-in player's values for these keys; all keys when the list is empty.
  virtual void GetPlayerData(const std::vector<std::string>& keys,
                             std::function<void(const BackendPlayerData&)> done) = 0;
  // Writes the logged-in player's values; other keys stay.
  virtual void SetPlayerData(const std::map<std::string, std::string>& values,
                             std::function<void(const BackendResult&)> done) = 0;
  // Runs the callbacks whose answers arrived since the last call; the frame loop calls it once
  // a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
