/*
 * Runs Facebook login, link sharing and friend invites through the platform's social SDK and
 * reports each result to the caller's callback. Init comes first, as it sets the SDK and the host
 * the other methods use. A request raises processing when it starts and lowers it when its result
 * arrives, so the count is the number still open. The result callbacks hold this handler by plain
 * pointer, so it must outlive open requests.
 */
#include "social/FBHandler.h"

#include <algorithm>

#include "analytics/EventTracker.h"
#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameStates.h"
#include "core/SystemHost.h"
#include "data/UserData.h"
#include "online/BackendProfile.h"
#include "platform/SocialSdk.h"

void FBHandler::Init(SystemHost& inMain) {
  main = &inMain;
  processing = 0;
  sdk = ADVFramework::AppManager::Platform().social;
  if (sdk && !sdk->IsInitialized())
    sdk->Init([](bool ok) { ADV::Log(ADVLogType::GameFB, "Facebook ready {0}", ok ? "True" : "False"); });
  // Does not wait for the SDK's Init callback, which only logs; it picks up a session that is
  // already there.
  if (sdk && sdk->IsLoggedIn()) userId = sdk->AccessToken().userId;
}

bool FBHandler::IsLoggedIn() const { return sdk && sdk->IsLoggedIn(); }

void FBHandler::Login(std::function<void(bool)> done) {
  // Without an SDK the answer comes at once, before this call returns, and processing is
  // untouched.
  if (!sdk) {
    if (done) done(false);
    return;
  }
  ++processing;
  sdk->LogIn({"public_profile", "user_friends"}, [this, done = std::move(done)](const platform::SocialLogin& r) {
    --processing;
    const bool ok = r.outcome == platform::SocialOutcome::Success;
    ADV::Log(ADVLogType::GameFB, "Facebook login {0}",
             ok                                                ? "success"
             : r.outcome == platform::SocialOutcome::Cancelled ? "cancelled"
                                                               : "failed");
    if (ok) {
      userId = r.token.userId;
      main->Player().CheckFacebookConnect([this](const std::string& event) { main->Tracker()->TrackEvent(event); },
                                          [this](GameState popUp) { main->States().PushStatePopUp(popUp); });
      // The backend login is started only when online and not yet logged in. The ok passed to done
      // is Facebook's result alone and says nothing of the backend.
      if (main->InternetAvailable() && !main->Backend()->IsLoggedIn()) main->Backend()->LoginWithFB();
    }
    if (done) done(ok);
  });
}

// Clears the local id even without an SDK. The backend session is not touched here.
void FBHandler::Logout() {
  if (sdk) sdk->LogOut();
  userId.clear();
}

void FBHandler::ShareLink(const std::string& url, std::function<void(bool)> done) {
  if (!sdk) {
    if (done) done(false);
    return;
  }
  platform::ShareLink link;
  link.url = url;
  link.title = ADV::Copy().GetCopy("STR_MISC_SHARE4PACK_TITLE");
  link.description = ADV::Copy().GetCopy("STR_MISC_SHARE4PACK_DESC");
  ++processing;
  sdk->Share(link, [this, done = std::move(done)](const platform::ShareResult& r) {
    --processing;
    // Cancelled and failed shares both count as false.
    const bool ok = r.outcome == platform::SocialOutcome::Success;
    ADV::Log(ADVLogType::GameFB, "Facebook share {0}", ok ? "success" : "not shared");
    if (done) done(ok);
  });
}

// Passes done the number of newly invited friends, which is 0 on cancel, on failure or when all
// were invited before.
void FBHandler::InviteFriends(std::function<void(int)> done) {
  if (!sdk) {
    if (done) done(0);
    return;
  }
  platform::AppInvite invite;
  invite.title = "Pellumo";
  invite.message = ADV::Copy().GetCopy("STR_MISC_INVITE4PACK");
  // Friends already invited are handed over for exclusion, yet the result is still checked against
  // the same list.
  invite.excludeIds = main->Player().invitedUsersId;
  ++processing;
  sdk->InviteFriends(invite, [this, done = std::move(done)](const platform::AppInviteResult& r) {
    --processing;
    int fresh = 0;
    if (r.outcome == platform::SocialOutcome::Success) {
      std::vector<std::string>& invited = main->Player().invitedUsersId;
      // A friend counts once, however often they are picked.
      for (const std::string& id : r.invitedIds)
        if (!id.empty() && std::find(invited.begin(), invited.end(), id) == invited.end()) {
          // Added at once, so a repeat within one result is caught too: with a on the list, the
          // result a, b, b counts 1.
          invited.push_back(id);
          ++fresh;
        }
      // Saves only when the list has grown, and before done runs.
      if (fresh > 0) main->SaveUserData();
    }
    ADV::Log(ADVLogType::GameFB, "Facebook invited {0}", fresh);
    if (done) done(fresh);
  });
}
