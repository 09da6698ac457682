/*
 * Packs a player's claims into bytes, signs their base64url text with HMAC-SHA256, and later takes
 * such a token apart to check it. Issue fills one set of claims for each kind of token and hands
 * it to Sign. Verify splits the text, decodes the claims to learn the key id, then tests the MAC,
 * the kind and the expiry in that order; Refresh is Verify followed by Issue. EncodeClaims and
 * DecodeClaims must agree byte for byte, so a change of layout has to touch both. No method here
 * changes the keys, clock or lifetimes after construction.
 */
#include "SessionTokens.h"

#include <sodium.h>

#include <optional>
#include <stdexcept>

#include "Crypto.h"

namespace pellumo::api {

namespace {

constexpr uint8_t kFormat = 1;

void PutInt64(std::string* out, int64_t value) {
  // The shifts run 56, 48 and so on down to 0, so the highest byte goes out first. Working on
  // uint64_t keeps sign bits out of the right shift.
  const auto bits = static_cast<uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) out->push_back(static_cast<char>((bits >> shift) & 0xff));
}

int64_t GetInt64(std::string_view in) {
  uint64_t bits = 0;
  // Eight bytes are read without a length check, so callers must pass at least that many. The cast
  // to uint8_t stops a byte of 0x80 or more from being sign-extended over the bits above it.
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<uint8_t>(in[i]);
  return static_cast<int64_t>(bits);
}

std::string EncodeClaims(const TokenClaims& claims) {
  std::string out;
  out.push_back(static_cast<char>(kFormat));
  out.push_back(static_cast<char>(claims.kind));
  PutInt64(&out, claims.issuedAt);
  PutInt64(&out, claims.expiresAt);
  // One byte is enough for each length: the ids are at most 16 and 128 bytes.
  out.push_back(static_cast<char>(claims.keyId.size()));
  out += claims.keyId;
  out.push_back(static_cast<char>(claims.playerId.size()));
  out += claims.playerId;
  return out;
}

// A length byte then that many bytes, taken off the front of `in`.
std::optional<std::string> TakeShortString(std::string_view* in, size_t maxLength) {
  if (in->empty()) return std::nullopt;
  const size_t length = static_cast<uint8_t>(in->front());
  // An id that is empty, over its bound or cut short is refused, and `in` is then left as it was.
  if (length == 0 || length > maxLength || in->size() < 1 + length) return std::nullopt;
  std::string value(in->substr(1, length));
  in->remove_prefix(1 + length);
  return value;
}

std::optional<TokenClaims> DecodeClaims(std::string_view in) {
  constexpr size_t kFixed = 2 + 8 + 8;
  if (in.size() < kFixed || static_cast<uint8_t>(in[0]) != kFormat) return std::nullopt;
  TokenClaims claims;
  const auto kind = static_cast<uint8_t>(in[1]);
  if (kind != static_cast<uint8_t>(TokenKind::Access) && kind != static_cast<uint8_t>(TokenKind::Refresh))
    return std::nullopt;
  claims.kind = static_cast<TokenKind>(kind);
  claims.issuedAt = GetInt64(in.substr(2));
  claims.expiresAt = GetInt64(in.substr(10));
  if (claims.expiresAt <= claims.issuedAt) return std::nullopt;
  in.remove_prefix(kFixed);
  std::optional<std::string> keyId = TakeShortString(&in, SigningKeys::kMaxIdLength);
  if (!keyId) return std::nullopt;
  std::optional<std::string> playerId = TakeShortString(&in, SessionTokens::kMaxPlayerIdLength);
  // The claims must end exactly where the player id does; bytes left over make the token
  // malformed.
  if (!playerId || !in.empty()) return std::nullopt;
  claims.keyId = std::move(*keyId);
  claims.playerId = std::move(*playerId);
  return claims;
}

}  // namespace

const char* TokenErrorName(TokenError error) {
  switch (error) {
    case TokenError::None:
      return "none";
    case TokenError::Malformed:
      return "malformed";
    case TokenError::UnknownKey:
      return "unknown key";
    case TokenError::BadSignature:
      return "bad signature";
    case TokenError::WrongKind:
      return "wrong kind";
    case TokenError::Expired:
      return "expired";
  }
  return "?";
}

SessionTokens::SessionTokens(SigningKeys keys, const Clock& clock, TokenLifetimes lifetimes)
    : keys_(std::move(keys)), clock_(clock), lifetimes_(lifetimes) {
  if (lifetimes_.accessSeconds <= 0 || lifetimes_.refreshSeconds <= 0)
    throw std::invalid_argument("token lifetimes must be positive");
}

std::string SessionTokens::Sign(const TokenClaims& claims) const {
  const std::string payload = Base64Url(EncodeClaims(claims));
  const Digest mac = HmacSha256(keys_.Current().secret, payload);
  return payload + "." + Base64Url(DigestBytes(mac));
}

TokenPair SessionTokens::Issue(std::string_view playerId) const {
  if (playerId.empty() || playerId.size() > kMaxPlayerIdLength)
    throw std::invalid_argument("a player id is 1 to 128 bytes");
  const int64_t now = clock_.NowSeconds();
  TokenClaims claims{std::string(playerId), TokenKind::Access, now, now + lifetimes_.accessSeconds, keys_.Current().id};
  TokenPair pair;
  pair.access = Sign(claims);
  pair.accessExpiresAt = claims.expiresAt;
  claims.kind = TokenKind::Refresh;
  claims.expiresAt = now + lifetimes_.refreshSeconds;
  pair.refresh = Sign(claims);
  pair.refreshExpiresAt = claims.expiresAt;
  return pair;
}

TokenCheck SessionTokens::Verify(std::string_view token, TokenKind expected) const {
  TokenCheck check;
  // A TokenCheck starts out as Malformed, so the early returns need not set an error.
  if (token.size() > kMaxTokenLength) return check;
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos) return check;
  const std::string_view payload = token.substr(0, dot);
  const std::optional<std::string> claimBytes = FromBase64Url(payload);
  const std::optional<std::string> mac = FromBase64Url(token.substr(dot + 1));
  if (!claimBytes || !mac || mac->size() != crypto_auth_hmacsha256_BYTES) return check;
  // The claims are decoded before the signature is checked because the key id is among them. They
  // reach the caller only at the end, once every test has passed.
  std::optional<TokenClaims> claims = DecodeClaims(*claimBytes);
  if (!claims) return check;
  const SigningKey* key = keys_.Find(claims->keyId);
  if (key == nullptr) {
    check.error = TokenError::UnknownKey;
    return check;
  }
  // libsodium compares the MACs in constant time.
  if (crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char*>(mac->data()),
                                    reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                                    reinterpret_cast<const unsigned char*>(key->secret.data())) != 0) {
    check.error = TokenError::BadSignature;
    return check;
  }
  if (claims->kind != expected) {
    check.error = TokenError::WrongKind;
    return check;
  }
  // The expiry second itself is too late: issued at 1000 for 900 s, a token passes at 1899 and
  // fails at 1900.
  if (clock_.NowSeconds() >= claims->expiresAt) {
    check.error = TokenError::Expired;
    return check;
  }
  check.error = TokenError::None;
  check.claims = std::move(*claims);
  return check;
}

RefreshResult SessionTokens::Refresh(std::string_view refreshToken) const {
  RefreshResult result;
  const TokenCheck check = Verify(refreshToken, TokenKind::Refresh);
  result.error = check.error;
  // Issue signs with the current key, so a session begun under an older key moves to the current
  // one here.
  if (check.Ok()) result.pair = Issue(check.claims.playerId);
  return result;
}

}  // namespace pellumo::api
