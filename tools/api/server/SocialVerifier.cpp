/*
 * Finds out which social account an access token belongs to, either by asking a network's "me"
 * endpoint over HTTP or by reading the id out of the token itself. The factories at the end check
 * the settings and hand back the verifier behind the common interface. An answer is Ok with an id,
 * Refused when the token itself is rejected, or Unavailable when no usable answer came. Keep the
 * last two apart: the server's lockout is for refused tokens, and an outage must not count as one.
 * Each check works on local variables, so calls share nothing that changes.
 */
#include "SocialVerifier.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

namespace pellumo::api {
namespace {

constexpr size_t kMaxAnswerBytes = 64 * 1024;
constexpr size_t kMaxSocialIdLength = 128;

bool IsSocialId(std::string_view id) {
  if (id.empty() || id.size() > kMaxSocialIdLength) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
}

SocialCheck Unavailable(std::string why) {
  SocialCheck c;
  c.status = SocialCheck::Status::Unavailable;
  c.error = std::move(why);
  return c;
}

// libcurl calls this once for each piece of the answer. Returning a count other than the one given
// makes the transfer fail, so an oversized answer ends as Unavailable in Verify.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  auto* text = static_cast<std::string*>(out);
  if (text->size() + size * n > kMaxAnswerBytes) return 0;  // cut: no provider's "me" is this long
  text->append(data, size * n);
  return size * n;
}

class GraphVerifier final : public SocialVerifier {
 public:
  GraphVerifier(std::string baseUrl, long timeoutMs)
      : meUrl_(std::move(baseUrl) + "/me?fields=id"), timeoutMs_(timeoutMs) {
    // The static flag is shared by all instances, so libcurl's global setup runs once, before any
    // of them makes a request.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  SocialCheck Verify(std::string_view accessToken) const override {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return Unavailable("cannot make an HTTP request");
    const std::string authorization = "Authorization: Bearer " + std::string(accessToken);
    // libcurl keeps a pointer to this list and does not copy it, so it has to live until the
    // transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, authorization.c_str()), &curl_slist_free_all);
    std::string answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, meUrl_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    // Limits the whole transfer, connecting included, so a slow network holds the calling thread
    // no longer than this.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs_);
    // Keeps libcurl from using signals for timeouts, which does not work well in a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // A redirect is left as the final answer, so a 302 ends as Unavailable at the status check.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl.get());
    // Covers transport failures only; an HTTP error status still counts as CURLE_OK and is sorted
    // out below.
    if (code != CURLE_OK) return Unavailable(meUrl_ + ": " + curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // These statuses are taken as a verdict on the token. Others, such as 429 or 500, say nothing
    // about it and become Unavailable.
    if (status == 400 || status == 401 || status == 403) {
      SocialCheck refused;
      refused.status = SocialCheck::Status::Refused;
      refused.error = "the social network refused the token (HTTP " + std::to_string(status) + ")";
      return refused;
    }
    if (status != 200) return Unavailable(meUrl_ + " answered HTTP " + std::to_string(status));
    // An answer that is not JSON is discarded without a throw, leaves id empty and is caught by
    // IsSocialId. So does a negative or fractional id.
    nlohmann::json me = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
    std::string id;
    if (me.is_object() && me.contains("id") && me["id"].is_string()) id = me["id"].get<std::string>();
    // Some providers send a number.
    else if (me.is_object() && me.contains("id") && me["id"].is_number_unsigned())
      id = std::to_string(me["id"].get<uint64_t>());
    if (!IsSocialId(id)) return Unavailable(meUrl_ + " answered without a usable \"id\"");
    SocialCheck ok;
    ok.status = SocialCheck::Status::Ok;
    ok.socialId = std::move(id);
    return ok;
  }

 private:
  std::string meUrl_;
  long timeoutMs_;
};

// Answers without a network and is never Unavailable: "devkit-token-alice" gives the id "alice",
// while the bare prefix is refused because the id would be empty.
class DevkitVerifier final : public SocialVerifier {
 public:
  SocialCheck Verify(std::string_view accessToken) const override {
    constexpr std::string_view kPrefix = "devkit-token-";
    SocialCheck c;
    // The prefix test has to come first, since substr throws when the token is shorter than the
    // prefix.
    if (!accessToken.starts_with(kPrefix) || !IsSocialId(accessToken.substr(kPrefix.size()))) {
      c.status = SocialCheck::Status::Refused;
      c.error = "not a devkit social token";
      return c;
    }
    c.status = SocialCheck::Status::Ok;
    c.socialId = std::string(accessToken.substr(kPrefix.size()));
    return c;
  }
};

}  // namespace

// Returns null with *error set when a setting is unusable. Trailing slashes are dropped so that
// appending "/me" does not double them.
std::unique_ptr<SocialVerifier> MakeGraphVerifier(std::string baseUrl, long timeoutMs, std::string* error) {
  if (!baseUrl.starts_with("http://") && !baseUrl.starts_with("https://")) {
    *error = "the social network's address must start with http:// or https://: " + baseUrl;
    return nullptr;
  }
  // Zero is refused as well, because libcurl reads it as no time limit.
  if (timeoutMs <= 0) {
    *error = "the social network's timeout must be positive";
    return nullptr;
  }
  while (baseUrl.ends_with('/')) baseUrl.pop_back();
  return std::make_unique<GraphVerifier>(std::move(baseUrl), timeoutMs);
}

std::unique_ptr<SocialVerifier> MakeDevkitVerifier() { return std::make_unique<DevkitVerifier>(); }

}  // namespace pellumo::api
