// The API server in-process on a loopback port, asked over real HTTP (libcurl), on both store
// engines: the build's key, server time, device sign-in, token refresh and expiry, a player's own
// data, the versioned cloud save, social sign-in and linking (checked with a stand-in social network), bounded bodies,
// bad JSON and the sign-in limit.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "../store/StoreEngines.h"
#include "ApiServer.h"
#include "GraphStandIn.h"
#include "SocialVerifier.h"

namespace {
using pellumo::api::ApiServer;
using pellumo::api::ApiServerOptions;
using pellumo::api::ApiStore;
using pellumo::api::ManualClock;
using pellumo::api::SigningKeys;
using pellumo::api::StoreResult;
using storetest::Engine;
using Json = nlohmann::json;

constexpr const char* kBuild = "build-android-1";
// Where the manual clock starts. It is a whole number of seconds, so dividing by 1000 gives
// exactly 1,700,000,000.
constexpr int64_t kStartMs = 1'700'000'000'000;
// Low enough that a few writes reach the pruning: the fourth save pushes out version 1.
constexpr int kKeptSaves = 3;

struct Answer {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  // With exceptions off, text that is not JSON gives a discarded value instead of throwing, and
  // contains() on it is false.
  Json Body() const { return Json::parse(body, nullptr, false); }
};

// libcurl may deliver one body in several pieces, so they are appended. Returning any count other
// than the one given would abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Called for each header line. The status line and the closing blank line have no colon and are
// passed over. "Retry-After: 2" is stored as "retry-after" with the value "2", so tests can look
// names up whatever case the server used.
size_t CollectHeader(char* data, size_t size, size_t n, void* out) {
  std::string line(data, size * n);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // If nothing but line ends is left, find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the whole value is erased.
    value.erase(value.find_last_not_of("\r\n ") + 1);
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  return size * n;
}

// The read position of one chunked upload. The body is borrowed and must outlive the transfer.
struct Upload {
  const std::string* body;
  size_t at = 0;
};
// Hands libcurl the next piece, at most the size of its buffer. With 100 bytes left it copies 100,
// and the next call returns 0, which tells libcurl that the body has ended.
size_t Feed(char* buffer, size_t size, size_t n, void* in) {
  auto* up = static_cast<Upload*>(in);
  size_t count = std::min(size * n, up->body->size() - up->at);
  std::copy_n(up->body->data() + up->at, count, buffer);
  up->at += count;
  return count;
}

// One request with its defaults: a GET with an accepted build key and no session. An apiKey of
// nullopt leaves the header out.
struct Call {
  std::string method = "GET";
  std::string path;
  std::optional<std::string> body;
  std::optional<std::string> apiKey = kBuild;
  std::string bearer;
  bool chunked = false;  // the body sent without a length ahead of it
};

// Opens a new curl handle for each call, so several threads may call it at once and no connection
// or option carries over from an earlier request. A failed transfer fails the test here, but the
// function still cleans up and returns.
Answer Send(const std::string& base, const Call& call) {
  Answer answer;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  if (call.apiKey) headers = curl_slist_append(headers, ("x-api-key: " + *call.apiKey).c_str());
  if (!call.bearer.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + call.bearer).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  Upload upload{call.body ? &*call.body : nullptr};
  if (call.body && call.chunked) {
    headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    // Upload mode with a read callback and no size given: the server cannot learn the length from
    // the headers and has to count the bytes as they come.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Feed);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  } else if (call.body) {
    // libcurl keeps this pointer without copying the body, so call.body must stay alive until the
    // transfer is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body->size()));
  }
  // Names the method outright, because the body options above would otherwise make the request a
  // POST or a PUT by themselves.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, (base + call.path).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  CURLcode code = curl_easy_perform(curl);
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  // The handle refers to this list during the transfer, so it may be freed only afterwards.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

class ApiServerTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(graph_.Running());
    std::string error;
    social_ = pellumo::api::MakeGraphVerifier(graph_.BaseUrl(), 1000, &error);
    ASSERT_NE(social_, nullptr) << error;
    db_ = storetest::MakeDb(GetParam());
    ASSERT_EQ(db_->Problem(), "");
    pellumo::api::StoreOptions storeOptions;
    storeOptions.keepVersions = kKeptSaves;
    auto opened = db_->Open(storeOptions);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    store_ = std::move(opened.store);
    StartServer();
  }

  // Limits the other cases never reach, unless `tune` sets them.
  void StartServer(const std::function<void(ApiServerOptions&)>& tune = {}) {
    // The old server goes first, so two servers never use the one store at the same time. A new
    // signing key is made on each start, so a test that tunes the options does it before signing
    // anyone in.
    server_.reset();
    ApiServerOptions options;
    options.apiKeys = {kBuild, "build-ios-1"};
    options.store = store_.get();
    options.clock = &clock_;
    options.social = social_.get();
    options.log = [this](const std::string& line) {
      // Lines may come from the server's own threads while the test reads them through Log(), so
      // both sides take the mutex.
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    // Access tokens last 60 s and refresh tokens 3600 s; the expiry tests step the manual clock
    // just past these.
    options.lifetimes = {60, 3600};
    // The first number is how many requests may come at once, the second how many are given back
    // per second.
    options.signInLimits = {1000, 1000, 1000};
    options.playerLimits = {1000, 1000, 1000};
    // The first number is how many refused tokens bring on a lock, the third how many seconds the
    // lock lasts.
    options.lockout = {1000, 900, 900, 1000};
    // Runs after the defaults above, so a test changes just the options it names and keeps the
    // rest.
    if (tune) tune(options);
    std::string error;
    auto keys = SigningKeys::Parse(SigningKeys::NewKeyLine("k1"), &error);
    ASSERT_TRUE(keys) << error;
    server_ = ApiServer::Start(std::move(options), std::move(*keys), &error);
    ASSERT_NE(server_, nullptr) << error;
  }

  // Sends one request to the current server. The defaults are an accepted build key, no body and
  // no session; a GET with a session therefore passes std::nullopt as its body.
  Answer Ask(std::string method, std::string path, std::optional<std::string> body = std::nullopt,
             std::string bearer = "", std::optional<std::string> apiKey = kBuild, bool chunked = false) {
    Call call;
    call.method = std::move(method);
    call.path = std::move(path);
    call.body = std::move(body);
    call.bearer = std::move(bearer);
    call.apiKey = std::move(apiKey);
    call.chunked = chunked;
    return Send(server_->BaseUrl(), call);
  }

  // Returns the whole session: playerId, accessToken, refreshToken and expiresIn. Signing in with
  // the same device id again gives the same player.
  Json SignIn(const std::string& device) {
    Answer a = Ask("POST", "/auth/device", Json{{"deviceId", device}}.dump());
    EXPECT_EQ(a.status, 200) << a.body;
    return a.Body();
  }

  Answer Put(const std::string& token, const std::string& key, const std::string& value) {
    return Ask("PUT", "/player/data/" + key, Json{{"value", value}}.dump(), token);
  }
  Answer Get(const std::string& token, const std::string& key) {
    return Ask("GET", "/player/data/" + key, std::nullopt, token);
  }

  Answer PutSave(const std::string& token, int64_t basedOn, const Json& save) {
    return Ask("PUT", "/cloud/save", Json{{"basedOn", basedOn}, {"save", save}}.dump(), token);
  }

  // Without a value for create the field is left out of the body, so a test can tell a missing
  // flag from an explicit false.
  Answer Social(const std::string& token, std::optional<bool> create = std::nullopt) {
    Json body = {{"accessToken", token}};
    if (create) body["create"] = *create;
    return Ask("POST", "/auth/social", body.dump());
  }
  Answer Link(const std::string& bearer, const std::string& token) {
    return Ask("POST", "/auth/link", Json{{"accessToken", token}}.dump(), bearer);
  }
  // Returns a copy made under the lock, so the caller can search it while the server goes on
  // logging.
  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  // The server holds plain pointers to the clock, the verifier and the store, and its log callback
  // uses the mutex and the vector. All of them are declared before server_, so it is destroyed
  // first and they outlive it.
  ManualClock clock_{kStartMs};
  apitest::GraphStandIn graph_;
  std::unique_ptr<pellumo::api::SocialVerifier> social_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  std::unique_ptr<storetest::EngineDb> db_;
  std::unique_ptr<ApiStore> store_;
  std::unique_ptr<ApiServer> server_;
};

TEST_P(ApiServerTest, EveryRequestNamesAnAcceptedBuild) {
  struct Case {
    const char* name;
    std::optional<std::string> key;
    long status;
  };
  const Case cases[] = {
      {"missing", std::nullopt, 401}, {"empty", "", 401},     {"unknown", "build-web-9", 401},
      {"a prefix", "build", 401},     {"first", kBuild, 200}, {"second", "build-ios-1", 200},
  };
  for (const Case& c : cases) {
    for (const char* path : {"/time", "/nowhere"}) {
      Answer a = Ask("GET", path, std::nullopt, "", c.key);
      // The key is checked before the route: with a bad key even an unknown path gets 401, and its
      // 404 shows only once the key is accepted.
      const long expected = c.status == 200 && std::string(path) == "/nowhere" ? 404 : c.status;
      EXPECT_EQ(a.status, expected) << c.name << " " << path << ": " << a.body;
      EXPECT_TRUE(a.Body().contains(expected == 200 ? "time" : "error")) << c.name << ": " << a.body;
      EXPECT_EQ(a.headers["content-type"], "application/json");
    }
  }
}

TEST_P(ApiServerTest, TimeIsTheServersInUnixSeconds) {
  // The server's time comes from the manual clock, so the value is exact, and moving the clock by
  // 90 s moves the answer by 90.
  EXPECT_EQ(Ask("GET", "/time").Body()["time"], kStartMs / 1000);
  clock_.AdvanceSeconds(90);
  EXPECT_EQ(Ask("GET", "/time").Body()["time"], kStartMs / 1000 + 90);
  Answer post = Ask("POST", "/time", "{}");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.headers["allow"], "GET");
}

TEST_P(ApiServerTest, ADeviceSignsInToTheSameAccountEachTime) {
  Json first = SignIn("device-a");
  Json again = SignIn("device-a");
  Json other = SignIn("device-b");
  ASSERT_TRUE(first["playerId"].is_string());
  EXPECT_EQ(first["playerId"], again["playerId"]);
  EXPECT_NE(first["playerId"], other["playerId"]);
  EXPECT_EQ(first["expiresIn"], 60);
  EXPECT_NE(first["accessToken"], first["refreshToken"]);
  // The id is a number in the store but text in the JSON, hence the conversion.
  EXPECT_EQ(store_->FindByDevice("device-a").value.id, std::stoll(first["playerId"].get<std::string>()));
}

TEST_P(ApiServerTest, BadBodiesAreRefusedWith400) {
  struct Case {
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"/auth/device", "{\"deviceId\": "},           // cut short
      {"/auth/device", "[\"device-a\"]"},            // not an object
      {"/auth/device", "{\"device\": \"a\"}"},       // no such field
      {"/auth/device", "{\"deviceId\": 7}"},         // not text
      {"/auth/device", "{\"deviceId\": \"\"}"},      // empty
      {"/auth/device", "{\"deviceId\": \"a b\"}"},   // not printable without spaces
      {"/auth/device", ""},                          // nothing
      {"/auth/refresh", "not json"},                 //
      {"/auth/refresh", "{\"refreshToken\": null}"}  //
  };
  for (const Case& c : cases) {
    Answer a = Ask("POST", c.path, c.body);
    EXPECT_EQ(a.status, 400) << c.path << " " << c.body << ": " << a.body;
    EXPECT_TRUE(a.Body()["error"].is_string()) << a.body;
  }
  const std::string token = SignIn("device-a")["accessToken"];
  // A number where text is required is refused, and the 404 that follows shows that nothing was
  // stored for the key.
  Answer a = Ask("PUT", "/player/data/coins", "{\"value\": 3}", token);
  EXPECT_EQ(a.status, 400) << a.body;
  EXPECT_EQ(Get(token, "coins").status, 404);
}

TEST_P(ApiServerTest, ARefreshTokenBuysANewPairUntilItExpires) {
  Json session = SignIn("device-a");
  // Half of the access token's 60 s, so the session is refreshed while both of its tokens are
  // still good.
  clock_.AdvanceSeconds(30);
  Answer refreshed = Ask("POST", "/auth/refresh", Json{{"refreshToken", session["refreshToken"]}}.dump());
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  EXPECT_EQ(refreshed.Body()["playerId"], session["playerId"]);
  EXPECT_EQ(Put(refreshed.Body()["accessToken"], "k", "v").status, 200);

  struct Case {
    const char* name;
    std::string token;
  };
  // An access token does not pass as a refresh token, even one that is still valid. These are
  // well-formed requests with a bad token, so they get 401, unlike the malformed bodies that get
  // 400.
  const Case refused[] = {
      {"an access token", session["accessToken"]},
      {"garbage", "abc.def"},
      {"empty", ""},
  };
  for (const Case& c : refused)
    EXPECT_EQ(Ask("POST", "/auth/refresh", Json{{"refreshToken", c.token}}.dump()).status, 401) << c.name;
  // Together with the 30 s above the refresh token is now 3630 s old, past its 3600.
  clock_.AdvanceSeconds(3600);
  EXPECT_EQ(Ask("POST", "/auth/refresh", Json{{"refreshToken", session["refreshToken"]}}.dump()).status, 401);
}

TEST_P(ApiServerTest, AnExpiredAccessTokenIsRefusedAndARefreshedOneServes) {
  Json session = SignIn("device-a");
  ASSERT_EQ(Put(session["accessToken"], "level", "4").status, 200);
  // One second past the access token's life and far inside the refresh token's, so the player can
  // go on without a new sign-in.
  clock_.AdvanceSeconds(61);
  Answer late = Get(session["accessToken"], "level");
  EXPECT_EQ(late.status, 401) << late.body;
  Json renewed = Ask("POST", "/auth/refresh", Json{{"refreshToken", session["refreshToken"]}}.dump()).Body();
  Answer now = Get(renewed["accessToken"], "level");
  EXPECT_EQ(now.status, 200) << now.body;
  EXPECT_EQ(now.Body()["value"], "4");
}

TEST_P(ApiServerTest, APlayerReachesOnlyTheirOwnData) {
  const std::string alice = SignIn("device-a")["accessToken"];
  const std::string bob = SignIn("device-b")["accessToken"];
  ASSERT_EQ(Put(alice, "settings", "{\"music\":false}").status, 200);
  ASSERT_EQ(Put(alice, "settings", "{\"music\":true}").status, 200);  // replaced
  Answer own = Get(alice, "settings");
  EXPECT_EQ(own.status, 200) << own.body;
  EXPECT_EQ(own.Body()["value"], "{\"music\":true}");
  // Both players use the same key name, so a store that looked up data by key alone would hand Bob
  // the value Alice wrote.
  EXPECT_EQ(Get(bob, "settings").status, 404);
  ASSERT_EQ(Put(bob, "settings", "bob's").status, 200);
  EXPECT_EQ(Get(alice, "settings").Body()["value"], "{\"music\":true}");

  struct Case {
    const char* name;
    std::string bearer;
  };
  const Case refused[] = {
      {"no token", ""}, {"garbage", "x.y"}, {"a token cut short", alice.substr(0, alice.size() - 2)}};
  for (const Case& c : refused) {
    EXPECT_EQ(Get(c.bearer, "settings").status, 401) << c.name;
    EXPECT_EQ(Put(c.bearer, "settings", "stolen").status, 401) << c.name;
  }
  // Reads the value again to show that none of the refused writes above got through.
  EXPECT_EQ(Get(alice, "settings").Body()["value"], "{\"music\":true}");
  // The escaped space makes a key the server does not accept, and the answer is the same 404 as
  // for a missing value.
  EXPECT_EQ(Get(alice, "bad%20key").status, 404);
  EXPECT_EQ(Ask("DELETE", "/player/data/settings", std::nullopt, alice).status, 405);
}

TEST_P(ApiServerTest, BodiesPastTheBoundAre413WhetherAnnouncedOrNot) {
  const std::string token = SignIn("device-a")["accessToken"];
  // The JSON around the text adds 12 bytes, so this body is 65,548 bytes long and the one below
  // 61,452. The bound lies between the two.
  const std::string big = Json{{"value", std::string(64 * 1024, 'x')}}.dump();
  const std::string fits = Json{{"value", std::string(60 * 1024, 'x')}}.dump();
  for (bool chunked : {false, true}) {
    // A separate key for each way of sending, so the 404 after the refused write cannot be
    // affected by the other round.
    const std::string path = std::string("/player/data/blob-") + (chunked ? "chunked" : "sized");
    Answer a = Ask("PUT", path, big, token, kBuild, chunked);
    EXPECT_EQ(a.status, 413) << "chunked " << chunked << ": " << a.body;
    EXPECT_EQ(Ask("GET", path, std::nullopt, token).status, 404);
    Answer b = Ask("PUT", path, fits, token, kBuild, chunked);
    EXPECT_EQ(b.status, 200) << "chunked " << chunked << ": " << b.body;
    EXPECT_EQ(Ask("GET", path, std::nullopt, token).Body()["value"].get<std::string>().size(), 60 * 1024);
  }
  // The bound also holds on a route that needs no session.
  EXPECT_EQ(Ask("POST", "/auth/device", big).status, 413);
}

TEST_P(ApiServerTest, SignInsPerAddressAreLimitedWithRetryAfter) {
  // At 0.5 per second one sign-in comes back every 2 s, which is the wait that Retry-After gives
  // below.
  StartServer([](ApiServerOptions& o) { o.signInLimits = {2, 0.5, 100}; });  // two at once, then one every 2 s
  EXPECT_EQ(Ask("POST", "/auth/device", Json{{"deviceId", "d1"}}.dump()).status, 200);
  EXPECT_EQ(Ask("POST", "/auth/device", Json{{"deviceId", "d2"}}.dump()).status, 200);
  Answer refused = Ask("POST", "/auth/device", Json{{"deviceId", "d3"}}.dump());
  EXPECT_EQ(refused.status, 429) << refused.body;
  EXPECT_EQ(refused.headers["retry-after"], "2");
  // The limit is applied before any account is made: device d3 is unknown to the store until its
  // later sign-in succeeds.
  EXPECT_FALSE(store_->FindByDevice("d3").Ok());
  Answer social = Social("good-s1", true);  // a social sign-in is one too
  EXPECT_EQ(social.status, 429) << social.body;
  EXPECT_FALSE(store_->FindBySocial("s1").Ok());
  EXPECT_EQ(Ask("GET", "/time").status, 200);  // only sign-ins are held back
  // Exactly the wait the server named, which is enough for one more sign-in.
  clock_.AdvanceSeconds(2);
  EXPECT_EQ(Ask("POST", "/auth/device", Json{{"deviceId", "d3"}}.dump()).status, 200);
}

// Walks through the version check: a write names the version it is based on and succeeds only if
// that is still the current one. Base 0 stands for no save yet, and a successful write makes the
// next number.
TEST_P(ApiServerTest, ACloudSaveIsWrittenOnlyOnTheCurrentVersion) {
  const std::string token = SignIn("device-a")["accessToken"];
  Json empty = Ask("GET", "/cloud/saves", std::nullopt, token).Body();
  EXPECT_EQ(empty, Json::parse(R"({"current":0,"versions":[]})"));
  Answer none = Ask("GET", "/cloud/save", std::nullopt, token);
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.Body()["error"], "no save");

  const Json first = {{"coins", {{"earned", 10}}}, {"packs", {"p1"}}};
  Answer a = PutSave(token, 0, first);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.Body()["version"], 1);
  EXPECT_EQ(a.Body()["savedAt"], kStartMs / 1000);

  // A second device that has not seen version 1 is told where the cloud is, and nothing changes.
  Answer stale = PutSave(token, 0, Json{{"fresh", true}});
  EXPECT_EQ(stale.status, 409) << stale.body;
  EXPECT_EQ(stale.Body(), Json::parse(R"({"error":"stale","current":1})"));
  // A base ahead of the current version is refused like an old one, so the rule is equality and
  // not "at least".
  Answer ahead = PutSave(token, 7, Json{{"fresh", true}});
  EXPECT_EQ(ahead.Body(), Json::parse(R"({"error":"stale","current":1})"));
  Answer read = Ask("GET", "/cloud/save", std::nullopt, token);
  ASSERT_EQ(read.status, 200) << read.body;
  // The read gives the time of the write, since the clock has not moved between them.
  EXPECT_EQ(read.Body(), (Json{{"version", 1}, {"savedAt", kStartMs / 1000}, {"save", first}}));

  // Merged with what it read, it writes on the current version.
  clock_.AdvanceSeconds(5);
  const Json merged = {{"coins", {{"earned", 12}}}, {"packs", {"p1", "p2"}}};
  Answer b = PutSave(token, 1, merged);
  ASSERT_EQ(b.status, 200) << b.body;
  EXPECT_EQ(b.Body()["version"], 2);
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, token).Body()["save"], merged);
  EXPECT_EQ(Ask("GET", "/cloud/save/1", std::nullopt, token).Body()["save"], first);
  // Base 1 was good for the write above, which made version 2, so using it again is stale.
  EXPECT_EQ(PutSave(token, 1, merged).status, 409);  // the same base twice: one write only
}

TEST_P(ApiServerTest, TheListIsNewestFirstAndKeepsTheNewestVersions) {
  const std::string token = SignIn("device-a")["accessToken"];
  // Writes versions 1 to 5, ten seconds apart. Version v holds v letters, so its text and its size
  // differ from those of the others.
  for (int v = 1; v <= kKeptSaves + 2; ++v) {
    ASSERT_EQ(PutSave(token, v - 1, Json{{"n", std::string(static_cast<size_t>(v), 'x')}}).status, 200);
    clock_.AdvanceSeconds(10);
  }
  Json list = Ask("GET", "/cloud/saves", std::nullopt, token).Body();
  const int newest = kKeptSaves + 2;
  EXPECT_EQ(list["current"], newest);
  ASSERT_EQ(list["versions"].size(), kKeptSaves) << list;
  for (int i = 0; i < kKeptSaves; ++i) {
    const Json& v = list["versions"][static_cast<size_t>(i)];
    const int version = newest - i;
    EXPECT_EQ(v["version"], version);
    // Version 1 was written at the start time and version 5 at 40 s after it.
    EXPECT_EQ(v["savedAt"], kStartMs / 1000 + 10 * (version - 1));
    const Json body = {{"n", std::string(static_cast<size_t>(version), 'x')}};
    // The size is that of the save's compact JSON, without the request around it: {"n":"xxxxx"}
    // for version 5 is 13 bytes.
    EXPECT_EQ(v["size"], body.dump().size());
  }
  // 5 - 3 + 1 = 3 is the oldest version still kept.
  EXPECT_EQ(Ask("GET", "/cloud/save/" + std::to_string(newest - kKeptSaves + 1), std::nullopt, token).status, 200);
  // Versions pushed out, numbers never written and text that is no version number all get the same
  // answer.
  for (const char* gone : {"/cloud/save/1", "/cloud/save/2", "/cloud/save/99", "/cloud/save/0", "/cloud/save/-1",
                           "/cloud/save/x", "/cloud/save/"}) {
    Answer a = Ask("GET", gone, std::nullopt, token);
    EXPECT_EQ(a.status, 404) << gone << ": " << a.body;
    EXPECT_EQ(a.Body()["error"], "no save") << gone;
  }
}

TEST_P(ApiServerTest, AnotherPlayersSaveIsOutOfReach) {
  const std::string alice = SignIn("device-a")["accessToken"];
  const std::string bob = SignIn("device-b")["accessToken"];
  ASSERT_EQ(PutSave(alice, 0, Json{{"who", "alice"}}).status, 200);
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, bob).status, 404);
  EXPECT_EQ(Ask("GET", "/cloud/save/1", std::nullopt, bob).status, 404);
  // Versions are counted per player, so Bob still stands at 0 after Alice's first write.
  EXPECT_EQ(Ask("GET", "/cloud/saves", std::nullopt, bob).Body()["current"], 0);
  // Bob's first save is his own version 1, and Alice's stays as it was.
  ASSERT_EQ(PutSave(bob, 0, Json{{"who", "bob"}}).status, 200);
  EXPECT_EQ(Ask("GET", "/cloud/save/1", std::nullopt, alice).Body()["save"]["who"], "alice");
  for (const char* path : {"/cloud/saves", "/cloud/save", "/cloud/save/1"}) {
    // The last bearer is Alice's token without its first character, so a token that is nearly
    // right must fail as well.
    for (const std::string& bearer : {std::string(), std::string("x.y"), alice.substr(1)})
      EXPECT_EQ(Ask("GET", path, std::nullopt, bearer).status, 401) << path;
  }
  EXPECT_EQ(PutSave("", 1, Json{{"who", "mallory"}}).status, 401);
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, alice).Body()["save"]["who"], "alice");
}

TEST_P(ApiServerTest, BadCloudSavesAreRefused) {
  const std::string token = SignIn("device-a")["accessToken"];
  // Each body must get a 400 before anything is stored. The large base is 2^64 - 1, which does not
  // fit a signed 64-bit version and would turn into -1 if it were simply converted.
  const char* bad[] = {
      R"({"basedOn":0,"save":[1,2]})",                  // not an object
      R"({"basedOn":0,"save":"{}"})",                   // an object as text
      R"({"basedOn":0,"save":null})",                   //
      R"({"basedOn":0})",                               // no save
      R"({"save":{}})",                                 // no base
      R"({"basedOn":-1,"save":{}})",                    //
      R"({"basedOn":1.5,"save":{}})",                   //
      R"({"basedOn":"0","save":{}})",                   //
      R"({"basedOn":18446744073709551615,"save":{}})",  // past the range
      R"({"basedOn":0,"save":{})",                      // cut short
      R"([{"basedOn":0,"save":{}}])",                   //
      "",                                               //
  };
  for (const char* body : bad) {
    Answer a = Ask("PUT", "/cloud/save", std::string(body), token);
    EXPECT_EQ(a.status, 400) << body << ": " << a.body;
    EXPECT_TRUE(a.Body()["error"].is_string()) << a.body;
  }
  // Well-formed JSON nested 10,000 levels deep. It is about 60 KB, far below the bound for a save,
  // so the 400 is for its depth and not its size.
  std::string deep = R"({"basedOn":0,"save":)";
  for (int i = 0; i < 10000; ++i) deep += "{\"a\":";
  deep += "1" + std::string(10000, '}') + "}";
  EXPECT_EQ(Ask("PUT", "/cloud/save", deep, token).status, 400);
  // Still 0: none of the refused bodies made a version.
  EXPECT_EQ(Ask("GET", "/cloud/saves", std::nullopt, token).Body()["current"], 0);
  EXPECT_EQ(Ask("POST", "/cloud/save", "{}", token).headers["allow"], "GET, PUT");
  EXPECT_EQ(Ask("PUT", "/cloud/saves", "{}", token).headers["allow"], "GET");
  EXPECT_EQ(Ask("PUT", "/cloud/save/1", "{}", token).status, 405);
}

TEST_P(ApiServerTest, ACloudSaveMayBeLargerThanOtherBodies) {
  const std::string token = SignIn("device-a")["accessToken"];
  // 900 KiB is accepted here and 1 MiB refused below, so the bound for saves lies between them.
  const Json big = {{"blob", std::string(900 * 1024, 'x')}};
  for (bool chunked : {false, true}) {
    Answer a =
        Ask("PUT", "/cloud/save", Json{{"basedOn", chunked ? 1 : 0}, {"save", big}}.dump(), token, kBuild, chunked);
    EXPECT_EQ(a.status, 200) << "chunked " << chunked << ": " << a.body.substr(0, 200);
    // Based on the version just written, 1 in the first round and 2 in the second, so the write
    // would be current and the refusal can come only from its size.
    const Json over = {{"basedOn", chunked ? 2 : 1}, {"save", {{"blob", std::string(1024 * 1024, 'x')}}}};
    Answer b = Ask("PUT", "/cloud/save", over.dump(), token, kBuild, chunked);
    EXPECT_EQ(b.status, 413) << "chunked " << chunked << ": " << b.body.substr(0, 200);
  }
  // The save that fits is still the current one after both refusals.
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, token).Body()["save"], big);
  // The larger bound is the save upload's alone.
  EXPECT_EQ(Ask("PUT", "/player/data/blob", Json{{"value", std::string(100 * 1024, 'x')}}.dump(), token).status, 413);
  EXPECT_EQ(Ask("POST", "/auth/device", Json{{"deviceId", std::string(100 * 1024, 'x')}}.dump()).status, 413);
}

TEST_P(ApiServerTest, ASocialAccountIsLinkedToOnePlayerAndSignsInFromAnyDevice) {
  Json alice = SignIn("device-a");
  Answer linked = Link(alice["accessToken"], "good-s1");
  ASSERT_EQ(linked.status, 200) << linked.body;
  EXPECT_EQ(linked.Body(), (Json{{"playerId", alice["playerId"]}, {"socialId", "s1"}}));
  EXPECT_EQ(Link(alice["accessToken"], "good-s1").status, 200);  // again: nothing changes

  // A new phone: signed in by its own device id, then by the social account, it is Alice.
  Json phone = SignIn("device-c");
  // An unknown device id makes a player of its own; the social sign-in that follows is what leads
  // back to Alice.
  EXPECT_NE(phone["playerId"], alice["playerId"]);
  Answer back = Social("good-s1");
  ASSERT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(back.Body()["playerId"], alice["playerId"]);
  EXPECT_EQ(back.Body()["expiresIn"], 60);
  ASSERT_EQ(PutSave(alice["accessToken"], 0, Json{{"who", "alice"}}).status, 200);
  // The session from the social sign-in reads a save written with the session from the device, so
  // both belong to one account.
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, back.Body()["accessToken"]).Body()["save"]["who"], "alice");

  struct Case {
    const char* name;
    std::string bearer;
    std::string token;
    const char* error;
  };
  const std::string bob = SignIn("device-b")["accessToken"];
  // The two ways a link can conflict: "taken" means that the social id belongs to another player,
  // "linked" that this player already has a different one.
  const Case conflicts[] = {
      {"an id another account holds", bob, "good-s1", "taken"},
      {"a second id for a linked player", alice["accessToken"], "good-s2", "linked"},
  };
  for (const Case& c : conflicts) {
    Answer a = Link(c.bearer, c.token);
    EXPECT_EQ(a.status, 409) << c.name << ": " << a.body;
    EXPECT_EQ(a.Body(), (Json{{"error", c.error}})) << c.name;
  }
  // The refused link did not move the social id away from Alice.
  EXPECT_EQ(store_->FindBySocial("s1").value.id, std::stoll(alice["playerId"].get<std::string>()));
  // This also shows that Alice's refused attempt left no claim on s2.
  EXPECT_EQ(Link(bob, "good-s2").status, 200);  // Bob may have his own
  EXPECT_EQ(Social("good-s2").Body()["playerId"], SignIn("device-b")["playerId"]);
}

TEST_P(ApiServerTest, ASocialSignInCreatesAnAccountOnlyWhenAsked) {
  Answer none = Social("good-s9");
  EXPECT_EQ(none.status, 404) << none.body;
  EXPECT_EQ(none.Body(), (Json{{"error", "no account"}}));
  EXPECT_EQ(Social("good-s9", false).status, 404);
  // A sign-in that finds no account leaves none behind.
  EXPECT_FALSE(store_->FindBySocial("s9").Ok());
  Answer made = Social("good-s9", true);
  ASSERT_EQ(made.status, 200) << made.body;
  Answer again = Social("good-s9", true);  // the same account, not another
  EXPECT_EQ(again.Body()["playerId"], made.Body()["playerId"]);
  EXPECT_EQ(Social("good-s9").Body()["playerId"], made.Body()["playerId"]);
  // Such an account has no device id a client could send.
  EXPECT_EQ(Ask("POST", "/auth/device", Json{{"deviceId", "social s9"}}.dump()).status, 400);
  EXPECT_EQ(Ask("POST", "/auth/device", Json{{"deviceId", "s9"}}.dump()).Body()["playerId"].is_string(), true);
  // Device ids and social ids are separate: the device named s9 is another player than the social
  // account s9.
  EXPECT_NE(SignIn("s9")["playerId"], made.Body()["playerId"]);
}

TEST_P(ApiServerTest, RefusedOrUncheckableSocialTokensSignNoOneIn) {
  const std::string alice = SignIn("device-a")["accessToken"];
  struct Case {
    const char* token;
    long status;
  };
  // 401 means that the network refused the token. 503 means that it gave no usable answer, whether
  // through an error status, a body that is not JSON or a missing id.
  const Case cases[] = {
      {"not-a-token", 401},
      {"good-", 503},  // the network answered, but with no id
      {"broken", 503},
      {"garbled", 503},
  };
  for (const Case& c : cases) {
    // Asking for a new account must not change the outcome: without a confirmed id there is
    // nothing to create it for.
    for (bool create : {false, true}) {
      Answer a = Social(c.token, create);
      EXPECT_EQ(a.status, c.status) << c.token << ": " << a.body;
      EXPECT_TRUE(a.Body()["error"].is_string()) << a.body;
    }
    EXPECT_EQ(Link(alice, c.token).status, c.status) << c.token;
  }
  // The failed links left the player without a social id.
  EXPECT_FALSE(store_->FindByDevice("device-a").value.socialId.size() > 0);
  EXPECT_EQ(Link("", "good-s1").status, 401);  // no session
  EXPECT_EQ(Link("x.y", "good-s1").status, 401);
  EXPECT_FALSE(store_->FindBySocial("s1").Ok());
  // The operator is told what the network did.
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("HTTP 500") != l.npos; }));

  const char* bad[] = {R"({"accessToken":""})", R"({"accessToken":"a b"})", R"({"token":"good-s1"})", "[]"};
  for (const char* body : bad) {
    EXPECT_EQ(Ask("POST", "/auth/social", std::string(body)).status, 400) << body;
    EXPECT_EQ(Ask("POST", "/auth/link", std::string(body), alice).status, 400) << body;
  }
  // create has to be a boolean; the number 1 is refused even though the token is good.
  EXPECT_EQ(Ask("POST", "/auth/social", R"({"accessToken":"good-s1","create":1})").status, 400);
  EXPECT_EQ(Ask("GET", "/auth/social").headers["allow"], "POST");
}

TEST_P(ApiServerTest, RefusedTokensFromOneAddressLockItOutForAWhile) {
  // The third refused token starts a lock of 120 s.
  StartServer([](ApiServerOptions& o) { o.lockout = {3, 60, 120, 100}; });
  const Json session = SignIn("device-a");
  // Two guesses of each kind: the third refusal locks, whichever route it came by.
  EXPECT_EQ(Ask("POST", "/auth/refresh", Json{{"refreshToken", "guess.one"}}.dump()).status, 401);
  EXPECT_EQ(Social("not-a-token").status, 401);
  // Neither an expired token nor an unreachable network is a guess.
  EXPECT_EQ(Social("broken").status, 503);
  // The third refusal, still answered with 401; the lock meets the requests after it. Had the 503
  // above been counted, the lock would already be on and this would get 429.
  EXPECT_EQ(Link(session["accessToken"], "still-not-a-token").status, 401);
  for (const std::string& path :
       {std::string("/auth/refresh"), std::string("/auth/social"), std::string("/auth/link")}) {
    // Tokens that would otherwise be accepted, so the 429 comes from the lock and not from the
    // token.
    Json body =
        path == "/auth/refresh" ? Json{{"refreshToken", session["refreshToken"]}} : Json{{"accessToken", "good-s1"}};
    Answer locked =
        Ask("POST", path, body.dump(), path == "/auth/link" ? session["accessToken"].get<std::string>() : "");
    EXPECT_EQ(locked.status, 429) << path << ": " << locked.body;
    EXPECT_EQ(locked.headers["retry-after"], "120") << path;
  }
  EXPECT_FALSE(store_->FindBySocial("s1").Ok());  // refused before it was tried
  // A device sign-in and the session's own routes are not held back.
  EXPECT_EQ(Get(session["accessToken"], "k").status, 404);
  clock_.AdvanceSeconds(100);
  // 120 - 100 = 20 s remain, so the requests refused during the lock did not prolong it.
  EXPECT_EQ(Ask("POST", "/auth/refresh", Json{{"refreshToken", session["refreshToken"]}}.dump()).headers["retry-after"],
            "20");
  clock_.AdvanceSeconds(20);
  // The first access token ran out after 60 s, so the session is renewed before the link is tried
  // again.
  Answer renewed = Ask("POST", "/auth/refresh", Json{{"refreshToken", session["refreshToken"]}}.dump());
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  EXPECT_EQ(Link(renewed.Body()["accessToken"], "good-s1").status, 200);
}

TEST_P(ApiServerTest, ExpiredRefreshTokensDoNotLockTheAddress) {
  // Two refused tokens would lock the address, and four expired ones are sent below.
  StartServer([](ApiServerOptions& o) { o.lockout = {2, 60, 120, 100}; });
  const Json old = SignIn("device-a");
  clock_.AdvanceSeconds(3601);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Ask("POST", "/auth/refresh", Json{{"refreshToken", old["refreshToken"]}}.dump()).status, 401);
  const Json fresh = SignIn("device-a");
  // This is the proof: with the expired tokens counted, it would be answered with 429.
  EXPECT_EQ(Ask("POST", "/auth/refresh", Json{{"refreshToken", fresh["refreshToken"]}}.dump()).status, 200);
}

TEST_P(ApiServerTest, EachPlayerHasTheirShareOfRequests) {
  // At 0.25 per second, one request comes back every 4 s.
  StartServer([](ApiServerOptions& o) { o.playerLimits = {3, 0.25, 100}; });  // then one every 4 s
  const std::string alice = SignIn("device-a")["accessToken"];
  const std::string bob = SignIn("device-b")["accessToken"];
  // Three requests on three different routes use up the share, which shows that the routes draw on
  // one count for the player.
  EXPECT_EQ(Ask("GET", "/cloud/saves", std::nullopt, alice).status, 200);
  EXPECT_EQ(PutSave(alice, 0, Json::object()).status, 200);
  EXPECT_EQ(Put(alice, "k", "v").status, 200);
  struct Route {
    std::string method, path;
  };
  for (const Route& c : {Route{"GET", "/cloud/save"}, Route{"GET", "/player/data/k"}, Route{"POST", "/auth/link"}}) {
    Answer a =
        Ask(c.method, c.path,
            c.method == "POST" ? std::optional<std::string>(R"({"accessToken":"good-s1"})") : std::nullopt, alice);
    EXPECT_EQ(a.status, 429) << c.path << ": " << a.body;
    EXPECT_EQ(a.headers["retry-after"], "4") << c.path;
  }
  // The link was refused by the limit before it reached the store.
  EXPECT_FALSE(store_->FindBySocial("s1").Ok());
  EXPECT_EQ(Ask("GET", "/cloud/saves", std::nullopt, bob).status, 200);  // others are not held back
  EXPECT_EQ(Ask("GET", "/time").status, 200);
  EXPECT_EQ(Ask("GET", "/cloud/saves", std::nullopt, "x.y").status, 401);  // no session: no share to take
  // 4 s at 0.25 per second gives back exactly one request, so the first read below passes and the
  // second does not.
  clock_.AdvanceSeconds(4);
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, alice).status, 200);
  EXPECT_EQ(Ask("GET", "/cloud/save", std::nullopt, alice).status, 429);
}

// A real store that counts how many stores are in use at once, to show requests do run in
// parallel, and how often one was given to two requests at once (never, or the pool is wrong).
class CountingStore final : public ApiStore {
 public:
  // Owns the wrapped store but borrows the two counters, which all stores of the pool share and
  // which must outlive them.
  CountingStore(std::unique_ptr<ApiStore> store, std::atomic<int>* inFlight, std::atomic<int>* most)
      : store_(std::move(store)), inFlight_(inFlight), most_(most) {}
  // This and the other overrides pass their arguments on unchanged inside Counted. Capturing by
  // reference is enough, because the call runs before Counted returns.
  StoreResult<pellumo::api::Account> CreateAccount(std::string_view d, int64_t now) override {
    return Counted([&] { return store_->CreateAccount(d, now); });
  }
  StoreResult<pellumo::api::Account> FindByDevice(std::string_view d) override {
    return Counted([&] { return store_->FindByDevice(d); });
  }
  StoreResult<pellumo::api::Account> FindBySocial(std::string_view s) override {
    return Counted([&] { return store_->FindBySocial(s); });
  }
  StoreResult<pellumo::api::Account> LinkSocial(pellumo::api::AccountId a, std::string_view s) override {
    return Counted([&] { return store_->LinkSocial(a, s); });
  }
  StoreResult<std::string> GetData(pellumo::api::AccountId a, std::string_view k) override {
    return Counted([&] { return store_->GetData(a, k); });
  }
  StoreResult<bool> SetData(pellumo::api::AccountId a, std::string_view k, std::string_view v) override {
    return Counted([&] { return store_->SetData(a, k, v); });
  }
  StoreResult<pellumo::api::SaveVersion> WriteSave(pellumo::api::AccountId a, int64_t basedOn, std::string_view body,
                                                   int64_t now) override {
    return Counted([&] { return store_->WriteSave(a, basedOn, body, now); });
  }
  StoreResult<pellumo::api::SaveDocument> ReadSave(pellumo::api::AccountId a, std::optional<int64_t> v) override {
    return Counted([&] { return store_->ReadSave(a, v); });
  }
  StoreResult<std::vector<pellumo::api::SaveVersion>> ListSaves(pellumo::api::AccountId a) override {
    return Counted([&] { return store_->ListSaves(a); });
  }

 private:
  // Runs one store call and keeps the counts around it: first whether this store was already in
  // use, then how many stores are in use now, then the highest number seen so far.
  template <class F>
  std::invoke_result_t<F> Counted(F call) {
    // exchange returns the old value, so true means that another call is still inside this same
    // store.
    if (busy_.exchange(true)) ++shared;
    const int now = ++*inFlight_;
    int seen = most_->load();
    // Raises the shared maximum without a lock. A failed exchange loads the newer value into seen,
    // so the loop ends once this count is stored or another thread has stored one at least as
    // high.
    while (now > seen && !most_->compare_exchange_weak(seen, now)) {
    }
    auto result = call();
    --*inFlight_;
    // Cleared only after the call has returned; clearing it sooner would hide an overlap.
    busy_ = false;
    return result;
  }
  std::atomic<bool> busy_{false};

 public:
  // Public so that the test can read it once the writers are done.
  std::atomic<int> shared{0};

 private:
  std::unique_ptr<ApiStore> store_;
  std::atomic<int>* inFlight_;
  std::atomic<int>* most_;
};

// Devices racing to save one player's progress, on several connections at once: each base
// version has one winner, every acknowledged write is a version of its own, and the kept
// versions hold what their writers sent.
TEST_P(ApiServerTest, ManyWritersOnOnePlayerGiveOneWinnerPerBaseAndLoseNoWrite) {
  constexpr int kConnections = 4;
  constexpr int kWriters = 12;
  constexpr int kWritesEach = 4;
  std::atomic<int> inFlight{0};
  std::atomic<int> most{0};
  std::vector<std::unique_ptr<ApiStore>> pool;
  // Each turn opens another store on the same database, so the writes meet in the database and not
  // in one shared object.
  for (int i = 0; i < kConnections; ++i) {
    pellumo::api::StoreOptions storeOptions;
    storeOptions.keepVersions = kKeptSaves;
    auto opened = db_->Open(storeOptions);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    pool.push_back(std::make_unique<CountingStore>(std::move(opened.store), &inFlight, &most));
  }
  StartServer([&](ApiServerOptions& o) {
    for (auto& s : pool) o.stores.push_back(s.get());
    // More threads than stores, so requests have to compete for the four of them.
    o.threads = 8;
    // The twelve writers share one player's token and retry often, so that player's limit must be
    // out of reach.
    o.playerLimits = {1e9, 1e9, 100};
  });
  const std::string token = SignIn("device-a")["accessToken"];

  std::mutex wonMutex;
  std::map<int64_t, std::string> won;  // version → the writer's save
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      // Each writer starts from base 0 and at most one of them can win it; the others learn the
      // current version from their 409.
      int64_t base = 0;
      // n moves on only after an acknowledged write, so a refused save is sent again on the new
      // base until it wins.
      for (int n = 0; n < kWritesEach;) {
        const Json save = {{"writer", w}, {"n", n}};
        Answer a = PutSave(token, base, save);
        if (a.status == 409) {
          base = a.Body()["current"].get<int64_t>();
          continue;
        }
        // A fatal failure here ends just this writer's function. The test notices it below, where
        // the number of versions falls short.
        ASSERT_EQ(a.status, 200) << a.body;
        const int64_t version = a.Body()["version"].get<int64_t>();
        EXPECT_EQ(version, base + 1);
        std::lock_guard lock(wonMutex);
        // emplace gives false when the version is already in the map, which would mean that two
        // writers were told they had won the same one.
        EXPECT_TRUE(won.emplace(version, save.dump()).second) << "version " << version << " acknowledged twice";
        base = version;
        ++n;
      }
    });
  }
  for (std::thread& t : writers) t.join();

  // 12 writers with 4 writes each make 48 versions.
  constexpr int64_t kAll = kWriters * kWritesEach;
  ASSERT_EQ(won.size(), static_cast<size_t>(kAll));
  // The map holds 48 different versions, so a highest key of 48 leaves no room for a gap.
  EXPECT_EQ(won.rbegin()->first, kAll);  // versions 1..kAll, none skipped
  Json list = Ask("GET", "/cloud/saves", std::nullopt, token).Body();
  EXPECT_EQ(list["current"], kAll);
  // Compares the three versions still kept, 46 to 48. Comparing text works because nlohmann::json
  // writes object keys in sorted order.
  for (int64_t v = kAll - kKeptSaves + 1; v <= kAll; ++v)
    EXPECT_EQ(Ask("GET", "/cloud/save/" + std::to_string(v), std::nullopt, token).Body()["save"].dump(), won[v]);
  // Overlapping use is required of PostgreSQL alone; for SQLite nothing is claimed about it.
  if (GetParam() == Engine::Postgres) {
    EXPECT_GE(most.load(), 2) << "no two stores were ever in use at once";
  }
  // The cast is sound because the loop above put nothing but CountingStore objects into the pool.
  for (auto& s : pool) EXPECT_EQ(static_cast<CountingStore&>(*s).shared.load(), 0);
  // The pool and the counters are locals that go at the end of this body, while server_ belongs to
  // the fixture and would live on with pointers to them.
  server_.reset();  // before the pool it uses
}

INSTANTIATE_TEST_SUITE_P(Engines, ApiServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                           return storetest::EngineName(param.param);
                         });

TEST(SocialVerifiers, TheGraphProviderIsAskedWithATimeout) {
  apitest::GraphStandIn graph(/*slowMs=*/2000);
  ASSERT_TRUE(graph.Running());
  std::string error;
  // The base address is given with a trailing slash, which must not break the path that the
  // verifier adds.
  auto verifier = pellumo::api::MakeGraphVerifier(graph.BaseUrl() + "/", 300, &error);
  ASSERT_NE(verifier, nullptr) << error;
  using Status = pellumo::api::SocialCheck::Status;
  auto ok = verifier->Verify("good-1234");
  EXPECT_EQ(ok.status, Status::Ok) << ok.error;
  EXPECT_EQ(ok.socialId, "1234");
  EXPECT_EQ(verifier->Verify("expired").status, Status::Refused);
  const auto start = std::chrono::steady_clock::now();
  // After its 2000 ms delay this token would be accepted as "good-1", so Unavailable can come only
  // from the timeout. Returning in under 1500 ms shows that the verifier did not wait for the
  // answer.
  auto slow = verifier->Verify("slow-good-1");
  EXPECT_EQ(slow.status, Status::Unavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_NE(slow.error.find("/me?fields=id"), std::string::npos) << slow.error;

  // Making a verifier does not contact the network: an address that cannot be reached fails only
  // when a token is checked.
  auto nowhere = pellumo::api::MakeGraphVerifier("http://127.0.0.1:1", 300, &error);
  ASSERT_NE(nowhere, nullptr);
  auto down = nowhere->Verify("good-1");
  EXPECT_EQ(down.status, Status::Unavailable);
  EXPECT_NE(down.error.find("127.0.0.1:1"), std::string::npos) << down.error;
  // A base that is not an http address is refused when the verifier is made, with a null result
  // and a message.
  for (const char* refused : {"ftp://example.org", "graph.example.org", ""})
    EXPECT_EQ(pellumo::api::MakeGraphVerifier(refused, 300, &error), nullptr) << refused;
  EXPECT_NE(error.find("http://"), std::string::npos) << error;
}

TEST(SocialVerifiers, TheDevkitOneTakesOnlyDevkitTokens) {
  auto verifier = pellumo::api::MakeDevkitVerifier();
  using Status = pellumo::api::SocialCheck::Status;
  struct Case {
    const char* token;
    Status status;
    const char* id;
  };
  // The id is whatever follows the prefix. It must be there and hold no space, and the prefix must
  // match in case.
  const Case cases[] = {
      {"devkit-token-10001", Status::Ok, "10001"}, {"devkit-token-", Status::Refused, ""},
      {"devkit-token-a b", Status::Refused, ""},   {"good-10001", Status::Refused, ""},
      {"DEVKIT-TOKEN-1", Status::Refused, ""},
  };
  for (const Case& c : cases) {
    auto check = verifier->Verify(c.token);
    EXPECT_EQ(check.status, c.status) << c.token;
    EXPECT_EQ(check.socialId, c.id) << c.token;
  }
}

// A server on SQLite with the given deadlines, its log lines kept, and a raw socket to it.
struct DeadlineServer {
  // The server is declared last and so destroyed first, before the store it points to and the log
  // and mutex that its callback uses.
  storetest::SqliteDb db;
  pellumo::api::OpenedStore opened = db.Open();
  std::vector<std::string> log;
  std::mutex logMutex;
  std::unique_ptr<ApiServer> server;

  // No manual clock is set here. The idle timeout of 30 s is longer than the 10 s a trickle may
  // last, so a cut seen by these tests is not the idle timeout's.
  DeadlineServer(unsigned headerSeconds, unsigned bodySeconds) {
    EXPECT_NE(opened.store, nullptr) << opened.error;
    ApiServerOptions options;
    options.apiKeys = {kBuild};
    options.store = opened.store.get();
    options.headerTimeoutSeconds = headerSeconds;
    options.bodyTimeoutSeconds = bodySeconds;
    options.idleTimeoutSeconds = 30;
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    };
    std::string error;
    server = ApiServer::Start(options, *SigningKeys::Parse(SigningKeys::NewKeyLine("k1"), &error), &error);
    EXPECT_NE(server, nullptr) << error;
  }
  // Opens a plain TCP connection, so that a test decides when each byte goes out. The caller owns
  // the descriptor, and TrickleUntilCut closes it.
  int Connect() const {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(server->Port()));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }
  std::string FirstLogLine() {
    std::lock_guard lock(logMutex);
    return log.empty() ? "" : log.front();
  }
};

// Sends `lead` and then `filler` a byte every 50 ms until the server cuts the connection or 10 s
// pass; `meanwhile` runs after the sixth byte. How long it took, and whether it was cut.
std::pair<std::chrono::steady_clock::duration, bool> TrickleUntilCut(int fd, std::string_view lead, char filler,
                                                                     const std::function<void()>& meanwhile = {}) {
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  for (size_t sent = 0; !cut && std::chrono::steady_clock::now() - start < std::chrono::seconds(10); ++sent) {
    // Once the lead has been sent, the filler goes on without end, so the request is not completed
    // by running out of bytes.
    const char next = sent < lead.size() ? lead[sent] : filler;
    char byte;
    // Looks for a close without waiting. 0 means that the server closed the connection, and EAGAIN
    // that nothing has come yet. A byte that did arrive is dropped and does not count as a cut.
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    cut = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
          ::send(fd, &next, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0;
    if (!cut) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // sent counts from 0, so 5 is the sixth byte, about 300 ms in and before the shortest deadline
    // used here.
    if (!cut && sent == 5 && meanwhile) meanwhile();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(fd);
  // The second value is false when the 10 s ran out with the connection still open.
  return {took, cut};
}

// A client that sends its header a byte at a time keeps the idle timeout away; it is closed once
// its header is overdue all the same, while one that asks in time is answered.
TEST(ApiServerConnections, AHeaderTrickledInIsCutAtItsDeadline) {
  // The header gets 1 s and the body 30 s, so a cut soon after 1 s can only be the header's.
  DeadlineServer s(1, 30);
  ASSERT_NE(s.server, nullptr);
  Call time;
  time.path = "/time";
  // The header has no closing blank line. At 50 ms a byte only about 20 bytes are out when the
  // deadline comes, so it is far from complete.
  constexpr std::string_view kStart = "GET /time HTTP/1.1\r\nHost: 127.0.0.1\r\nx-api-key: build-android-1\r\nX-Slow: ";
  const auto [took, cut] =
      TrickleUntilCut(s.Connect(), kStart, 'a', [&] { EXPECT_EQ(Send(s.server->BaseUrl(), time).status, 200); });
  EXPECT_TRUE(cut) << "still open after 10 s";
  EXPECT_GE(took, std::chrono::milliseconds(900));  // not before its time
  // Cutting one connection leaves the server answering others.
  EXPECT_EQ(Send(s.server->BaseUrl(), time).status, 200);
  const std::string line = s.FirstLogLine();
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find("within 1 s"), std::string::npos) << line;
}

// The same for a body: a whole header, then a body a byte at a time, is cut at the body's
// deadline, not left to hold its connection until the idle timeout, which the bytes keep away.
TEST(ApiServerConnections, ABodyTrickledInIsCutAtItsDeadline) {
  DeadlineServer s(1, 2);
  ASSERT_NE(s.server, nullptr);
  // The announced 60,000 bytes are within the bound for bodies, so the request is not refused for
  // its size. At 20 bytes a second they would take 50 minutes, so the body stays incomplete.
  const std::string header =
      "POST /auth/device HTTP/1.1\r\nHost: 127.0.0.1\r\nx-api-key: build-android-1\r\n"
      "Content-Type: application/json\r\nContent-Length: 60000\r\n\r\n";
  const int fd = s.Connect();
  // The whole header goes out at once and meets its own 1 s deadline, leaving the body's 2 s as
  // the one that applies.
  ASSERT_EQ(::send(fd, header.data(), header.size(), MSG_NOSIGNAL), static_cast<ssize_t>(header.size()));
  const auto [took, cut] = TrickleUntilCut(fd, "", ' ');
  EXPECT_TRUE(cut) << "still open after 10 s";
  EXPECT_GE(took, std::chrono::milliseconds(1900));  // the body's deadline, not the header's
  const std::string line = s.FirstLogLine();
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find("request body within 2 s"), std::string::npos) << line;
}

TEST(ApiServerStart, RefusesWhatCannotServe) {
  storetest::SqliteDb db;
  auto opened = db.Open();
  ASSERT_NE(opened.store, nullptr);
  // Makes new keys for each attempt, since Start takes them over.
  auto keys = [] {
    std::string e;
    return *SigningKeys::Parse(SigningKeys::NewKeyLine("k1"), &e);
  };
  std::string error;
  ApiServerOptions noBuilds;
  noBuilds.store = opened.store.get();
  EXPECT_EQ(ApiServer::Start(noBuilds, keys(), &error), nullptr);
  EXPECT_NE(error.find("x-api-key"), std::string::npos) << error;
  // Each set of options starts as a copy of the one before, mends its fault and adds one of its
  // own, so every refusal has a single cause.
  ApiServerOptions badAddress = noBuilds;
  badAddress.apiKeys = {kBuild};
  badAddress.address = "localhost:80";
  EXPECT_EQ(ApiServer::Start(badAddress, keys(), &error), nullptr);
  ApiServerOptions ok = badAddress;
  ok.address = "127.0.0.1";
  // Kept alive to the end of the test, so that its port is still in use when the next server asks
  // for it.
  auto first = ApiServer::Start(ok, keys(), &error);
  ASSERT_NE(first, nullptr) << error;
  ApiServerOptions taken = ok;
  taken.port = first->Port();
  EXPECT_EQ(ApiServer::Start(taken, keys(), &error), nullptr);
  EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

}  // namespace
