/*
 * Keeps one player session on the API server, moving it between a resumed token, the device
 * credential and a social account. Each way in ends in TakeSession, which hands the tokens to the
 * ApiClient, stores them and raises onSignedIn; a failed resume falls back to the device. Answers
 * arrive later through callbacks, so signingIn and linking mark work under way and hold off a
 * second attempt. Attach must come first, since SignIn does nothing without the client. Update
 * then links the social account once a session stands.
 */
#include "online/PlayfabHandler.h"

#include "core/ADV.h"
#include "core/AppManager.h"
#include "data/SaveDataManager.h"
#include "framework/json/Record.h"
#include "online/ApiClient.h"
#include "platform/Random.h"

namespace {

namespace Json = ADVFramework::Json;

struct SessionReply {
  std::string playerId;
  std::string accessToken;
  std::string refreshToken;
  ADV_FIELDS(SessionReply, playerId, accessToken, refreshToken)
};

struct DeviceRequest {
  std::string deviceId;
  ADV_FIELDS(DeviceRequest, deviceId)
};

// Body of both /auth/social and /auth/link; the two callers here send create as false.
struct SocialRequest {
  std::string accessToken;
  bool create = false;
  ADV_FIELDS(SocialRequest, accessToken, create)
};

struct RefreshRequest {
  std::string refreshToken;
  ADV_FIELDS(RefreshRequest, refreshToken)
};

// 256 bits: guessing another device's account is out of reach.
constexpr std::size_t kCredentialBytes = 32;

}  // namespace

void PlayfabHandler::Attach(ApiClient& inApi) {
  api = &inApi;
  api->onRefreshed = [](const std::string& refresh) { ADV::Save().SetString(kRefreshKey, refresh); };
  // The stored refresh token goes before SignIn runs: with it gone, SignIn takes the device path
  // instead of offering the lost session again.
  api->onSessionLost = [this] {
    isLoggedIn = false;
    ADV::Save().Remove(kRefreshKey);
    SignIn();
  };
}

// Looks in memory, then in the store, and makes a new credential only when both are empty. A
// failed random source leaves it empty and unstored, so the next call tries again.
const std::string& PlayfabHandler::Credential() {
  if (!credential.empty()) return credential;
  credential = ADV::Save().GetString(kCredentialKey);
  if (credential.empty()) {
    credential = platform::RandomHex(kCredentialBytes);
    if (!credential.empty()) ADV::Save().SetString(kCredentialKey, credential);
  }
  return credential;
}

bool PlayfabHandler::TakeSession(const ApiAnswer& answer) {
  std::optional<SessionReply> reply =
      answer.status == 200 ? Json::FromJson<SessionReply>(answer.body) : std::optional<SessionReply>{};
  if (!reply || reply->accessToken.empty() || reply->refreshToken.empty() || reply->playerId.empty()) return false;
  // Compared before playerId is overwritten, and the stored id is read before the transaction
  // below replaces it. After a restart playerId is still empty, so changed is false; a stored A
  // and an answer for B are still reported as a changed account through the stored id.
  const bool changed = !playerId.empty() && playerId != reply->playerId;
  const std::string before = ADV::Save().GetString(kPlayerKey);
  playerId = reply->playerId;
  // What was asked for the other account is moot: the sync after the switch sends anew.
  if (changed) api->DropSessionCalls();
  api->SetSession(reply->accessToken, reply->refreshToken);
  {
    SaveTransaction together(ADV::Save());
    ADV::Save().SetString(kRefreshKey, reply->refreshToken);
    ADV::Save().SetString(kPlayerKey, playerId);
  }
  isLoggedIn = true;
  ADV::Log(ADVLogType::MgrOnline, "Signed in as player {0}", playerId);
  if (onSignedIn) onSignedIn(changed || (!before.empty() && before != playerId));
  return true;
}

void PlayfabHandler::SignIn() {
  if (!api || isLoggedIn || signingIn) return;
  signingIn = true;
  const std::string refresh = ADV::Save().GetString(kRefreshKey);
  if (refresh.empty()) return SignInByDevice();
  // The kept session first: it may be an account the social login switched to.
  ApiClient::Call call;
  call.method = "POST";
  call.path = "/auth/refresh";
  call.body = Json::ToJson(RefreshRequest{refresh});
  call.slot = "sign-in";
  call.done = [this](const ApiAnswer& answer) {
    if (TakeSession(answer)) {
      signingIn = false;
      return;
    }
    // signingIn stays set across the fallback; SignInByDevice clears it when it gives up or gets
    // its answer.
    ADV::Save().Remove(kRefreshKey);
    SignInByDevice();
  };
  api->Send(std::move(call));
}

void PlayfabHandler::SignInByDevice() {
  const std::string& id = Credential();
  if (id.empty()) {
    signingIn = false;
    ADV::Log(ADVLogType::MgrOnline, "No device credential: the random source failed");
    return;
  }
  ApiClient::Call call;
  call.method = "POST";
  call.path = "/auth/device";
  call.body = Json::ToJson(DeviceRequest{id});
  call.slot = "sign-in";
  call.done = [this](const ApiAnswer& answer) {
    signingIn = false;
    if (!TakeSession(answer)) ADV::Log(ADVLogType::MgrOnline, "Sign-in refused ({0} {1})", answer.status, answer.error);
  };
  api->Send(std::move(call));
}

std::string PlayfabHandler::SocialToken() {
  platform::ISocialSdk* social = ADVFramework::AppManager::Platform().social;
  return social && social->IsLoggedIn() ? social->AccessToken().token : std::string();
}

// An existing session gets the token linked; without one, the token itself is tried as a sign-in.
// The count rises on each call, even one that then does nothing.
void PlayfabHandler::LoginWithFB() {
  ++loginWithFBCount;
  const std::string token = SocialToken();
  if (!api || token.empty() || linking) return;
  if (isLoggedIn) return Link(token);
  if (signingIn) return;  // the device's sign-in under way; Update links after it
  signingIn = true;
  SignInBySocial(token, [this](bool ok) {
    signingIn = false;
    if (!ok) SignIn();  // no account has it yet: this device's, which Update then links
  });
}

void PlayfabHandler::Update() {
  if (!isLoggedIn || linking) return;
  const std::string token = SocialToken();
  // linkedToken also holds a token the server refused to link, so neither a linked nor a refused
  // one is sent again each frame.
  if (!token.empty() && token != linkedToken) Link(token);
}

void PlayfabHandler::Link(const std::string& token) {
  linking = true;
  ApiClient::Call call;
  call.method = "POST";
  call.path = "/auth/link";
  call.auth = ApiClient::Auth::Session;
  call.body = Json::ToJson(SocialRequest{token, false});
  // The token is captured by value, since the callers pass a local string that is gone once they
  // return.
  call.done = [this, token](const ApiAnswer& answer) {
    if (answer.status == 200) {
      linking = false;
      linkedToken = token;
      ADV::Log(ADVLogType::MgrOnline, "The social account is linked to player {0}", playerId);
      return;
    }
    // linking stays set until the second request answers, so Update cannot start another link
    // meanwhile.
    if (answer.status == 409 && answer.error == "taken") {
      // The player's other device made the account first: this device joins it, and its
      // progress is merged into that account's cloud save by the sync the switch starts.
      SignInBySocial(token, [this, token](bool ok) {
        linking = false;
        if (ok) linkedToken = token;
      });
      return;
    }
    linking = false;
    linkedToken = token;  // not again this session (an account linked to another social one)
    ADV::Log(ADVLogType::MgrOnline, "The social account was not linked ({0} {1})", answer.status, answer.error);
  };
  api->Send(std::move(call));
}

void PlayfabHandler::SignInBySocial(const std::string& token, std::function<void(bool)> done) {
  ApiClient::Call call;
  call.method = "POST";
  call.path = "/auth/social";
  call.body = Json::ToJson(SocialRequest{token, false});
  call.slot = "sign-in-social";
  call.done = [this, done = std::move(done)](const ApiAnswer& answer) {
    const bool ok = TakeSession(answer);
    if (!ok) ADV::Log(ADVLogType::MgrOnline, "Social sign-in: {0} {1}", answer.status, answer.error);
    done(ok);
  };
  api->Send(std::move(call));
}
