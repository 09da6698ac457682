#pragma once
// Session tokens: what a signed-in client sends instead of any secret. A token says which player,
// which kind (a short-lived access token for requests, a longer refresh token that only buys a new
// pair), when it was issued and when it expires, and which server key signed it:
//
//   base64url(claims) "." base64url(HMAC-SHA256(key, the first part as sent))
//
// where the claims are, in order: a format byte (1), the kind (1 access, 2 refresh), the issue and
// expiry times (Unix seconds, 8 bytes each, big-endian), the key id (a length byte, then the id) and
// the player id (a length byte, then the id). Nothing is stored on the server to check one.
#include <cstdint>
#include <string>
#include <string_view>

#include "Clock.h"
#include "SigningKeys.h"

namespace pellumo::api {

enum class TokenKind : uint8_t { Access = 1, Refresh = 2 };

struct TokenLifetimes {
  int64_t accessSeconds = 15 * 60;          // minutes: a stolen one is soon worthless
  int64_t refreshSeconds = 30 * 24 * 3600;  // days: a player who comes back within a month stays in
};

struct TokenClaims {
  std::string playerId;
  TokenKind kind = TokenKind::Access;
  int64_t issuedAt = 0;
  int64_t expiresAt = 0;
  std::string keyId;
};

enum class TokenError { None, Malformed, UnknownKey, BadSignature, WrongKind, Expired };
const char* TokenErrorName(TokenError error);

struct TokenCheck {
  TokenError error = TokenError::Malformed;
  TokenClaims claims;  // set only when error is None
  bool Ok() const { return error == TokenError::None; }
};

struct TokenPair {
  std::string access;
  std::string refresh;
  int64_t accessExpiresAt = 0;
  int64_t refreshExpiresAt = 0;
};

struct RefreshResult {
  TokenError error = TokenError::Malformed;
  TokenPair pair;  // set only when error is None
};

class SessionTokens {
 public:
  static constexpr size_t kMaxPlayerIdLength = 128;
  static constexpr size_t kMaxTokenLength = 512;  // longer text is refused before decoding

  // `clock` must outlive this. Lifetimes must be positive.
  SessionTokens(SigningKeys keys, const Clock& clock, TokenLifetimes lifetimes = {});

  // A new access and refresh token for the player (1 to 128 bytes; std::invalid_argument otherwise).
  TokenPair Issue(std::string_view playerId) const;
  TokenCheck Verify(std::string_view token, TokenKind expected) const;
  // A valid refresh token buys a whole new pair for its player.
  RefreshResult Refresh(std::string_view refreshToken) const;

  const TokenLifetimes& Lifetimes() const { return lifetimes_; }

 private:
  std::string Sign(const TokenClaims& claims) const;

  SigningKeys keys_;
  const Clock& clock_;
  TokenLifetimes lifetimes_;
};

}  // namespace pellumo::api
