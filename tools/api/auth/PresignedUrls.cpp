/*
 * Builds presigned object store addresses. The constructor splits and checks the endpoint once;
 * Get and Put then both go through Presign, which describes the request, reduces it to canonical
 * text, hashes that into a string to sign and signs it with a key derived for the day, region and
 * service. The store repeats the same steps on the request it receives, so a single byte of
 * difference in encoding, order or host makes the signature fail. No request is sent from here.
 */
#include "PresignedUrls.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace pellumo::api {

namespace sigv4 {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Leading and trailing blanks go, and runs of inner blanks become one space.
std::string TrimValue(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered, and written once a later character follows. Leading blanks
      // find `out` empty and trailing ones are never written: "  a  b " gives "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

Pairs CanonicalHeaderPairs(const Pairs& headers) {
  Pairs out;
  out.reserve(headers.size());
  for (const auto& [name, value] : headers) out.emplace_back(Lower(name), TrimValue(value));
  // Sorted after lower-casing, since upper-case letters order before lower-case ones and would
  // change the sequence.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string UriEncode(std::string_view text, bool keepSlash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved || (keepSlash && c == '/')) {
      out.push_back(c);
    } else {
      // Where char is signed, a byte such as 0xC3 is negative and would index outside kHex; as
      // unsigned it gives "%C3".
      const auto byte = static_cast<uint8_t>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
    }
  }
  return out;
}

std::string AmzDate(int64_t unixSeconds) {
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  // UTC, as the trailing Z promises; local time would shift the signed moment and perhaps its
  // date.
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::string CanonicalQuery(const Pairs& query) {
  Pairs encoded;
  encoded.reserve(query.size());
  for (const auto& [name, value] : query) encoded.emplace_back(UriEncode(name, false), UriEncode(value, false));
  // Ordered by encoded name, then encoded value. Encoding first matters because it can change the
  // order: "~" stays as it is, while a non-ASCII byte becomes "%..", which sorts before it.
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [name, value] : encoded) {
    if (!out.empty()) out.push_back('&');
    out += name + "=" + value;
  }
  return out;
}

std::string SignedHeaders(const Pairs& headers) {
  std::string out;
  // Goes through the same helper as the header lines in CanonicalRequest, so names and lines keep
  // the same order.
  for (const auto& pair : CanonicalHeaderPairs(headers)) {
    if (!out.empty()) out.push_back(';');
    out += pair.first;
  }
  return out;
}

std::string CanonicalRequest(const Request& request) {
  std::string out = request.method + "\n" + request.path + "\n" + CanonicalQuery(request.query) + "\n";
  for (const auto& [name, value] : CanonicalHeaderPairs(request.headers)) out += name + ":" + value + "\n";
  // Every header line already ends in a newline, so this one leaves the empty line that closes the
  // header block.
  out += "\n" + SignedHeaders(request.headers) + "\n" + request.payloadHash;
  return out;
}

std::string Scope(std::string_view date, std::string_view region, std::string_view service) {
  return std::string(date) + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
}

std::string StringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonicalRequest) {
  return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" + std::string(scope) + "\n" +
         Hex(DigestBytes(Sha256(canonicalRequest)));
}

// Each HMAC's raw digest, not its hex, is the key of the next. The result is bound to one date,
// region and service, which must be those named in the scope.
Digest SigningKey(std::string_view secret, std::string_view date, std::string_view region, std::string_view service) {
  const Digest dateKey = HmacSha256("AWS4" + std::string(secret), date);
  const Digest regionKey = HmacSha256(DigestBytes(dateKey), region);
  const Digest serviceKey = HmacSha256(DigestBytes(regionKey), service);
  return HmacSha256(DigestBytes(serviceKey), "aws4_request");
}

std::string Signature(const Digest& signingKey, std::string_view stringToSign) {
  return Hex(DigestBytes(HmacSha256(DigestBytes(signingKey), stringToSign)));
}

}  // namespace sigv4

PresignedUrls::PresignedUrls(ObjectStore store, const Clock& clock) : store_(std::move(store)), clock_(clock) {
  const std::string& endpoint = store_.endpoint;
  const size_t schemeEnd = endpoint.find("://");
  if (schemeEnd != std::string::npos) scheme_ = endpoint.substr(0, schemeEnd);
  // An endpoint without "://" leaves scheme_ empty and is refused here, before schemeEnd, then
  // npos, is used in the substr below.
  if (scheme_ != "http" && scheme_ != "https")
    throw std::invalid_argument("an object store endpoint is http:// or https:// then a host");
  host_ = endpoint.substr(schemeEnd + 3);
  if (!host_.empty() && host_.back() == '/') host_.pop_back();
  // One trailing slash was dropped above; a path, query, fragment, user part or space still left
  // is refused, because host_ is signed and printed as a bare host.
  const bool plainHost = !host_.empty() && host_.find_first_of("/?#@ ") == std::string::npos;
  if (!plainHost) throw std::invalid_argument("an object store endpoint has a host and nothing after it");
  if (store_.bucket.empty() || store_.region.empty() || store_.accessKeyId.empty() || store_.secretAccessKey.empty())
    throw std::invalid_argument("an object store needs a bucket, a region and an access key with its secret");
  // From here host_ is the name the client will connect to: bucket "b" on "s3.example.com" becomes
  // "b.s3.example.com".
  if (!store_.pathStyle) host_ = store_.bucket + "." + host_;
}

std::string PresignedUrls::Get(std::string_view objectKey, int64_t expiresSeconds) const {
  return Presign("GET", objectKey, expiresSeconds);
}

std::string PresignedUrls::Put(std::string_view objectKey, int64_t expiresSeconds) const {
  return Presign("PUT", objectKey, expiresSeconds);
}

std::string PresignedUrls::Presign(std::string_view method, std::string_view objectKey, int64_t expiresSeconds) const {
  if (objectKey.empty()) throw std::invalid_argument("an object key is needed");
  if (expiresSeconds < 1 || expiresSeconds > kMaxExpirySeconds)
    throw std::invalid_argument("a presigned address lasts 1 second to 7 days");
  // The clock is read once, so the timestamp, the scope and the signing key cannot fall on
  // different days around midnight.
  const std::string amzDate = sigv4::AmzDate(clock_.NowSeconds());
  // The day part: "20130524T000000Z" gives "20130524".
  const std::string date = amzDate.substr(0, 8);
  const std::string scope = sigv4::Scope(date, store_.region, "s3");
  // Slashes in the key stay as path separators: "a/b c" becomes "/a/b%20c". This same encoded path
  // is both signed and put in the address.
  std::string path = "/" + sigv4::UriEncode(objectKey, true);
  if (store_.pathStyle) path = "/" + sigv4::UriEncode(store_.bucket, false) + path;

  sigv4::Request request;
  request.method = std::string(method);
  request.path = path;
  request.query = {{"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
                   {"X-Amz-Credential", store_.accessKeyId + "/" + scope},
                   {"X-Amz-Date", amzDate},
                   {"X-Amz-Expires", std::to_string(expiresSeconds)},
                   {"X-Amz-SignedHeaders", "host"}};
  // The only signed header, which a client sends by itself; the address therefore works for this
  // host alone.
  request.headers = {{"host", host_}};
  request.payloadHash = "UNSIGNED-PAYLOAD";  // the body is not known when the address is made
  const std::string stringToSign = sigv4::StringToSign(amzDate, scope, sigv4::CanonicalRequest(request));
  const Digest key = sigv4::SigningKey(store_.secretAccessKey, date, store_.region, "s3");
  // The signature cannot cover itself, so it is appended after the query that was signed. Being
  // hex, it needs no encoding.
  return scheme_ + "://" + host_ + path + "?" + sigv4::CanonicalQuery(request.query) +
         "&X-Amz-Signature=" + sigv4::Signature(key, stringToSign);
}

}  // namespace pellumo::api
