#pragma once
// The one place that talks to the game's API server: it builds every request (the server's
// address, the build's "x-api-key", "Content-Type" "application/json", the session's Bearer
// token), and it keeps calls until they are answered. Nothing waits on it: the frame loop calls
// Update, which starts what may start and hands finished answers to their callbacks.
//
// - No answer (a transport failure, a timeout), a 5xx or a 429: the call is tried again later,
//   waiting longer each time (up to kMaxBackoffSeconds) or as long as "Retry-After" says. Once
//   the server answers anything, every waiting call is tried at once: offline calls go as soon
//   as it is back.
// - A 401 to a session call: the session is refreshed once (one refresh for every call that
//   met it) and the call sent again; a second 401 is the call's answer. A refused refresh ends
//   the session (onSessionLost: sign in again).
// - Any other answer is the caller's, whatever its status. A call sent `once` takes its first
//   outcome as its answer, no answer being status 0.
// A call given a slot replaces one of the same slot that has not been sent yet: of several
// uploads waiting offline, only the newest goes.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class IWebRequests;
class IWebRequest;
}  // namespace platform

struct ApiAnswer {
  int status = 0;
  std::string body;
  // The "error" text of an error answer ({"error":"stale"}); empty otherwise.
  std::string error;
};

class ApiClient {
 public:
  static constexpr double kFirstBackoffSeconds = 1;
  static constexpr double kMaxBackoffSeconds = 30;
  static constexpr double kRequestTimeoutSeconds = 20;

  enum class Auth { None, Session };
  using Done = std::function<void(const ApiAnswer&)>;
  struct Call {
    std::string method = "GET";  // GET, POST or PUT
    std::string path;            // "/time"
    std::string body;            // JSON; empty for a GET
    Auth auth = Auth::None;      // a session call waits until there is a session
    std::string slot;
    Done done;
    // Asked once: no answer is the answer (status 0), never tried again. For what is asked
    // afresh each time it is wanted (the time), where a late answer is worth nothing.
    bool once = false;
  };

  // Without a web service or an address every call waits (nothing is sent).
  void Configure(platform::IWebRequests* web, std::string baseUrl, std::string buildKey);
  bool Configured() const { return web_ && !baseUrl_.empty(); }
  const std::string& BaseUrl() const { return baseUrl_; }

  void Send(Call call);
  void Update(float dtSec);
  // Drops every call, without answers (a switch of account: what was asked for the old one is moot).
  void DropSessionCalls();

  void SetSession(std::string accessToken, std::string refreshToken);
  void ClearSession();
  bool HasSession() const { return !access_.empty(); }
  const std::string& RefreshToken() const { return refresh_; }
  // A refresh gave a new pair (keep the refresh token); a refused one ended the session.
  std::function<void(const std::string& refreshToken)> onRefreshed;
  std::function<void()> onSessionLost;

  // Calls not yet answered (sent or waiting).
  std::size_t Waiting() const { return calls_.size(); }
  // The server answered the last request that was sent.
  bool Reachable() const { return reachable_; }

 private:
  struct Pending {
    Call call;
    std::shared_ptr<platform::IWebRequest> request;
    double notBefore = 0;
    double backoff = 0;
    bool refreshed = false;  // a 401 already led to a refresh
    std::string sentWith;    // the access token it was sent with
  };
  std::shared_ptr<platform::IWebRequest> Start(const std::string& method, const std::string& path,
                                               const std::string& body, const std::string& bearer);
  // True when the request is over: its answer in `answer`, or `retryAfter` > 0 to try again.
  bool Finished(platform::IWebRequest& request, ApiAnswer* answer, double* retryAfter, double backoff,
                bool once = false);
  void UpdateRefresh();
  void StartRefresh();
  void Answered();

  platform::IWebRequests* web_ = nullptr;
  std::string baseUrl_;
  std::string buildKey_;
  std::string access_;
  std::string refresh_;
  std::deque<std::unique_ptr<Pending>> calls_;
  std::shared_ptr<platform::IWebRequest> refreshing_;
  bool refreshWanted_ = false;  // a session call met a 401: session calls wait for the refresh
  double refreshNotBefore_ = 0;
  double refreshBackoff_ = 0;
  double now_ = 0;
  bool reachable_ = false;
};
