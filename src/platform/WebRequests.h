#pragma once
// HTTP(S) and file requests: the content server (catalogue, bundles, online time) and the
// game's web API (JSON with an "x-api-key" header). A request is a handle the caller polls from
// the frame loop; nothing calls back, and a handle changes state only inside Poll(), so what a
// frame reads from it stays the same for the rest of that frame.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Request headers in the order they are sent, e.g. {"Content-Type", "application/json"}.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct RequestOptions {
  HttpHeaders headers;
  // Seconds from the start until the request gives up with TimedOut; 0 waits as long as the
  // transport does.
  double timeoutSeconds = 0;
  // When set, the body is written to this file (replacing it only once the transfer succeeded)
  // instead of being kept in memory.
  std::string saveToPath;
  // Post only: the method sent in place of POST (the web API's "PUT"); empty: POST.
  std::string method;
};

enum class RequestOutcome {
  Running,
  Succeeded,       // the transfer finished; look at StatusCode() for what the server said
  TransportError,  // no answer: name lookup, connection, TLS, file missing, disk full...
  TimedOut,
  Aborted,
};

class IWebRequest {
 public:
  virtual ~IWebRequest() = default;
  // True once the outcome is anything but Running.
  virtual bool IsDone() const = 0;
  virtual RequestOutcome Outcome() const = 0;
  // The address as given.
  virtual const std::string& Url() const = 0;
  // 0..1 of the body received; 0 while its size is unknown, 1 once it succeeded.
  virtual float Progress() const = 0;
  virtual std::uint64_t BytesDownloaded() const = 0;
  // HTTP status of the answer (200, 404...); 0 before one arrived and for file requests.
  virtual int StatusCode() const = 0;
  // Why the request failed, readable for the log; empty while running and on success.
  virtual const std::string& Error() const = 0;
  // A header of the answer by name in any case ("Retry-After"), its last value; empty when the
  // answer had none (and for file requests).
  virtual std::string Header(const std::string& name) const = 0;
  // The body received, complete once IsDone(); empty when it went to saveToPath.
  virtual const std::vector<std::uint8_t>& Body() const = 0;
  // The body as text (bytes as they are, no decoding).
  virtual std::string BodyText() const = 0;
  // Stops the transfer; the outcome becomes Aborted at the next Poll unless it already ended.
  virtual void Abort() = 0;
};

class IWebRequests {
 public:
  virtual ~IWebRequests() = default;
  // Starts a GET of an http://, https:// or file:// address. Never null: a request that cannot
  // start ends with TransportError at the next Poll. Dropping every handle aborts it.
  virtual std::shared_ptr<IWebRequest> Get(const std::string& url, const RequestOptions& options) = 0;
  // Starts a POST of `body` with the given headers (the web API sends JSON), or another method
  // with a body when options.method names one.
  virtual std::shared_ptr<IWebRequest> Post(const std::string& url, std::string body,
                                            const RequestOptions& options) = 0;
  // Moves what the transfers did since the last call into their handles; the frame loop calls
  // it once a frame.
  virtual void Poll() = 0;
};

}  // namespace platform
