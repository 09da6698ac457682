/*
 * Serves the game's HTTP API with libmicrohttpd on top of a set of ApiStore connections. OnRequest
 * gathers a request's body over several calls and then passes it to Handle, which checks the
 * x-api-key, picks the route and calls one method per action; that method returns a Reply, and
 * Send turns it into a response. Handlers run on several threads at once and share the tokens,
 * rate limiters, lockout and store pool held in Impl. Start builds all of these before the daemon,
 * because callbacks may arrive as soon as it runs. OpenServerStores prepares the store list that
 * Start expects.
 */
#include "ApiServer.h"

#include "ConnectionDeadlines.h"

#include "RequestBodies.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace pellumo::api {
namespace {

using Json = nlohmann::json;

// Both prefixes end in a slash, so "/player/data" matches no route, and "/cloud/save" (the current
// save) stays apart from "/cloud/save/3" (one version).
constexpr std::string_view kDataPrefix = "/player/data/";
constexpr std::string_view kSavePrefix = "/cloud/save/";
constexpr size_t kMaxDataKeyLength = 128;

// What a handler answers, independent of libmicrohttpd. Send adds the Allow and Retry-After
// headers only when `allow` is not empty and `retryAfter` is above 0.
struct Reply {
  unsigned status = MHD_HTTP_OK;
  std::string body;
  std::string allow;       // the methods a 405 names
  int64_t retryAfter = 0;  // a 429's wait, seconds
};

Reply Ok(const Json& body) { return {MHD_HTTP_OK, body.dump(), {}, 0}; }
// Errors share one JSON form, {"error": why}, whatever the status; the JSON library does the
// quoting.
Reply Error(unsigned status, std::string_view why) { return {status, Json{{"error", why}}.dump(), {}, 0}; }
Reply NotAllowed(std::string allow) {
  Reply r = Error(MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed");
  r.allow = std::move(allow);
  return r;
}

// Keys name a datum the game keeps; a plain set of characters keeps them out of any path or query
// trouble.
bool IsDataKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxDataKeyLength) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

std::optional<AccountId> ParseAccountId(std::string_view text) {
  AccountId id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The number must fill the whole text: "12x", "", "0" and "-3" are all refused, and so is one
  // too large for the type, which from_chars reports as an error.
  if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

// A save version in a path: a whole number from 1.
std::optional<int64_t> ParseVersion(std::string_view text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // As strict as ParseAccountId: "7" gives 7, while "7/" and "0" give nothing.
  if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
  return v;
}

}  // namespace

// Connections to one database, each used by one request at a time: requests run in parallel on
// as many as there are, and wait for one past that.
class StorePool {
 public:
  // The same pointer may be listed several times, as OpenServerStores does for a group commit
  // store; each listing is one place for a request, not one connection.
  explicit StorePool(std::vector<ApiStore*> stores) : free_(std::move(stores)) {}

  // Holds a store for as long as it lives and gives it back on destruction, also when a store call
  // throws. It cannot be copied, since a copy would return the same store twice.
  class Lease {
   public:
    Lease(StorePool& pool, ApiStore* store) : pool_(pool), store_(store) {}
    ~Lease() { pool_.Return(store_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ApiStore* operator->() const { return store_; }

   private:
    StorePool& pool_;
    ApiStore* store_;
  };

  // Waits without a time limit. A thread that held one lease while asking for another could wait
  // for itself when the pool is used up, so handlers use Store()->Call(...) as a temporary, and
  // the lease ends with that statement.
  Lease Take() {
    std::unique_lock lock(mutex_);
    // The condition is tested again after each wake-up, as another thread may have taken the store
    // first or the wake-up may be spurious.
    returned_.wait(lock, [this] { return !free_.empty(); });
    ApiStore* store = free_.back();
    free_.pop_back();
    // The lease is built directly in the caller's place, which is why it can be returned although
    // it cannot be copied.
    return Lease(*this, store);
  }

 private:
  void Return(ApiStore* store) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(store);
    }
    // Notified after the mutex is released, so the woken thread does not at once block on it.
    returned_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<ApiStore*> free_;
};

// The server's whole state. libmicrohttpd and the deadline callback hold its raw address, so it
// must stay where it is on the heap from Start until the daemon has stopped.
struct ApiServer::Impl {
  ApiServerOptions options;
  SystemClock systemClock;
  // Either the caller's clock or systemClock above. The tokens, limiters and lockout keep a
  // reference to it, so it is chosen before they are made.
  const Clock* clock = nullptr;
  std::unique_ptr<SessionTokens> tokens;
  std::unique_ptr<RateLimiter> signIns;
  std::unique_ptr<RateLimiter> players;
  std::unique_ptr<SignInLockout> lockout;
  std::unique_ptr<StorePool> stores;
  MHD_Daemon* daemon = nullptr;
  int port = 0;

  // The header and body deadlines its clients are held to; made before the daemon starts.
  using Wait = pellumo::tools::ConnectionDeadlines::Wait;
  std::unique_ptr<pellumo::tools::ConnectionDeadlines> deadlines;

  // One request's state between calls of OnRequest: made on the first call, kept in *requestCls
  // and deleted by OnCompleted.
  struct Request {
    std::string body;
    size_t limit = 0;  // the route's bound on the body
    bool tooLarge = false;
  };

  // A cloud save is far larger than anything else a client sends.
  size_t BodyLimit(std::string_view path, std::string_view method) const {
    // Only a PUT to exactly "/cloud/save" gets the larger bound; a PUT to any other path, a
    // versioned save's included, has the ordinary one.
    return method == MHD_HTTP_METHOD_PUT && path == "/cloud/save" ? options.maxSaveBytes : options.maxBodyBytes;
  }

  ~Impl() { Stop(); }
  void Stop() {
    // The deadlines are stopped but not destroyed here: stopping the daemon closes its
    // connections, and the callbacks for that still use the object.
    if (deadlines) deadlines->Stop();
    if (daemon) MHD_stop_daemon(daemon);
    // Cleared so that a second call, such as the destructor's after ApiServer::Stop, does not stop
    // the daemon twice.
    daemon = nullptr;
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    // The pointer is followed without a test, so `deadlines` must exist before the first client
    // can connect.
    pellumo::tools::ConnectionDeadlines& d = *static_cast<Impl*>(cls)->deadlines;
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) d.Closed(connection);
    else d.Opened(connection);
  }

  void Waiting(MHD_Connection* connection, Wait wait) { deadlines->Waiting(connection, wait); }

  void ReportDeadline(Wait what, std::uint64_t closed) const {
    if (!options.log) return;
    const bool header = what == Wait::Header;
    // With one connection and a 10 s header limit this reads "closed 1 connection that sent no
    // whole request header within 10 s".
    options.log("closed " + std::to_string(closed) + " connection" + (closed == 1 ? "" : "s") +
                " that sent no whole request " + (header ? "header" : "body") + " within " +
                std::to_string(header ? options.headerTimeoutSeconds : options.bodyTimeoutSeconds) + " s");
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* /*version*/, const char* upload, size_t* uploadSize, void** requestCls) {
    // libmicrohttpd calls this several times per request: once when the header is in, once for
    // each piece of the body, and a last time with no data left. *requestCls is null only on the
    // first of these, which is how it is told apart.
    auto* self = static_cast<Impl*>(cls);
    auto* request = static_cast<Request*>(*requestCls);
    if (!request) {
      request = new Request;
      // The bound is fixed from the path and method before any of the body arrives.
      request->limit = self->BodyLimit(url, method);
      *requestCls = request;
      self->Waiting(connection, Impl::Wait::Body);
      // A body announced too long is refused before it is read.
      const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
      uint64_t announced = 0;
      // A length that is missing, unreadable or too large for 64 bits is not refused here; the
      // count kept while the body arrives still applies the bound.
      if (length && std::from_chars(length, length + std::strlen(length), announced).ec == std::errc() &&
          announced > request->limit)
        return Send(connection, Error(MHD_HTTP_CONTENT_TOO_LARGE, "the request body is too large"));
      // Returning without a queued response asks libmicrohttpd to go on and read the body.
      return MHD_YES;
    }
    // Once `tooLarge` is set it stays set. With a bound of 100 and 90 bytes held, a piece of 20
    // sets it, and a later piece of 5 is dropped too; otherwise the body would have a gap in it.
    if (*uploadSize > 0) {
      // Past the bound the rest is read and dropped, and the answer is 413 once it ends.
      if (!request->tooLarge && request->body.size() + *uploadSize <= request->limit)
        request->body.append(upload, *uploadSize);
      else request->tooLarge = true;
      *uploadSize = 0;
      // The size set to 0 tells libmicrohttpd that the piece is used up; anything left in it would
      // be offered again.
      return MHD_YES;
    }
    // The body is whole now, so the client is no longer the one being waited for, and the time the
    // handler takes does not count against it.
    self->Waiting(connection, Impl::Wait::Nothing);
    return Send(connection, self->Handle(connection, url, method, *request));
  }

  static void OnCompleted(void* cls, MHD_Connection* connection, void** requestCls, MHD_RequestTerminationCode) {
    // This runs when a request ends, whether it was answered or cut off, so it is the one place
    // that frees the state. Deleting null does nothing if no state was made.
    delete static_cast<Request*>(*requestCls);
    *requestCls = nullptr;
    // The next request on a kept-alive connection has as long again for its header.
    static_cast<Impl*>(cls)->Waiting(connection, Impl::Wait::Header);
  }

  static MHD_Result Send(MHD_Connection* connection, const Reply& reply) {
    // The body is copied because `reply` is often a temporary that is gone before libmicrohttpd
    // has sent the bytes.
    MHD_Response* response =
        MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
    // Replies carry tokens and players' data, so no cache on the way may keep them.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (!reply.allow.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, reply.allow.c_str());
    if (reply.retryAfter > 0)
      MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(reply.retryAfter).c_str());
    MHD_Result result = MHD_queue_response(connection, reply.status, response);
    // This gives up only our own reference; a queued response is kept alive by libmicrohttpd until
    // it has been sent.
    MHD_destroy_response(response);
    return result;
  }

  // The connection's peer address as text, without the port, so all connections from one address
  // share a rate bucket and a lockout entry. When libmicrohttpd has no address to give, the key is
  // "?", which such clients share.
  static std::string ClientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (info->client_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
    } else if (info->client_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
    }
    return text;
  }

  bool KnownBuild(MHD_Connection* connection) const {
    const char* key = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "x-api-key");
    if (!key) return false;
    // The header has to equal an accepted key in full, upper and lower case included.
    return std::find(options.apiKeys.begin(), options.apiKeys.end(), key) != options.apiKeys.end();
  }

  // The signed-in player a request's "Authorization: Bearer ..." names; nothing when it names none.
  std::optional<AccountId> Player(MHD_Connection* connection) const {
    const char* header = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
    constexpr std::string_view kBearer = "Bearer ";
    // The scheme and its single space must match exactly; what follows is taken whole as the
    // token.
    if (!header || std::strncmp(header, kBearer.data(), kBearer.size()) != 0) return std::nullopt;
    // Asking for the Access kind means that a refresh token sent here is refused, though its
    // signature is valid.
    TokenCheck check = tokens->Verify(header + kBearer.size(), TokenKind::Access);
    if (!check.Ok()) return std::nullopt;
    return ParseAccountId(check.claims.playerId);
  }

  // A connection to the store for one call.
  StorePool::Lease Store() { return stores->Take(); }

  // The signed-in player, within their share of requests; nothing with the 401 or 429 to answer.
  std::optional<AccountId> SignedIn(MHD_Connection* connection, Reply* refused) {
    std::optional<AccountId> player = Player(connection);
    if (!player) {
      *refused = Error(MHD_HTTP_UNAUTHORIZED, "a valid access token is needed");
      return std::nullopt;
    }
    // The token is checked before the bucket is touched, so a request that proves no player uses
    // up nobody's share.
    RateDecision allowed = players->Take(std::to_string(*player));
    if (!allowed.allowed) {
      *refused = TooMany("too many requests; try again later", allowed);
      return std::nullopt;
    }
    return player;
  }

  static Reply TooMany(std::string_view why, const RateDecision& decision) {
    Reply r = Error(MHD_HTTP_TOO_MANY_REQUESTS, why);
    // At least 1, because Send leaves the Retry-After header out at 0.
    r.retryAfter = std::max<int64_t>(1, decision.retryAfterSeconds);
    return r;
  }

  // Tokens guessed from one address are soon refused before they are tried.
  static std::string LockKey(MHD_Connection* connection) { return "address " + ClientAddress(connection); }

  Json Session(AccountId player, const TokenPair& pair) const {
    // The id goes out as text: a JSON reader that keeps numbers as doubles could not hold one past
    // 2^53 exactly. expiresIn is a span and not a time, so the client's clock need not agree with
    // the server's.
    return Json{{"playerId", std::to_string(player)},
                {"accessToken", pair.access},
                {"refreshToken", pair.refresh},
                {"expiresIn", std::max<int64_t>(0, pair.accessExpiresAt - clock->NowSeconds())}};
  }

  // Picks the route for a complete request. The build key and the body's size are checked first,
  // whatever the path, so a request with an unknown key gets 401 even for a path that does not
  // exist. Each route tests its method before it spends rate tokens or touches the store.
  Reply Handle(MHD_Connection* connection, std::string_view path, std::string_view method, const Request& request) {
    if (!KnownBuild(connection)) return Error(MHD_HTTP_UNAUTHORIZED, "unknown x-api-key");
    if (request.tooLarge) return Error(MHD_HTTP_CONTENT_TOO_LARGE, "the request body is too large");
    // The time is given without signing in; only the build key is needed.
    if (path == "/time") {
      if (method != MHD_HTTP_METHOD_GET) return NotAllowed("GET");
      return Ok(Json{{"time", clock->NowSeconds()}});
    }
    if (path == "/auth/device") {
      if (method != MHD_HTTP_METHOD_POST) return NotAllowed("POST");
      return SignInByDevice(connection, request.body);
    }
    if (path == "/auth/refresh") {
      if (method != MHD_HTTP_METHOD_POST) return NotAllowed("POST");
      return RefreshSession(connection, request.body);
    }
    if (path == "/auth/social") {
      if (method != MHD_HTTP_METHOD_POST) return NotAllowed("POST");
      return SignInBySocial(connection, request.body);
    }
    if (path == "/auth/link") {
      if (method != MHD_HTTP_METHOD_POST) return NotAllowed("POST");
      Reply refused;
      // Linking adds to an existing account, so the player's own token is needed as well as the
      // social one in the body.
      std::optional<AccountId> player = SignedIn(connection, &refused);
      if (!player) return refused;
      return LinkSocial(connection, *player, request.body);
    }
    if (path.starts_with(kDataPrefix)) {
      const std::string_view key = path.substr(kDataPrefix.size());
      // A bad key is 404 for any method, before the access token is looked at.
      if (!IsDataKey(key)) return Error(MHD_HTTP_NOT_FOUND, "no such data key");
      if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_PUT) return NotAllowed("GET, PUT");
      Reply refused;
      std::optional<AccountId> player = SignedIn(connection, &refused);
      if (!player) return refused;
      if (method == MHD_HTTP_METHOD_GET) return GetData(*player, key);
      return PutData(*player, key, request.body);
    }
    if (path == "/cloud/saves" || path == "/cloud/save" || path.starts_with(kSavePrefix))
      return CloudSave(connection, path, method, request.body);
    return Error(MHD_HTTP_NOT_FOUND, "no such route");
  }

  Reply CloudSave(MHD_Connection* connection, std::string_view path, std::string_view method, const std::string& body) {
    const bool current = path == "/cloud/save";
    // Only the current save can be written: a PUT to "/cloud/saves" or "/cloud/save/3" gets 405
    // with "GET" as the allowed method.
    if (method != MHD_HTTP_METHOD_GET && !(current && method == MHD_HTTP_METHOD_PUT))
      return NotAllowed(current ? "GET, PUT" : "GET");
    Reply refused;
    std::optional<AccountId> player = SignedIn(connection, &refused);
    if (!player) return refused;
    if (path == "/cloud/saves") return ListSaves(*player);
    // No version given means the newest save; the versioned path below passes a number instead.
    if (current) return method == MHD_HTTP_METHOD_GET ? ReadSave(*player, std::nullopt) : WriteSave(*player, body);
    // Only paths that begin with kSavePrefix come this far, so the substr starts within the text.
    std::optional<int64_t> version = ParseVersion(path.substr(kSavePrefix.size()));
    if (!version) return Error(MHD_HTTP_NOT_FOUND, "no save");
    return ReadSave(*player, version);
  }

  Reply ListSaves(AccountId player) {
    StoreResult<std::vector<SaveVersion>> kept = Store()->ListSaves(player);
    if (!kept.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not list the saves");
    Json versions = Json::array();
    for (const SaveVersion& v : kept.value)
      versions.push_back(Json{{"version", v.version}, {"savedAt", v.savedAt}, {"size", v.size}});
    // This relies on the store listing the newest save first. With no saves it is 0, a number
    // ParseVersion never accepts as a version.
    const int64_t newest = kept.value.empty() ? 0 : kept.value.front().version;
    return Ok(Json{{"current", newest}, {"versions", std::move(versions)}});
  }

  Reply ReadSave(AccountId player, std::optional<int64_t> version) {
    StoreResult<SaveDocument> doc = Store()->ReadSave(player, version);
    if (doc.status == StoreStatus::NotFound) return Error(MHD_HTTP_NOT_FOUND, "no save");
    if (!doc.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not read the save");
    // Only JSON objects are stored, so the save goes in as it is, unparsed.
    Reply r;
    // The text is joined by hand into {"version":3,"savedAt":1700,"save":<the stored text>}. The
    // status is already 200 by Reply's default.
    r.body = "{\"version\":" + std::to_string(doc.value.version.version) +
             ",\"savedAt\":" + std::to_string(doc.value.version.savedAt) + ",\"save\":";
    r.body += doc.value.body;
    r.body += '}';
    return r;
  }

  Reply WriteSave(AccountId player, const std::string& body) {
    BodyResult<SaveBody> parsed = ParseSave(body);
    if (!parsed.Ok()) return Error(MHD_HTTP_BAD_REQUEST, parsed.error);
    // `basedOn` goes to the store along with the save, so that the store can refuse a write made
    // on top of a version that is no longer current.
    StoreResult<SaveVersion> written =
        Store()->WriteSave(player, parsed.value->basedOn, parsed.value->save, clock->NowSeconds());
    if (written.status == StoreStatus::Conflict) {
      Reply r = Error(MHD_HTTP_CONFLICT, "stale");
      // The plain error body is replaced to add the version now stored, so the client learns what
      // it has to catch up with.
      r.body = Json{{"error", "stale"}, {"current", written.value.version}}.dump();
      return r;
    }
    // Verifying a token never asks the store, so an account may be missing although its token is
    // valid; the client then has to sign in again.
    if (written.status == StoreStatus::NotFound) return Error(MHD_HTTP_UNAUTHORIZED, "no such player");
    if (!written.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not write the save");
    return Ok(Json{{"version", written.value.version}, {"savedAt", written.value.savedAt}});
  }

  Reply SignInByDevice(MHD_Connection* connection, const std::string& body) {
    // The address pays before the body is parsed, so malformed sign-ins count against its limit
    // too.
    RateDecision allowed = signIns->Take(ClientAddress(connection));
    if (!allowed.allowed) return TooMany("too many sign-ins; try again later", allowed);
    BodyResult<DeviceSignInBody> parsed = ParseDeviceSignIn(body);
    if (!parsed.Ok()) return Error(MHD_HTTP_BAD_REQUEST, parsed.error);
    const std::string& device = parsed.value->deviceId;
    StoreResult<Account> account = Store()->FindByDevice(device);
    // An unknown device gets an account on its first sign-in; no separate registration is needed.
    if (account.status == StoreStatus::NotFound) {
      account = Store()->CreateAccount(device, clock->NowSeconds());
      // Another server (or thread) made it first: it is this device's account all the same.
      if (account.status == StoreStatus::Taken) account = Store()->FindByDevice(device);
    }
    if (!account.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not sign in");
    return Ok(Session(account.value.id, tokens->Issue(std::to_string(account.value.id))));
  }

  // The social id a token belongs to, as the network says; nothing with the reply to give.
  std::optional<std::string> SocialId(MHD_Connection* connection, const std::string& token, Reply* refused) {
    const std::string lockKey = LockKey(connection);
    // The lock is looked at before the network is asked, so a locked address causes no outside
    // calls.
    RateDecision open = lockout->Check(lockKey);
    if (!open.allowed) {
      *refused = TooMany("too many refused sign-ins; try again later", open);
      return std::nullopt;
    }
    if (!options.social) {
      *refused = Error(MHD_HTTP_SERVICE_UNAVAILABLE, "social sign-in is not set up on this server");
      return std::nullopt;
    }
    // No store lease is held during this call, so a slow network ties up this thread but no store.
    SocialCheck check = options.social->Verify(token);
    if (check.status == SocialCheck::Status::Ok) {
      lockout->RecordSuccess(lockKey);
      return check.socialId;
    }
    // Only a clear refusal counts towards the lock. If the network could not decide, the player is
    // not to blame, and counting it would lock addresses out during an outage.
    if (check.status == SocialCheck::Status::Refused) {
      lockout->RecordFailure(lockKey);
      *refused = Error(MHD_HTTP_UNAUTHORIZED, "social token refused");
    } else {
      if (options.log) options.log("the social network could not check a token: " + check.error);
      *refused = Error(MHD_HTTP_SERVICE_UNAVAILABLE, "the social network could not be reached; try again later");
    }
    return std::nullopt;
  }

  Reply SignInBySocial(MHD_Connection* connection, const std::string& body) {
    RateDecision allowed = signIns->Take(ClientAddress(connection));
    if (!allowed.allowed) return TooMany("too many sign-ins; try again later", allowed);
    BodyResult<SocialSignInBody> parsed = ParseSocialSignIn(body);
    if (!parsed.Ok()) return Error(MHD_HTTP_BAD_REQUEST, parsed.error);
    Reply refused;
    std::optional<std::string> socialId = SocialId(connection, parsed.value->accessToken, &refused);
    if (!socialId) return refused;
    StoreResult<Account> account = Store()->FindBySocial(*socialId);
    if (account.status == StoreStatus::NotFound) {
      // Without `create`, an unknown social id changes nothing, so a client can ask whether an
      // account exists before it makes one.
      if (!parsed.value->create) return Error(MHD_HTTP_NOT_FOUND, "no account");
      account = CreateSocialAccount(*socialId);
    }
    if (!account.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not sign in");
    return Ok(Session(account.value.id, tokens->Issue(std::to_string(account.value.id))));
  }

  // An account made for a social id alone has a device id no client can send (it has a space), so
  // it is reached by that social id only; racing creators end on the same account.
  StoreResult<Account> CreateSocialAccount(const std::string& socialId) {
    // The device id is worked out from the social id alone, so social id 42 gives "social 42" on
    // any server. Two creators therefore collide in the store instead of making two accounts.
    const std::string device = "social " + socialId;
    StoreResult<Account> account = Store()->CreateAccount(device, clock->NowSeconds());
    // The losing creator, or a later try after the link step failed, picks up the account already
    // made and goes on to link it.
    if (account.status == StoreStatus::Taken) account = Store()->FindByDevice(device);
    if (!account.Ok()) return account;
    StoreResult<Account> linked = Store()->LinkSocial(account.value.id, socialId);
    // Linked to a device's account meanwhile: that is the one (the new one stays unreachable).
    if (linked.status == StoreStatus::Taken) return Store()->FindBySocial(socialId);
    return linked;
  }

  Reply LinkSocial(MHD_Connection* connection, AccountId player, const std::string& body) {
    BodyResult<LinkBody> parsed = ParseLink(body);
    if (!parsed.Ok()) return Error(MHD_HTTP_BAD_REQUEST, parsed.error);
    Reply refused;
    std::optional<std::string> socialId = SocialId(connection, parsed.value->accessToken, &refused);
    if (!socialId) return refused;
    StoreResult<Account> linked = Store()->LinkSocial(player, *socialId);
    // Taken and Conflict both answer 409; the client tells them apart by the error text, "taken"
    // or "linked".
    if (linked.status == StoreStatus::Taken) return Error(MHD_HTTP_CONFLICT, "taken");
    if (linked.status == StoreStatus::Conflict) return Error(MHD_HTTP_CONFLICT, "linked");
    if (linked.status == StoreStatus::NotFound) return Error(MHD_HTTP_UNAUTHORIZED, "no such player");
    if (!linked.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not link");
    return Ok(Json{{"playerId", std::to_string(player)}, {"socialId", *socialId}});
  }

  Reply RefreshSession(MHD_Connection* connection, const std::string& body) {
    BodyResult<RefreshBody> parsed = ParseRefresh(body);
    if (!parsed.Ok()) return Error(MHD_HTTP_BAD_REQUEST, parsed.error);
    const std::string lockKey = LockKey(connection);
    // The lock is the one SocialId uses, so refused refresh tokens and refused social tokens from
    // one address add up. It is asked after parsing, so a malformed body gets 400 even while
    // locked, and is not counted as a failure.
    RateDecision open = lockout->Check(lockKey);
    if (!open.allowed) return TooMany("too many refused sign-ins; try again later", open);
    RefreshResult refreshed = tokens->Refresh(parsed.value->refreshToken);
    if (refreshed.error != TokenError::None) {
      // An expired token was once good: it is no guess, and a player back after a long while
      // should not lock out others behind the same address.
      if (refreshed.error != TokenError::Expired) lockout->RecordFailure(lockKey);
      return Error(MHD_HTTP_UNAUTHORIZED, std::string("refresh token refused: ") + TokenErrorName(refreshed.error));
    }
    lockout->RecordSuccess(lockKey);
    // RefreshResult does not name the player, so the id is read back out of the access token just
    // issued.
    TokenCheck check = tokens->Verify(refreshed.pair.access, TokenKind::Access);
    std::optional<AccountId> player = check.Ok() ? ParseAccountId(check.claims.playerId) : std::nullopt;
    // A token can hold any text of up to 128 bytes as its player id; one that is not a positive
    // number names no account here.
    if (!player) return Error(MHD_HTTP_UNAUTHORIZED, "refresh token refused");
    return Ok(Session(*player, refreshed.pair));
  }

  Reply GetData(AccountId player, std::string_view key) {
    StoreResult<std::string> value = Store()->GetData(player, key);
    if (value.status == StoreStatus::NotFound) return Error(MHD_HTTP_NOT_FOUND, "no data under this key");
    if (!value.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not read");
    // The value goes out as a JSON string even when its text is itself JSON, so the client gets
    // back the text and not a nested object.
    return Ok(Json{{"key", key}, {"value", value.value}});
  }

  Reply PutData(AccountId player, std::string_view key, const std::string& body) {
    // The body is parsed before a store is taken, so a bad one never waits for the pool.
    BodyResult<DataBody> parsed = ParseData(body);
    if (!parsed.Ok()) return Error(MHD_HTTP_BAD_REQUEST, parsed.error);
    StoreResult<bool> stored = Store()->SetData(player, key, parsed.value->value);
    // A token of an account that is gone (a database restored from before it) signs no one in.
    if (stored.status == StoreStatus::NotFound) return Error(MHD_HTTP_UNAUTHORIZED, "no such player");
    if (!stored.Ok()) return Error(MHD_HTTP_INTERNAL_SERVER_ERROR, "the store could not write");
    return Ok(Json{{"key", key}});
  }
};

// Opens the stores behind a server in one of two shapes: a single group commit store listed many
// times, or several separate connections listed once each. `owned` keeps them open, while `stores`
// holds plain pointers to them, so the result must outlive the server that uses those pointers. On
// failure `error` is set and both lists are empty.
ServerStores OpenServerStores(const std::string& location, const ServerStoreOptions& options) {
  ServerStores out;
  const bool postgres = location.starts_with("postgres");
  // An explicit choice in the options wins; otherwise the default depends on whether the location
  // begins with "postgres".
  const bool grouped = options.groupCommit.value_or(kGroupCommitByDefault[postgres ? 1 : 0]);
  int connections = options.connections;
  // A count of 0 or less means choose here: 4 for Postgres or group commit, otherwise 1.
  if (connections <= 0) connections = postgres || grouped ? 4 : 1;
  if (grouped) {
    GroupCommitOptions group = options.group;
    // In this shape the connection count becomes the number of readers and replaces whatever
    // `options.group` held.
    group.readers = connections;
    OpenedStore one = OpenGroupCommitStore(location, options.store, group);
    if (!one.store) {
      out.error = std::move(one.error);
      return out;
    }
    out.owned.push_back(std::move(one.store));
    // One store listed groupRequests times lets that many requests hold it at once. With 8, the
    // pool has eight places, all leading to the same store.
    out.stores.assign(static_cast<size_t>(std::max(1, options.groupRequests)), out.owned.back().get());
    return out;
  }
  for (int i = 0; i < connections; ++i) {
    OpenedStore one = OpenStore(location, options.store);
    if (!one.store) {
      // Resetting first closes the connections opened so far. The error is set afterwards, since
      // the reset would wipe it; it comes from `one`, which the reset does not touch.
      out = {};
      out.error = std::move(one.error);
      return out;
    }
    out.owned.push_back(std::move(one.store));
    out.stores.push_back(out.owned.back().get());
  }
  return out;
}

ApiServer::ApiServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ApiServer::~ApiServer() = default;

// Checks the options, builds Impl, opens the socket and starts the daemon, in that order. Any
// failure returns null with *error set, and what was built by then is released as impl goes out of
// scope.
std::unique_ptr<ApiServer> ApiServer::Start(ApiServerOptions options, SigningKeys keys, std::string* error) {
  auto fail = [error](std::string why) {
    *error = std::move(why);
    return nullptr;
  };
  // A single `store` is shorthand for a list of one, and is ignored when `stores` is filled.
  if (options.stores.empty() && options.store) options.stores = {options.store};
  if (options.stores.empty() ||
      std::find(options.stores.begin(), options.stores.end(), nullptr) != options.stores.end())
    return fail("no store");
  if (options.apiKeys.empty()) return fail("no x-api-key is accepted: name at least one app build");
  // An empty accepted key would match a request that sends the header with no value.
  if (std::any_of(options.apiKeys.begin(), options.apiKeys.end(), [](const std::string& k) { return k.empty(); }))
    return fail("an accepted x-api-key is empty");
  // Port 0 is allowed and lets the system pick a free one.
  if (options.port < 0 || options.port > 65535) return fail("port out of range: " + std::to_string(options.port));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Only a dotted address is taken; inet_pton looks up no names, so "localhost" fails here.
  if (inet_pton(AF_INET, options.address.c_str(), &addr.sin_addr) != 1)
    return fail("not an IPv4 address: " + options.address);
  addr.sin_port = htons(static_cast<uint16_t>(options.port));

  auto impl = std::make_unique<Impl>();
  impl->clock = options.clock ? options.clock : &impl->systemClock;
  // These constructors throw when a lifetime or limit is not positive; the message becomes the
  // start error instead of leaving this function as an exception.
  try {
    impl->tokens = std::make_unique<SessionTokens>(std::move(keys), *impl->clock, options.lifetimes);
    impl->signIns = std::make_unique<RateLimiter>(*impl->clock, options.signInLimits);
    impl->players = std::make_unique<RateLimiter>(*impl->clock, options.playerLimits);
    impl->lockout = std::make_unique<SignInLockout>(*impl->clock, options.lockout);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  impl->stores = std::make_unique<StorePool>(options.stores);
  // A request holds a store while it runs: more stores than threads would sit unused.
  options.threads = std::max<unsigned>(options.threads, static_cast<unsigned>(options.stores.size()));
  // From here on the settings are read through impl->options, as the local `options` has been
  // moved from. The deadlines below take their timeouts from there, so this has to come first.
  impl->options = std::move(options);
  {
    // The callback can keep a plain pointer because the deadlines belong to the same Impl.
    const Impl* raw = impl.get();
    impl->deadlines = std::make_unique<pellumo::tools::ConnectionDeadlines>(
        raw->options.headerTimeoutSeconds, raw->options.bodyTimeoutSeconds,
        [raw](Impl::Wait what, std::uint64_t closed) { raw->ReportDeadline(what, closed); });
  }

  // Our own socket, so that the bind error is reported as it is and port 0 can be read back.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    // The message is built before the socket is closed, since close may change errno.
    std::string message = "cannot listen on " + impl->options.address + ":" + std::to_string(impl->options.port) +
                          ": " + std::strerror(errno);
    ::close(fd);
    return fail(message);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // The bound port is kept apart from options.port, which may still say 0; Port and BaseUrl report
  // this one.
  impl->port = ntohs(addr.sin_port);

  // At least one thread and one connection, even if the options say 0.
  const unsigned threads = std::max(1u, impl->options.threads);
  const unsigned limit = std::max(1u, impl->options.maxConnections);
  const unsigned timeout = impl->options.idleTimeoutSeconds;
  // The socket is already listening, so the port argument is 0 and unused. With a thread pool the
  // handlers run in parallel, and each callback gets the same Impl as its first argument.
  impl->daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO, 0, nullptr, nullptr,  //
                                  &Impl::OnRequest, impl.get(),                                         //
                                  MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd),                //
                                  MHD_OPTION_THREAD_POOL_SIZE, threads,                                 //
                                  MHD_OPTION_CONNECTION_LIMIT, limit,                                   //
                                  MHD_OPTION_CONNECTION_TIMEOUT, timeout,                               //
                                  MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, impl.get(),          //
                                  MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, impl.get(),        //
                                  MHD_OPTION_END);
  if (!impl->daemon) {
    // The descriptor is closed only if it is still open after the failed start.
    if (::fcntl(fd, F_GETFD) != -1) ::close(fd);
    return fail("cannot start the HTTP daemon");
  }
  impl->deadlines->Start();
  // Only the owning pointer moves; the Impl stays put, so the addresses given to the daemon remain
  // good.
  return std::unique_ptr<ApiServer>(new ApiServer(std::move(impl)));
}

int ApiServer::Port() const { return impl_->port; }

std::string ApiServer::BaseUrl() const {
  return "http://" + impl_->options.address + ":" + std::to_string(impl_->port);
}

// The object stays usable afterwards for Port and BaseUrl, which read stored values and not the
// daemon.
void ApiServer::Stop() { impl_->Stop(); }

}  // namespace pellumo::api
