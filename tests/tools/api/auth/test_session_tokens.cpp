// Session tokens on a clock moved by hand: what verifies, what is refused and why (expired, the
// wrong kind, a changed claim, a changed signature, a key the server does not hold), a key rotated
// in without signing anyone out, a refresh; and the server's keys read from text, a file and the
// environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "Crypto.h"
#include "SessionTokens.h"
#include "SigningKeys.h"
#include "support/TempDir.h"

namespace {

using pellumo::api::Base64Url;
using pellumo::api::FromBase64Url;
using pellumo::api::ManualClock;
using pellumo::api::SessionTokens;
using pellumo::api::SigningKeys;
using pellumo::api::TokenError;
using pellumo::api::TokenErrorName;
using pellumo::api::TokenKind;
using pellumo::api::TokenLifetimes;

constexpr int64_t kStartSeconds = 1'800'000'000;

SigningKeys Keys(const std::string& text) {
  std::string error;
  std::optional<SigningKeys> keys = SigningKeys::Parse(text, &error);
  EXPECT_TRUE(keys.has_value()) << error;
  return *keys;
}

// Rewrites a token's claims (as bytes) and keeps its signature, as a forger would.
std::string WithClaims(const std::string& token, const std::function<void(std::string&)>& change) {
  const size_t dot = token.find('.');
  std::optional<std::string> claims = FromBase64Url(token.substr(0, dot));
  EXPECT_TRUE(claims.has_value());
  change(*claims);
  return Base64Url(*claims) + token.substr(dot);
}

// The last character's spare bits set: the same bytes, written another way.
std::string WithSpareBitsSet(const std::string& token) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out = token;
  out.back() = kAlphabet[kAlphabet.find(out.back()) ^ 1];
  return out;
}

std::string WithSignatureByteFlipped(const std::string& token) {
  const size_t dot = token.find('.');
  std::optional<std::string> mac = FromBase64Url(token.substr(dot + 1));
  EXPECT_TRUE(mac.has_value());
  (*mac)[7] = static_cast<char>((*mac)[7] ^ 0x01);
  return token.substr(0, dot + 1) + Base64Url(*mac);
}

class SessionTokensTest : public ::testing::Test {
 protected:
  ManualClock clock{kStartSeconds * 1000};
  const std::string line1 = SigningKeys::NewKeyLine("k1");
  SessionTokens tokens{Keys(line1), clock};
};

TEST_F(SessionTokensTest, IssuedPairCarriesThePlayerTheKindsTheTimesAndTheKey) {
  const auto pair = tokens.Issue("player-42");
  const auto access = tokens.Verify(pair.access, TokenKind::Access);
  ASSERT_TRUE(access.Ok()) << TokenErrorName(access.error);
  EXPECT_EQ(access.claims.playerId, "player-42");
  EXPECT_EQ(access.claims.kind, TokenKind::Access);
  EXPECT_EQ(access.claims.issuedAt, kStartSeconds);
  EXPECT_EQ(access.claims.expiresAt, kStartSeconds + 15 * 60);
  EXPECT_EQ(access.claims.keyId, "k1");
  EXPECT_EQ(pair.accessExpiresAt, access.claims.expiresAt);

  const auto refresh = tokens.Verify(pair.refresh, TokenKind::Refresh);
  ASSERT_TRUE(refresh.Ok()) << TokenErrorName(refresh.error);
  EXPECT_EQ(refresh.claims.playerId, "player-42");
  EXPECT_EQ(refresh.claims.expiresAt, kStartSeconds + 30 * 24 * 3600);
  EXPECT_EQ(pair.refreshExpiresAt, refresh.claims.expiresAt);
  EXPECT_NE(pair.access, pair.refresh);
  // Text that travels in a header or a URL as it is.
  EXPECT_EQ(pair.access.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_."),
            std::string::npos);
}

TEST_F(SessionTokensTest, EachAlteredOrMisusedTokenIsRefusedForItsReason) {
  const auto pair = tokens.Issue("player-42");
  const std::string other = SigningKeys::NewKeyLine("k1");  // the same id, another secret
  const SessionTokens stranger{Keys(other), clock};
  const SessionTokens unknownKey{Keys(SigningKeys::NewKeyLine("k9")), clock};
  struct Case {
    const char* name;
    std::string token;
    TokenKind asKind;
    TokenError expected;
  };
  const std::vector<Case> cases = {
      {"access used as refresh", pair.access, TokenKind::Refresh, TokenError::WrongKind},
      {"refresh used as access", pair.refresh, TokenKind::Access, TokenError::WrongKind},
      {"another player's id written in",
       WithClaims(pair.access, [](std::string& c) { c.back() = static_cast<char>(c.back() ^ 1); }), TokenKind::Access,
       TokenError::BadSignature},
      {"access made refresh", WithClaims(pair.access, [](std::string& c) { c[1] = 2; }), TokenKind::Refresh,
       TokenError::BadSignature},
      {"expiry pushed later", WithClaims(pair.access, [](std::string& c) { c[16] = static_cast<char>(c[16] ^ 1); }),
       TokenKind::Access, TokenError::BadSignature},
      {"signature byte changed", WithSignatureByteFlipped(pair.access), TokenKind::Access, TokenError::BadSignature},
      {"signature of the other token",
       pair.access.substr(0, pair.access.find('.')) + pair.refresh.substr(pair.refresh.find('.')), TokenKind::Access,
       TokenError::BadSignature},
      {"same key id, another secret", stranger.Issue("player-42").access, TokenKind::Access, TokenError::BadSignature},
      {"a key this server does not hold", unknownKey.Issue("player-42").access, TokenKind::Access,
       TokenError::UnknownKey},
      {"empty", "", TokenKind::Access, TokenError::Malformed},
      {"no dot", "abcdef", TokenKind::Access, TokenError::Malformed},
      {"not base64url", "a*b.c*d", TokenKind::Access, TokenError::Malformed},
      {"padding", pair.access + "=", TokenKind::Access, TokenError::Malformed},
      {"a second dot", pair.access + ".AA", TokenKind::Access, TokenError::Malformed},
      {"signature written another way", WithSpareBitsSet(pair.access), TokenKind::Access, TokenError::Malformed},
      {"signature cut short", pair.access.substr(0, pair.access.size() - 4), TokenKind::Access, TokenError::Malformed},
      {"claims cut short", WithClaims(pair.access, [](std::string& c) { c.pop_back(); }), TokenKind::Access,
       TokenError::Malformed},
      {"claims with a byte more", WithClaims(pair.access, [](std::string& c) { c.push_back('x'); }), TokenKind::Access,
       TokenError::Malformed},
      {"unknown format", WithClaims(pair.access, [](std::string& c) { c[0] = 9; }), TokenKind::Access,
       TokenError::Malformed},
      {"unknown kind", WithClaims(pair.access, [](std::string& c) { c[1] = 3; }), TokenKind::Access,
       TokenError::Malformed},
      {"longer than any token", std::string(600, 'A') + ".AA", TokenKind::Access, TokenError::Malformed},
  };
  for (const Case& c : cases) {
    const auto check = tokens.Verify(c.token, c.asKind);
    EXPECT_EQ(check.error, c.expected) << c.name << ": " << TokenErrorName(check.error);
    EXPECT_FALSE(check.Ok()) << c.name;
    EXPECT_TRUE(check.claims.playerId.empty()) << c.name;
  }
}

TEST_F(SessionTokensTest, TokensExpireOnTheSecondTheySay) {
  const auto pair = tokens.Issue("p");
  struct Case {
    int64_t afterSeconds;
    TokenError access;
    TokenError refresh;
  };
  const int64_t accessLife = 15 * 60;
  const int64_t refreshLife = 30 * 24 * 3600;
  const std::vector<Case> cases = {
      {0, TokenError::None, TokenError::None},
      {accessLife - 1, TokenError::None, TokenError::None},
      {accessLife, TokenError::Expired, TokenError::None},
      {refreshLife - 1, TokenError::Expired, TokenError::None},
      {refreshLife, TokenError::Expired, TokenError::Expired},
  };
  for (const Case& c : cases) {
    clock.SetMs((kStartSeconds + c.afterSeconds) * 1000);
    EXPECT_EQ(tokens.Verify(pair.access, TokenKind::Access).error, c.access) << c.afterSeconds;
    EXPECT_EQ(tokens.Verify(pair.refresh, TokenKind::Refresh).error, c.refresh) << c.afterSeconds;
  }
  // 1 ms short of the expiry is still inside it.
  clock.SetMs((kStartSeconds + accessLife) * 1000 - 1);
  EXPECT_TRUE(tokens.Verify(pair.access, TokenKind::Access).Ok());
}

TEST_F(SessionTokensTest, RefreshGivesANewPairForThePlayerAndOnlyForAValidRefreshToken) {
  const SessionTokens shortLived{Keys(line1), clock, TokenLifetimes{60, 3600}};
  const auto first = shortLived.Issue("p7");
  clock.AdvanceSeconds(600);  // the access token has long expired; the refresh has not
  ASSERT_EQ(shortLived.Verify(first.access, TokenKind::Access).error, TokenError::Expired);
  const auto renewed = shortLived.Refresh(first.refresh);
  ASSERT_EQ(renewed.error, TokenError::None);
  const auto access = shortLived.Verify(renewed.pair.access, TokenKind::Access);
  ASSERT_TRUE(access.Ok());
  EXPECT_EQ(access.claims.playerId, "p7");
  EXPECT_EQ(access.claims.issuedAt, kStartSeconds + 600);
  EXPECT_EQ(renewed.pair.refreshExpiresAt, kStartSeconds + 600 + 3600);
  EXPECT_TRUE(shortLived.Verify(renewed.pair.refresh, TokenKind::Refresh).Ok());

  EXPECT_EQ(shortLived.Refresh(first.access).error, TokenError::WrongKind);
  EXPECT_EQ(shortLived.Refresh(WithSignatureByteFlipped(first.refresh)).error, TokenError::BadSignature);
  EXPECT_TRUE(shortLived.Refresh("junk").pair.access.empty());
  clock.AdvanceSeconds(3600);
  EXPECT_EQ(shortLived.Refresh(first.refresh).error, TokenError::Expired);
  EXPECT_TRUE(shortLived.Refresh(first.refresh).pair.refresh.empty());
}

TEST_F(SessionTokensTest, ARotatedKeySignsNewTokensWhileTheOldKeysTokensLiveOut) {
  const auto before = tokens.Issue("p1");
  const std::string line2 = SigningKeys::NewKeyLine("k2");
  const SessionTokens rotated{Keys(line2 + "\n" + line1), clock};
  const auto old = rotated.Verify(before.refresh, TokenKind::Refresh);
  ASSERT_TRUE(old.Ok()) << TokenErrorName(old.error);
  EXPECT_EQ(old.claims.keyId, "k1");
  const auto after = rotated.Issue("p1");
  EXPECT_EQ(rotated.Verify(after.access, TokenKind::Access).claims.keyId, "k2");
  // A refresh under the new set moves the player onto the new key.
  EXPECT_EQ(rotated.Verify(rotated.Refresh(before.refresh).pair.access, TokenKind::Access).claims.keyId, "k2");
  // The server that has not yet rotated does not know the new key; once the old key is dropped,
  // its tokens are refused.
  EXPECT_EQ(tokens.Verify(after.access, TokenKind::Access).error, TokenError::UnknownKey);
  const SessionTokens retired{Keys(line2), clock};
  EXPECT_EQ(retired.Verify(before.refresh, TokenKind::Refresh).error, TokenError::UnknownKey);
  EXPECT_TRUE(retired.Verify(after.access, TokenKind::Access).Ok());
}

TEST_F(SessionTokensTest, PlayerIdsAndLifetimesOutsideTheirBoundsAreRefused) {
  EXPECT_THROW(tokens.Issue(""), std::invalid_argument);
  EXPECT_THROW(tokens.Issue(std::string(129, 'p')), std::invalid_argument);
  const auto longest = tokens.Issue(std::string(128, 'p'));
  EXPECT_LE(longest.access.size(), SessionTokens::kMaxTokenLength);
  EXPECT_TRUE(tokens.Verify(longest.access, TokenKind::Access).Ok());
  EXPECT_THROW(SessionTokens(Keys(line1), clock, TokenLifetimes{0, 10}), std::invalid_argument);
  EXPECT_THROW(SessionTokens(Keys(line1), clock, TokenLifetimes{10, -1}), std::invalid_argument);
}

TEST(SigningKeysTest, KeysAreReadFromTextOrRefusedWithTheReason) {
  const std::string secret = Base64Url(std::string(32, '\x5a'));
  struct Case {
    const char* name;
    std::string text;
    size_t keys;          // 0: refused
    const char* current;  // the signing key's id
    const char* errorPart;
  };
  const std::vector<Case> cases = {
      {"one key", "k1 " + secret, 1, "k1", ""},
      {"comments, blanks, CRLF", "# keys\n\nk1 " + secret + "\r\n", 1, "k1", ""},
      {"first listed signs", "new " + secret + "\nold " + Base64Url(std::string(32, 'b')), 2, "new", ""},
      {"comma separated", "a " + secret + ", b " + Base64Url(std::string(32, 'c')), 2, "a", ""},
      {"nothing", "", 0, "", "no signing key"},
      {"comments only", "# none\n", 0, "", "no signing key"},
      {"no secret", "k1", 0, "", "32 bytes"},
      {"short secret", "k1 " + Base64Url(std::string(16, 'a')), 0, "", "32 bytes"},
      {"long secret", "k1 " + Base64Url(std::string(33, 'a')), 0, "", "32 bytes"},
      {"secret not base64url", "k1 " + std::string(43, '*'), 0, "", "32 bytes"},
      {"id with a slash", "k/1 " + secret, 0, "", "id"},
      {"id too long", std::string(17, 'k') + " " + secret, 0, "", "id"},
      {"repeated id", "k1 " + secret + "\nk1 " + secret, 0, "", "twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto keys = SigningKeys::Parse(c.text, &error);
    if (c.keys == 0) {
      EXPECT_FALSE(keys.has_value()) << c.name;
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
      EXPECT_EQ(error.find(secret), std::string::npos) << c.name << ": the secret is never echoed";
      continue;
    }
    ASSERT_TRUE(keys.has_value()) << c.name << ": " << error;
    EXPECT_EQ(keys->Size(), c.keys) << c.name;
    EXPECT_EQ(keys->Current().id, c.current) << c.name;
    EXPECT_EQ(keys->Current().secret.size(), 32u) << c.name;
  }
}

TEST(SigningKeysTest, KeysComeFromAFileOrTheEnvironmentAndFreshLinesDiffer) {
  testsupport::TempDir dir;
  const std::string line = SigningKeys::NewKeyLine("disk");
  EXPECT_NE(line, SigningKeys::NewKeyLine("disk"));
  std::ofstream(dir.File("keys")) << "# the server's token keys\n" << line << "\n";
  std::string error;
  const auto fromFile = SigningKeys::FromFile(dir.File("keys"), &error);
  ASSERT_TRUE(fromFile.has_value()) << error;
  EXPECT_EQ(fromFile->Current().id, "disk");
  EXPECT_FALSE(SigningKeys::FromFile(dir.File("missing"), &error).has_value());
  EXPECT_NE(error.find("cannot read"), std::string::npos);

  const char* variable = "PELLUMO_TEST_TOKEN_KEYS";
  unsetenv(variable);
  EXPECT_FALSE(SigningKeys::FromEnvironment(variable, &error).has_value());
  EXPECT_NE(error.find("not set"), std::string::npos);
  setenv(variable, line.c_str(), 1);
  const auto fromEnv = SigningKeys::FromEnvironment(variable, &error);
  unsetenv(variable);
  ASSERT_TRUE(fromEnv.has_value()) << error;
  EXPECT_EQ(fromEnv->Current().secret, fromFile->Current().secret);
}

}  // namespace
