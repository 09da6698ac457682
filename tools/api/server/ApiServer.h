#pragma once
// The game's API server over HTTP: JSON in and out, every request naming the app build it comes
// from in "x-api-key" (an identifier, not a secret), sign-in by device id with signed session
// tokens, and the signed-in player's own data and versioned cloud save. It holds no state between requests but its
// limits: what a player has is in the store, so several servers can share one database.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApiStore.h"
#include "Clock.h"
#include "RateLimiter.h"
#include "SessionTokens.h"
#include "SignInLockout.h"
#include "SigningKeys.h"
#include "SocialVerifier.h"

namespace pellumo::api {

struct ApiServerOptions {
  std::string address = "127.0.0.1";  // an IPv4 address to listen on
  int port = 0;                       // 0: any free port
  std::vector<std::string> apiKeys;   // the app builds served; at least one
  // The store is shared by the server's threads (its calls are serialised) and must outlive it.
  ApiStore* store = nullptr;
  // Or several connections to one database, for requests in parallel (each used by one request
  // at a time); they must outlive the server. When set, `store` is not used. A store whose calls
  // run in parallel (a group-commit one) is named as many times as requests may use it at once.
  std::vector<ApiStore*> stores;
  // Null: the system clock. Otherwise it must outlive the server (tests move it by hand).
  const Clock* clock = nullptr;
  // Who a social token belongs to, for social sign-in and linking; it must outlive the server.
  // Null: those routes answer 503.
  const SocialVerifier* social = nullptr;
  // Told what an operator should know of (a social network that cannot be reached). Null: silent.
  std::function<void(const std::string&)> log;
  TokenLifetimes lifetimes{};
  BucketLimits signInLimits = BucketLimits::SignInPerAddress();
  BucketLimits playerLimits = BucketLimits::PerPlayer();  // every request with a session, per player
  // Refused social and refresh tokens, per client address: past the limit, 429 until the lock ends.
  LockoutLimits lockout{};
  size_t maxBodyBytes = 64 * 1024;    // a longer request body is answered 413
  size_t maxSaveBytes = 1024 * 1024;  // the same for a cloud save's upload
  unsigned threads = 4;
  unsigned maxConnections = 512;
  unsigned idleTimeoutSeconds = 10;  // a connection with nothing sent for this long is closed
  // A connection whose request header is not whole this long after it began is closed, however
  // it trickles in. 0: no limit.
  unsigned headerTimeoutSeconds = 5;
  // A connection whose request body is not whole this long after its header came is closed: a
  // body trickled in would hold a server thread's connection for as long as the client likes.
  // 0: no limit.
  unsigned bodyTimeoutSeconds = 30;
};

// Whether an engine's writes are grouped when nothing says: SQLite, PostgreSQL.
inline constexpr bool kGroupCommitByDefault[2] = {true, false};

// How pellumo-api opens its store.
struct ServerStoreOptions {
  // Plain connections, each one request at a time; or, with group commit, the read connections.
  // 0: 4 on PostgreSQL, and on SQLite 1 plain (whose writes take turns anyway) or 4 for reads.
  int connections = 0;
  // Writes committed in groups on one writer connection (see OpenGroupCommitStore); its
  // `readers` is `connections`. Unset: the engine's default (kGroupCommitByDefault).
  std::optional<bool> groupCommit;
  GroupCommitOptions group{};
  // With group commit, how many requests use the store at once (each a server thread): a write
  // waiting for its group's commit holds one.
  int groupRequests = 32;
  StoreOptions store{};
};

// The stores a server runs on, opened, and the list for ApiServerOptions::stores.
struct ServerStores {
  std::vector<std::unique_ptr<ApiStore>> owned;
  std::vector<ApiStore*> stores;
  std::string error;  // set when a store could not be opened (then `stores` is empty)
};
ServerStores OpenServerStores(const std::string& location, const ServerStoreOptions& options);

class ApiServer {
 public:
  // Null with *error set when an option is unusable or the address cannot be listened on.
  static std::unique_ptr<ApiServer> Start(ApiServerOptions options, SigningKeys keys, std::string* error);
  ~ApiServer();  // stops
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://ADDRESS:PORT"
  void Stop();                  // no request is answered after it returns; again is harmless

 private:
  struct Impl;
  explicit ApiServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellumo::api
