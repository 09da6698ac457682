#pragma once
// Who a social network's access token belongs to, asked of the network itself: the server never
// takes a client's word for a social id. Two kinds: a Graph-API-like provider over HTTP, and the
// devkit social network's tokens, for a game run locally.
#include <memory>
#include <string>
#include <string_view>

namespace pellumo::api {

struct SocialCheck {
  enum class Status {
    Ok,           // `socialId` is the token's owner
    Refused,      // the network says the token is no good
    Unavailable,  // the network could not be asked or answered nonsense; `error` says how
  };
  Status status = Status::Unavailable;
  std::string socialId;
  std::string error;
};

class SocialVerifier {
 public:
  virtual ~SocialVerifier() = default;
  // Blocks for at most the verifier's timeout. Thread-safe.
  virtual SocialCheck Verify(std::string_view accessToken) const = 0;
};

// Asks `GET BASE/me?fields=id` with "Authorization: Bearer TOKEN", which answers {"id":"..."}; a
// 400, 401 or 403 is a refusal. Null with *error set when `baseUrl` is not an http(s) address.
std::unique_ptr<SocialVerifier> MakeGraphVerifier(std::string baseUrl, long timeoutMs, std::string* error);

// Accepts "devkit-token-<id>", the devkit social network's tokens, as <id>: anyone can make one,
// so this is for a local game only.
std::unique_ptr<SocialVerifier> MakeDevkitVerifier();

}  // namespace pellumo::api
