/*
 * Queues API calls and drives them from Update, which advances a private clock, settles any token
 * refresh and then walks the queue, polling requests in flight and starting those that are due.
 * The queue and the refresh share Start, which builds a request, and Finished, which sorts an
 * ended one into a retry or an answer. They also share the token pair and refreshWanted_, which
 * holds session calls back while a refresh is due. Send only queues, so nothing leaves before
 * Configure has run and Update is called.
 */
#include "online/ApiClient.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/ADV.h"
#include "framework/json/Record.h"
#include "framework/json/Value.h"
#include "platform/WebRequests.h"

namespace {

namespace Json = ADVFramework::Json;

struct SessionReply {
  std::string accessToken;
  std::string refreshToken;
  ADV_FIELDS(SessionReply, accessToken, refreshToken)
};

struct RefreshRequest {
  std::string refreshToken;
  ADV_FIELDS(RefreshRequest, refreshToken)
};

std::string ErrorText(const std::string& body) {
  Json::Document doc;
  std::string why;
  std::string_view text;
  if (!doc.ParseObject(body, &why) || !doc.Root()["error"].GetString(text)) return {};
  return std::string(text);
}

// "Retry-After" in whole seconds (the API's form); 0 when absent or not a number.
double RetryAfter(const platform::IWebRequest& request) {
  const std::string header = request.Header("Retry-After");
  // Digits only, six at most: "120" gives 120, while a date, "1.5" or a seven-digit number gives 0
  // and leaves the wait to the ordinary backoff.
  if (header.empty() || header.find_first_not_of("0123456789") != std::string::npos || header.size() > 6) return 0;
  return std::strtod(header.c_str(), nullptr);
}

}  // namespace

void ApiClient::Configure(platform::IWebRequests* web, std::string baseUrl, std::string buildKey) {
  web_ = web;
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
  baseUrl_ = std::move(baseUrl);
  buildKey_ = std::move(buildKey);
}

void ApiClient::Send(Call call) {
  if (!call.slot.empty()) {
    for (auto& p : calls_) {
      // A call in flight is left alone and the new one queues behind it, so both are sent. A
      // replaced call's callback never runs.
      if (p->call.slot == call.slot && !p->request) {
        p->call = std::move(call);  // keeps its place and its wait
        return;
      }
    }
  }
  auto pending = std::make_unique<Pending>();
  pending->call = std::move(call);
  pending->notBefore = now_;
  calls_.push_back(std::move(pending));
}

void ApiClient::DropSessionCalls() {
  std::erase_if(calls_, [](const std::unique_ptr<Pending>& p) { return p->call.auth == Auth::Session; });
}

void ApiClient::SetSession(std::string accessToken, std::string refreshToken) {
  access_ = std::move(accessToken);
  refresh_ = std::move(refreshToken);
  // Letting go of a running refresh keeps its late reply from overwriting the pair just set.
  refreshing_.reset();
  refreshWanted_ = false;
}

void ApiClient::ClearSession() {
  // Queued session calls stay in the queue and wait for the next SetSession.
  access_.clear();
  refresh_.clear();
  refreshing_.reset();
  refreshWanted_ = false;
}

std::shared_ptr<platform::IWebRequest> ApiClient::Start(const std::string& method, const std::string& path,
                                                        const std::string& body, const std::string& bearer) {
  platform::RequestOptions options;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  options.headers = {{"x-api-key", buildKey_}, {"Content-Type", "application/json"}};
  if (!bearer.empty()) options.headers.emplace_back("Authorization", "Bearer " + bearer);
  const std::string url = baseUrl_ + path;
  if (method == "GET") return web_->Get(url, options);
  if (method != "POST") options.method = method;
  return web_->Post(url, body, options);
}

bool ApiClient::Finished(platform::IWebRequest& request, ApiAnswer* answer, double* retryAfter, double backoff,
                         bool once) {
  if (!request.IsDone()) return false;
  const int status = request.Outcome() == platform::RequestOutcome::Succeeded ? request.StatusCode() : 0;
  *retryAfter = 0;
  if (status == 0 || status >= 500 || status == 429) {
    reachable_ = status != 0;
    // From a backoff of 0 the waits run 1, 2, 4, 8, 16, then 30 seconds. A longer "Retry-After"
    // wins, as the cap covers only the doubling. The result is at least 1, so callers can read
    // above 0 as "try again".
    const double wait = status == 429 ? RetryAfter(request) : 0;
    *retryAfter = std::max(wait, std::clamp(backoff * 2, kFirstBackoffSeconds, kMaxBackoffSeconds));
    const std::string why = status ? std::to_string(status) : request.Error();
    if (once) ADV::Log(ADVLogType::MgrOnline, "API {0}: {1}; asked once, not again", request.Url(), why);
    else ADV::Log(ADVLogType::MgrOnline, "API {0}: {1}; again in {2} s", request.Url(), why, *retryAfter);
    answer->status = status;  // what a call asked once is given
    return true;
  }
  Answered();
  answer->status = status;
  answer->body = request.BodyText();
  if (status >= 400) answer->error = ErrorText(answer->body);
  return true;
}

void ApiClient::Answered() {
  // Also true for the first answer after start. Waits are only shortened: a call due at 45 when
  // the clock shows 20 becomes due at 20. Its backoff stays, so another failure goes on doubling.
  if (!reachable_) {
    // The server is back: nothing waits out the rest of its backoff.
    for (auto& p : calls_) p->notBefore = std::min(p->notBefore, now_);
    refreshNotBefore_ = std::min(refreshNotBefore_, now_);
  }
  reachable_ = true;
}

void ApiClient::StartRefresh() {
  if (!refreshWanted_ || refreshing_ || now_ < refreshNotBefore_) return;
  if (refresh_.empty()) {
    refreshWanted_ = false;
    // Cleared before the callback, so a session set inside it survives.
    ClearSession();
    if (onSessionLost) onSessionLost();
    return;
  }
  refreshing_ = Start("POST", "/auth/refresh", Json::ToJson(RefreshRequest{refresh_}), "");
}

void ApiClient::UpdateRefresh() {
  StartRefresh();
  if (!refreshing_) return;
  ApiAnswer answer;
  double retry = 0;
  if (!Finished(*refreshing_, &answer, &retry, refreshBackoff_)) return;
  refreshing_.reset();
  // refreshWanted_ stays set here, so session calls remain held until a later attempt is answered.
  if (retry > 0) {
    refreshBackoff_ = retry;
    refreshNotBefore_ = now_ + retry;
    return;
  }
  refreshBackoff_ = 0;
  refreshWanted_ = false;
  std::optional<SessionReply> reply =
      answer.status == 200 ? Json::FromJson<SessionReply>(answer.body) : std::optional<SessionReply>{};
  // Both tokens are needed: a 200 lacking either ends the session just as a refusal does.
  if (reply && !reply->accessToken.empty() && !reply->refreshToken.empty()) {
    SetSession(reply->accessToken, reply->refreshToken);
    if (onRefreshed) onRefreshed(refresh_);
    return;
  }
  ADV::Log(ADVLogType::MgrOnline, "API: the session could not be refreshed ({0})", answer.status);
  ClearSession();
  if (onSessionLost) onSessionLost();
}

void ApiClient::Update(float dtSec) {
  now_ += dtSec;
  if (!Configured()) return;
  // Runs before the walk, so a new token serves waiting calls in this same pass, and its callbacks
  // can change the queue while no iterator is held.
  UpdateRefresh();
  // Answers are handed out after the loop: a callback may send calls of its own.
  std::vector<std::pair<Done, ApiAnswer>> answered;
  for (auto it = calls_.begin(); it != calls_.end();) {
    Pending& p = **it;
    if (p.request) {
      ApiAnswer answer;
      double retry = 0;
      if (!Finished(*p.request, &answer, &retry, p.backoff, p.call.once)) {
        ++it;
        continue;
      }
      p.request.reset();
      // Covers only outcomes that would be retried; a 401 to a session call asked once still gets
      // its refresh and second try.
      if (retry > 0 && p.call.once) {
        answered.emplace_back(std::move(p.call.done), std::move(answer));
        it = calls_.erase(it);
        continue;
      }
      if (retry > 0) {
        p.backoff = retry;
        p.notBefore = now_ + retry;
        ++it;
        continue;
      }
      p.backoff = 0;
      if (answer.status == 401 && p.call.auth == Auth::Session && !p.refreshed) {
        // The access token ran out: one refresh, then the call again.
        p.refreshed = true;
        // Two calls sent with token A may both meet a 401. If the second answer arrives after the
        // refresh brought B, the tokens differ and it is simply sent again with B, without another
        // refresh.
        if (access_ == p.sentWith) refreshWanted_ = true;
        ++it;
        continue;
      }
      answered.emplace_back(std::move(p.call.done), std::move(answer));
      it = calls_.erase(it);
      continue;
    }
    const bool needsSession = p.call.auth == Auth::Session;
    if (now_ >= p.notBefore && (!needsSession || (HasSession() && !refreshWanted_))) {
      p.sentWith = needsSession ? access_ : std::string();
      p.request = Start(p.call.method, p.call.path, p.call.body, p.sentWith);
    }
    ++it;
  }
  // These calls have already left the queue, so DropSessionCalls from one callback does not stop
  // the callbacks after it.
  for (auto& [done, answer] : answered)
    if (done) done(answer);
}
