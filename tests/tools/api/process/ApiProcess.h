#pragma once
// The pellumo-api program run for real as a child process on a store and a keys file, and a small
// HTTP client for it (libcurl, one connection kept per client, so one per thread).
#include <curl/curl.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "SigningKeys.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace apiprocess {

using Json = nlohmann::json;
inline constexpr const char* kBuild = "build-android-1";

// A keys file of one fresh signing key, shared by every server a test starts.
class KeysFile {
 public:
  KeysFile() {
    std::ofstream(dir_.File("keys.txt")) << pellumo::api::SigningKeys::NewKeyLine("k1") << "\n";
    ::chmod(dir_.File("keys.txt").c_str(), 0600);
  }
  std::string Path() const { return dir_.File("keys.txt"); }

 private:
  testsupport::TempDir dir_;
};

// One pellumo-api process on a free loopback port; killed with SIGKILL when it goes.
class ApiProcess {
 public:
  ApiProcess(const std::string& store, const std::string& keysFile)
      : child_(std::vector<std::string>{PELLUMO_API_BINARY, "--store", store, "--keys", keysFile, "--port", "0",
                                        "--api-key", kBuild}) {
    if (!child_.Started()) return;
    std::optional<std::string> line = child_.ReadUntil("serving ");
    if (!line) return;
    base_ = line->substr(line->find("http://"));
  }
  bool Serving() const { return !base_.empty(); }
  const std::string& Base() const { return base_; }
  void Kill() { child_.Stop(SIGKILL); }
  int Stop() { return child_.Stop(SIGTERM); }

 private:
  testsupport::ChildProcess child_;
  std::string base_;
};

struct Reply {
  bool answered = false;  // false: the connection failed or was cut before a whole answer
  long status = 0;
  std::string body;
  Json Body() const { return Json::parse(body, nullptr, false); }
};

class Client {
 public:
  explicit Client(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {}
  ~Client() { curl_easy_cleanup(curl_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetBase(std::string base) { base_ = std::move(base); }
  void SetBearer(std::string token) { bearer_ = std::move(token); }

  Reply Ask(const char* method, const std::string& path, const std::optional<std::string>& body = std::nullopt) {
    Reply reply;
    curl_easy_reset(curl_);
    curl_slist* headers = curl_slist_append(nullptr, (std::string("x-api-key: ") + kBuild).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    if (!bearer_.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + bearer_).c_str());
    if (body) {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body->c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl_, CURLOPT_URL, (base_ + path).c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(curl_) == CURLE_OK) {
      reply.answered = true;
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    }
    curl_slist_free_all(headers);
    return reply;
  }

  // Signs in by device id and keeps the access token; the player id, or "" when refused.
  std::string SignIn(const std::string& deviceId) {
    bearer_.clear();
    Reply r = Ask("POST", "/auth/device", Json{{"deviceId", deviceId}}.dump());
    Json body = r.Body();
    if (r.status != 200 || !body.is_object()) return {};
    bearer_ = body.value("accessToken", "");
    refresh_ = body.value("refreshToken", "");
    return body.value("playerId", "");
  }
  const std::string& RefreshToken() const { return refresh_; }

 private:
  static size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
  }

  std::string base_;
  CURL* curl_;
  std::string bearer_;
  std::string refresh_;
};

}  // namespace apiprocess
