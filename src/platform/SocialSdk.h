#pragma once
// The social network: login with read permissions, requests to its graph (profile, friends),
// app invites and the share dialog. Every call answers through its callback exactly once, on
// the main thread, inside Poll() (never within the call itself). A dialog takes the app to the
// background while it is open.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class SocialOutcome { Success, Cancelled, Failed };

struct SocialToken {
  std::string token;
  std::string userId;
  std::int64_t expiresUnix = 0;  // Unix seconds
  std::vector<std::string> permissions;
};

struct SocialLogin {
  SocialOutcome outcome = SocialOutcome::Failed;
  SocialToken token;  // set on Success
  std::string error;
};

struct GraphRequest {
  std::string path;  // e.g. "/me" or "/me/friends"
  bool post = false;
  std::map<std::string, std::string> params;  // e.g. "fields" -> "id,name"
};

struct GraphResponse {
  bool ok = false;
  std::string json;  // the answer's body
  std::string error;
};

struct AppInvite {
  std::string title;
  std::string message;
  std::vector<std::string> excludeIds;  // friends not to offer (already invited)
};

struct AppInviteResult {
  SocialOutcome outcome = SocialOutcome::Failed;
  std::vector<std::string> invitedIds;  // the friends the invitation went to
  std::string error;
};

struct ShareLink {
  std::string url;
  std::string title;
  std::string description;
  std::string imageUrl;  // empty: the page's own picture
};

struct ShareResult {
  SocialOutcome outcome = SocialOutcome::Failed;
  std::string postId;  // may be empty even on Success
  std::string error;
};

class ISocialSdk {
 public:
  virtual ~ISocialSdk() = default;
  // Readies the service; `done(true)` once the other calls can be made.
  virtual void Init(std::function<void(bool ok)> done) = 0;
  virtual bool IsInitialized() const = 0;
  // Asks the player to log in granting these read permissions ("public_profile", "user_friends").
  virtual void LogIn(const std::vector<std::string>& permissions, std::function<void(const SocialLogin&)> done) = 0;
  virtual void LogOut() = 0;
  // Logged in with a token that has not expired.
  virtual bool IsLoggedIn() const = 0;
  // The current token; an empty token when logged out.
  virtual SocialToken AccessToken() const = 0;
  virtual void Graph(const GraphRequest& request, std::function<void(const GraphResponse&)> done) = 0;
  // Opens the friend picker to invite friends to the game.
  virtual void InviteFriends(const AppInvite& invite, std::function<void(const AppInviteResult&)> done) = 0;
  // Opens the share dialog for a link.
  virtual void Share(const ShareLink& link, std::function<void(const ShareResult&)> done) = 0;
  // Runs the callbacks whose answers arrived since the last call; the frame loop calls it once
  // a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
