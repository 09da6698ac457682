#pragma once
// The game backend's profile: the player's account on the game's API server. At start it signs
// in with this device's credential (random, made once and kept in the store; a secret, so never
// in the player record, the cloud save or the log), or resumes the kept session by its refresh
// token, so a restart is the same player. After the social login it links the social account
// (LoginWithFB); when that account already belongs to another of the player's accounts, the
// session switches to it.
#include <functional>
#include <string>

#include "online/BackendProfile.h"

class SystemHost;
class ApiClient;
struct ApiAnswer;

class PlayfabHandler : public BackendProfile {
 public:
  // The store's keys: the device credential, the session's refresh token, the player's id.
  static constexpr const char* kCredentialKey = "apiDeviceCredential";
  static constexpr const char* kRefreshKey = "apiRefreshToken";
  static constexpr const char* kPlayerKey = "apiPlayerId";

  bool isLoggedIn = false;
  std::string playerId;

  void Init(SystemHost& inMain) { main = &inMain; }
  void Attach(ApiClient& inApi);
  // Signs in unless signed in or signing in already.
  void SignIn();
  // Links the connected social account to this player (see above).
  void LoginWithFB() override;
  bool IsLoggedIn() const override { return isLoggedIn; }
  int LoginWithFBCount() const { return loginWithFBCount; }

  // A session began: `accountChanged` when it is another account than the one before.
  std::function<void(bool accountChanged)> onSignedIn;

 private:
  void SignInByDevice();
  // Takes a session answer; false when it is not one.
  bool TakeSession(const ApiAnswer& answer);
  const std::string& Credential();

  SystemHost* main = nullptr;
  ApiClient* api = nullptr;
  std::string credential;
  bool signingIn = false;
  bool linking = false;
  int loginWithFBCount = 0;
};
