#pragma once
// Addresses an S3-compatible object store honours without our credentials: a GET or PUT of one
// object, signed into the query string with the store's access key (AWS Signature Version 4), valid
// for a few minutes. The server hands these to a client instead of the store's secret, which never
// leaves the server.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Clock.h"
#include "Crypto.h"

namespace pellumo::api {

struct ObjectStore {
  std::string endpoint;  // "https://s3.amazonaws.com", "http://127.0.0.1:9000": scheme, host, optional port
  std::string bucket;
  std::string region = "us-east-1";
  std::string accessKeyId;
  std::string secretAccessKey;
  // The bucket in the path ("host/bucket/key", what most self-hosted stores expect) rather than
  // in the host name ("bucket.host/key", AWS's own).
  bool pathStyle = false;
};

// The steps of a signature, each on its own so that each can be checked.
namespace sigv4 {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes all but A-Z a-z 0-9 - _ . ~ (and '/', when kept), upper-case hex.
std::string UriEncode(std::string_view text, bool keepSlash);
std::string AmzDate(int64_t unixSeconds);  // "20130524T000000Z"

struct Request {
  std::string method;
  std::string path;         // already encoded, e.g. "/test.txt"
  Pairs query;              // raw names and values; encoded and sorted here
  Pairs headers;            // raw; names lower-cased, values trimmed, sorted here
  std::string payloadHash;  // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
};

std::string CanonicalQuery(const Pairs& query);
std::string SignedHeaders(const Pairs& headers);  // "host;range;x-amz-date"
std::string CanonicalRequest(const Request& request);
std::string Scope(std::string_view date, std::string_view region, std::string_view service);
std::string StringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonicalRequest);
Digest SigningKey(std::string_view secret, std::string_view date, std::string_view region, std::string_view service);
std::string Signature(const Digest& signingKey, std::string_view stringToSign);  // lower-case hex

}  // namespace sigv4

class PresignedUrls {
 public:
  static constexpr int64_t kDefaultExpirySeconds = 15 * 60;
  static constexpr int64_t kMaxExpirySeconds = 7 * 24 * 3600;  // the longest the protocol allows

  // std::invalid_argument when the endpoint is not http(s)://host[:port] or a field is empty.
  // `clock` must outlive this.
  PresignedUrls(ObjectStore store, const Clock& clock);

  // std::invalid_argument for an empty key or an expiry outside 1 s to 7 days.
  std::string Get(std::string_view objectKey, int64_t expiresSeconds = kDefaultExpirySeconds) const;
  std::string Put(std::string_view objectKey, int64_t expiresSeconds = kDefaultExpirySeconds) const;

 private:
  std::string Presign(std::string_view method, std::string_view objectKey, int64_t expiresSeconds) const;

  ObjectStore store_;
  const Clock& clock_;
  std::string scheme_;  // "http" or "https"
  std::string host_;    // as in the endpoint, with its port when one is given
};

}  // namespace pellumo::api
