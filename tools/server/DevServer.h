#pragma once
// A local HTTP server for the game's downloadable content, with faults that can be switched on to
// see how the game copes with slow, failing, short, corrupt or stalled answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pellumo::tools {

struct Fault {
  enum class Kind { Delay, Status, Truncate, Alter, Hang, Slow };
  Kind kind;
  std::string pathPrefix;  // applies to request paths starting with this ("" = all)
  // Delay: milliseconds before answering; Status: the HTTP status answered (body "fault");
  // Truncate: only the first N bytes of the body are sent under the full Content-Length, then the
  // connection closes; Alter: the byte at offset value (mod size) of the body is flipped;
  // Hang: headers are sent and the body never ends (until the server stops); Slow: the body is
  // sent at `value` bytes a second (in tenths of a second's worth), under its full Content-Length.
  int value = 0;
  int remaining = -1;  // how many matching requests it applies to; -1 = all
};

struct DevServerOptions {
  std::string contentDir;
  int port = 0;                         // 0: an ephemeral port
  std::function<int64_t()> timeSource;  // Unix seconds for /time; empty: the system clock
  // Holding up under idle or half-open clients: at most `maxConnections` at once (more wait in
  // the listen queue until one closes), each closed after `idleTimeoutSeconds` with nothing
  // received or sent, all served by a pool of `threads`. Delayed and hanging answers wait
  // without holding a thread, and without the idle timeout.
  unsigned maxConnections = 512;
  unsigned idleTimeoutSeconds = 10;
  unsigned threads = 4;
  // A connection that has not sent a whole request header within this many seconds of its start
  // (or of the end of its previous request) is closed: clients that trickle a header byte by byte
  // never reach the idle timeout, and would hold every connection. 0: no deadline.
  unsigned headerTimeoutSeconds = 5;
  // One line per request once it is done: method, path, status, body bytes sent, milliseconds,
  // and the fault applied. Called on the server's threads; empty: nothing is logged.
  std::function<void(const std::string&)> requestLog{};
};

class DevServer {
 public:
  // Listens on 127.0.0.1 only. Null with *error set when the folder is missing or the port is taken.
  static std::unique_ptr<DevServer> Start(const DevServerOptions& options, std::string* error);
  ~DevServer();  // stops; hanging bodies are ended
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
  void AddFault(Fault fault);   // thread-safe; first matching fault wins, in order added
  void ClearFaults();
  // Queues a delivery for the devkit engagement stand-in (what POST /__engagement does); false
  // with the reason when it is not one, or when 1,000 are already waiting. Thread-safe.
  bool QueueEngagement(const std::string& json, std::string* error);
  // Requests received so far whose (percent-decoded) path starts with pathPrefix.
  uint64_t RequestCount(std::string_view pathPrefix = "") const;
  // Connections open now, idle ones included.
  unsigned ConnectionCount() const;
  // The connection limit in force: the one asked for, lowered when the process may not open
  // that many files.
  unsigned MaxConnections() const;

  // Connections closed so far for not sending a whole request header in time.
  uint64_t HeaderTimeouts() const;

  // What a request to the control paths (/__fault, /__fault/clear, /__engagement) must be so
  // that no web page the developer visits can send one (a page may post text/plain anywhere,
  // and a name that resolves to 127.0.0.1 reaches the server too): a loopback Host (127.0.0.0/8,
  // ::1 or localhost, any port), no Origin or a loopback one, and for a POST the content type
  // application/json. Nothing when it may go on; otherwise the status to answer (403 for Host
  // and Origin, 415 for the type) and why. Null headers are absent ones.
  struct Refusal {
    unsigned status;
    std::string why;
  };
  static std::optional<Refusal> CheckControlRequest(std::string_view method, const char* host, const char* origin,
                                                    const char* contentType);
  // A Host header naming this machine's loopback: "127.0.0.1:8765", "localhost", "[::1]:80".
  static bool IsLoopbackHost(std::string_view host);
  // An Origin header of a page served from loopback: "http://127.0.0.1:8765", "https://localhost".
  static bool IsLoopbackOrigin(std::string_view origin);
  // The body of POST /__fault: {"fault":"FAULT"}; nothing with why when it is not that or the
  // FAULT is not one.
  static std::optional<Fault> FaultFromJson(std::string_view body, std::string* error);

  // "kind:prefix[:value][:xN]", e.g. "delay:/bundles/:2000", "status:/vexo/:503",
  // "truncate:/bundles/5:100", "alter:/bundles/icons:0", "hang:/bundles/", "slow:/vexo/:2000",
  // "status::500:x2".
  static std::optional<Fault> ParseFault(std::string_view faultText, std::string* error);
  // The fault as ParseFault reads it, without its count: "delay:/bundles/:2000".
  static std::string FaultText(const Fault& fault);

 private:
  struct Impl;
  explicit DevServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellumo::tools
