// Presigned object-store addresses against AWS's published Signature Version 4 examples: the S3
// query-string example (a GET of examplebucket/test.txt for a day), the S3 example of a GET signed
// in its headers, and the general documentation's signing example over a given string to sign;
// then what our own addresses hold (path-style stores, ports, PUT, escaping, expiry bounds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "Crypto.h"
#include "PresignedUrls.h"

namespace {

using pellumo::api::DigestBytes;
using pellumo::api::Hex;
using pellumo::api::ManualClock;
using pellumo::api::ObjectStore;
using pellumo::api::PresignedUrls;
namespace sigv4 = pellumo::api::sigv4;

constexpr int64_t kMay24th2013 = 1369353600;  // 2013-05-24T00:00:00Z
const char* const kExampleAccessKey = "AKIAIOSFODNN7EXAMPLE";
const char* const kExampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

ObjectStore ExampleStore() {
  return ObjectStore{"https://s3.amazonaws.com", "examplebucket", "us-east-1",
                     kExampleAccessKey,          kExampleSecret,  false};
}

std::string QueryValue(const std::string& url, const std::string& name) {
  const size_t at = url.find(name + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 1;
  return url.substr(start, url.find('&', start) - start);
}

TEST(PresignedUrlsTest, ThePublishedQueryStringExampleIsSignedAlike) {
  ManualClock clock(kMay24th2013 * 1000);
  const PresignedUrls urls(ExampleStore(), clock);
  EXPECT_EQ(urls.Get("test.txt", 86400),
            "https://examplebucket.s3.amazonaws.com/test.txt"
            "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
            "&X-Amz-Date=20130524T000000Z"
            "&X-Amz-Expires=86400"
            "&X-Amz-SignedHeaders=host"
            "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(PresignedUrlsTest, ThePublishedHeaderSignedGetIsSignedAlike) {
  const std::string emptyBodyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  ASSERT_EQ(Hex(DigestBytes(pellumo::api::Sha256(""))), emptyBodyHash);
  sigv4::Request request;
  request.method = "GET";
  request.path = "/test.txt";
  // Given out of order and with stray blanks: the canonical form sorts, lower-cases and trims.
  request.headers = {{"X-Amz-Date", "20130524T000000Z"},
                     {"Range", "  bytes=0-9 "},
                     {"Host", "examplebucket.s3.amazonaws.com"},
                     {"x-amz-content-sha256", emptyBodyHash}};
  request.payloadHash = emptyBodyHash;
  const std::string canonical = sigv4::CanonicalRequest(request);
  EXPECT_EQ(canonical,
            "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
            "x-amz-content-sha256:" +
                emptyBodyHash +
                "\nx-amz-date:20130524T000000Z\n\n"
                "host;range;x-amz-content-sha256;x-amz-date\n" +
                emptyBodyHash);
  const std::string scope = sigv4::Scope("20130524", "us-east-1", "s3");
  EXPECT_EQ(scope, "20130524/us-east-1/s3/aws4_request");
  const std::string toSign = sigv4::StringToSign("20130524T000000Z", scope, canonical);
  EXPECT_EQ(toSign.substr(0, toSign.rfind('\n')), "AWS4-HMAC-SHA256\n20130524T000000Z\n" + scope);
  EXPECT_EQ(sigv4::Signature(sigv4::SigningKey(kExampleSecret, "20130524", "us-east-1", "s3"), toSign),
            "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(PresignedUrlsTest, ThePublishedSigningExampleOverAGivenStringToSign) {
  const std::string toSign =
      "AWS4-HMAC-SHA256\n20110909T233600Z\n20110909/us-east-1/iam/aws4_request\n"
      "3511de7e95d28ecd39e9513b642aee07e54f4941150d8df8bf94b328ef7e55e2";
  const auto key = sigv4::SigningKey("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20110909", "us-east-1", "iam");
  EXPECT_EQ(sigv4::Signature(key, toSign), "ced6826de92d2bdeed8f846f0bf508e8559e98e4b0199114b84c54174deb456c");
}

TEST(PresignedUrlsTest, EscapingAndDatesFollowTheProtocol) {
  struct Case {
    std::string text;
    bool keepSlash;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {"AZaz09-_.~", false, "AZaz09-_.~"},
      {"a b", false, "a%20b"},
      {"saves/p1/v3.json", true, "saves/p1/v3.json"},
      {"saves/p1", false, "saves%2Fp1"},
      {"a+b=c&d*e", false, "a%2Bb%3Dc%26d%2Ae"},
      {"\xc3\xa9t\xc3\xa9", true, "%C3%A9t%C3%A9"},
      {std::string("nul\0x", 5), false, "nul%00x"},
  };
  for (const Case& c : cases) EXPECT_EQ(sigv4::UriEncode(c.text, c.keepSlash), c.encoded) << c.text;
  EXPECT_EQ(sigv4::AmzDate(0), "19700101T000000Z");
  EXPECT_EQ(sigv4::AmzDate(kMay24th2013 + 86399), "20130524T235959Z");
  EXPECT_EQ(sigv4::AmzDate(4102444800), "21000101T000000Z");
  EXPECT_EQ(sigv4::CanonicalQuery({{"b", "2"}, {"a", "x y"}, {"A", "/"}}), "A=%2F&a=x%20y&b=2");
}

TEST(PresignedUrlsTest, APathStyleStoreOnAPortSignsItsOwnHostAndPath) {
  ManualClock clock(kMay24th2013 * 1000);
  const ObjectStore store{"http://127.0.0.1:9000/", "saves", "eu-west-1", "LOCALKEY", "local-secret", true};
  const PresignedUrls urls(store, clock);
  const std::string get = urls.Get("p 1/save.json");
  const std::string prefix = "http://127.0.0.1:9000/saves/p%201/save.json?";
  ASSERT_EQ(get.substr(0, prefix.size()), prefix);
  EXPECT_EQ(QueryValue(get, "X-Amz-Expires"), "900");  // minutes, unless asked otherwise
  EXPECT_EQ(QueryValue(get, "X-Amz-Credential"), "LOCALKEY%2F20130524%2Feu-west-1%2Fs3%2Faws4_request");

  // The signature is the one the store computes from what it receives.
  sigv4::Request request;
  request.method = "GET";
  request.path = "/saves/p%201/save.json";
  request.query = {{"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
                   {"X-Amz-Credential", "LOCALKEY/20130524/eu-west-1/s3/aws4_request"},
                   {"X-Amz-Date", "20130524T000000Z"},
                   {"X-Amz-Expires", "900"},
                   {"X-Amz-SignedHeaders", "host"}};
  request.headers = {{"Host", "127.0.0.1:9000"}};
  request.payloadHash = "UNSIGNED-PAYLOAD";
  const std::string expected =
      sigv4::Signature(sigv4::SigningKey("local-secret", "20130524", "eu-west-1", "s3"),
                       sigv4::StringToSign("20130524T000000Z", sigv4::Scope("20130524", "eu-west-1", "s3"),
                                           sigv4::CanonicalRequest(request)));
  EXPECT_EQ(QueryValue(get, "X-Amz-Signature"), expected);

  // Whatever is signed differs in the signature: the method, the object, the time, the expiry.
  const std::vector<std::string> others = {urls.Put("p 1/save.json"), urls.Get("p 1/save2.json"),
                                           urls.Get("p 1/save.json", 901)};
  for (const std::string& other : others) EXPECT_NE(QueryValue(other, "X-Amz-Signature"), expected) << other;
  clock.AdvanceSeconds(1);
  EXPECT_NE(QueryValue(urls.Get("p 1/save.json"), "X-Amz-Signature"), expected);
}

TEST(PresignedUrlsTest, BadStoresKeysAndExpiriesAreRefused) {
  ManualClock clock(kMay24th2013 * 1000);
  const std::vector<std::string> badEndpoints = {
      "", "s3.amazonaws.com", "ftp://host", "https://", "https://host/path", "https://user@host", "https://host?x"};
  for (const std::string& endpoint : badEndpoints) {
    ObjectStore store = ExampleStore();
    store.endpoint = endpoint;
    EXPECT_THROW(PresignedUrls(store, clock), std::invalid_argument) << endpoint;
  }
  ObjectStore noSecret = ExampleStore();
  noSecret.secretAccessKey.clear();
  EXPECT_THROW(PresignedUrls(noSecret, clock), std::invalid_argument);
  const PresignedUrls urls(ExampleStore(), clock);
  EXPECT_THROW(urls.Get(""), std::invalid_argument);
  EXPECT_THROW(urls.Get("k", 0), std::invalid_argument);
  EXPECT_THROW(urls.Put("k", PresignedUrls::kMaxExpirySeconds + 1), std::invalid_argument);
  EXPECT_NO_THROW(urls.Put("k", PresignedUrls::kMaxExpirySeconds));
}

}  // namespace
