#pragma once
// The server's keys for session tokens. They come from the server's own settings (a file or an
// environment variable), never from the code. The first key listed signs new tokens; the others
// are still accepted, so a key can be rotated in without signing anyone out: put the new key
// first, and drop the old one once the longest-lived token it signed has expired.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellumo::api {

struct SigningKey {
  std::string id;      // 1 to 16 of A-Z a-z 0-9 _ -; written into each token it signs
  std::string secret;  // exactly 32 bytes
};

class SigningKeys {
 public:
  static constexpr size_t kSecretBytes = 32;
  static constexpr size_t kMaxIdLength = 16;

  // One key per line (or per ','-separated item): "<id> <secret as base64url>"; blank lines and
  // lines starting with '#' are skipped. Nothing, with *error set, when there is no key, an id is
  // repeated or malformed, or a secret is not 32 bytes.
  static std::optional<SigningKeys> Parse(std::string_view text, std::string* error);
  static std::optional<SigningKeys> FromFile(const std::string& path, std::string* error);
  static std::optional<SigningKeys> FromEnvironment(const char* variable, std::string* error);
  // A line for a keys file with a fresh random secret (for setting a server up).
  static std::string NewKeyLine(std::string_view id);

  SigningKeys(const SigningKeys&) = default;
  SigningKeys(SigningKeys&&) = default;
  SigningKeys& operator=(const SigningKeys&) = default;
  SigningKeys& operator=(SigningKeys&&) = default;
  ~SigningKeys();  // the secrets are wiped

  const SigningKey& Current() const { return keys_.front(); }
  const SigningKey* Find(std::string_view id) const;
  size_t Size() const { return keys_.size(); }

 private:
  explicit SigningKeys(std::vector<SigningKey> keys) : keys_(std::move(keys)) {}
  std::vector<SigningKey> keys_;
};

}  // namespace pellumo::api
