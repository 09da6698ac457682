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
  // Signed in without a social account: by the social account's token (its own account, or this
  // device's when none is linked yet). Signed in: links the social account (see above).
  void LoginWithFB() override;
  // Links the social account once it is logged in, and again after a switch of session (a frame).
  void Update();
  // The social account linked this session ("" while none).
  const std::string& LinkedSocialToken() const { return linkedToken; }
  bool IsLoggedIn() const override { return isLoggedIn; }
  int LoginWithFBCount() const { return loginWithFBCount; }

  // A session began: `accountChanged` when it is another account than the one before.
  std::function<void(bool accountChanged)> onSignedIn;

 private:
  void SignInByDevice();
  void Link(const std::string& token);
  // POST /auth/social with the token: signs in to the account it is linked to; `done(false)` when
  // none is.
  void SignInBySocial(const std::string& token, std::function<void(bool)> done);
  static std::string SocialToken();
  // Takes a session answer; false when it is not one.
  bool TakeSession(const ApiAnswer& answer);
  const std::string& Credential();

  SystemHost* main = nullptr;
  ApiClient* api = nullptr;
  std::string credential;
  bool signingIn = false;
  bool linking = false;
  std::string linkedToken;
  int loginWithFBCount = 0;
};
