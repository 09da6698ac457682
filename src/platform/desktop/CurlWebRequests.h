#pragma once
// Web requests over libcurl's multi interface, all on the caller's (main) thread: Get and Post
// add a transfer to one multi handle, and Poll() advances every transfer without blocking and
// moves what happened into the handles. Nothing calls back into the game.
//
// What the outcomes mean here:
// - Succeeded: an answer arrived whole, whatever its status. A 404 or 503 is Succeeded with that
//   StatusCode(); the caller decides what it means.
// - TransportError: no whole answer: refused scheme (only http, https and file; redirects only to
//   http and https, at most 5), connection or TLS failure, connect timeout, a body cut short, a
//   body above maxBodyBytes, a stalled transfer (below lowSpeedBytesPerSecond for
//   lowSpeedSeconds: the server stopped answering, which is a transport failure, not the
//   caller's deadline), a file that cannot be written.
// - TimedOut: only the request's own timeoutSeconds ran out.
// - Aborted: Abort() was called, or every handle was dropped, or the service was destroyed.
//
// With saveToPath the body goes to a temporary file of its own beside the path while it arrives
// (platform::AtomicFileWriter) and replaces the path only when the request Succeeded and, for
// http(s), the status is 2xx; otherwise the temporary file is removed and an existing file at the
// path is left as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WebRequests.h"

namespace platform::desktop {

struct CurlWebOptions {
  // A body above this fails: refused up front when Content-Length says so, else counted as it
  // arrives (the length may be unknown).
  std::uint64_t maxBodyBytes = 64ull << 20;
  // A transfer slower than this many bytes per second for lowSpeedSeconds fails.
  long lowSpeedBytesPerSecond = 1;
  long lowSpeedSeconds = 20;
  double connectTimeoutSeconds = 10;
  std::string userAgent = "Pellumo";
};

class CurlWebRequest;

class CurlWebRequests final : public IWebRequests {
 public:
  explicit CurlWebRequests(CurlWebOptions options = {});
  // Starts libcurl's one-time set-up (its TLS library's, mostly: a millisecond or more) on a
  // thread of its own, so that the start-up work done meanwhile need not wait for it; the
  // first CurlWebRequests waits for it to end. Optional.
  static void PrepareInBackground();
  // Requests still running end as Aborted; their handles stay readable.
  ~CurlWebRequests() override;
  CurlWebRequests(const CurlWebRequests&) = delete;
  CurlWebRequests& operator=(const CurlWebRequests&) = delete;

  std::shared_ptr<IWebRequest> Get(const std::string& url, const RequestOptions& options) override;
  std::shared_ptr<IWebRequest> Post(const std::string& url, std::string body, const RequestOptions& options) override;
  void Poll() override;

  // Blocks up to maxMs until a transfer has something to do (for loops with nothing else to
  // do, such as tools and tests); changes no handle.
  void WaitForActivity(int maxMs);
  // Requests started and not yet ended.
  std::size_t RunningCount() const { return live_.size(); }

 private:
  friend class CurlWebRequest;
  std::shared_ptr<IWebRequest> Start(const std::string& url, const std::string* postBody,
                                     const RequestOptions& options);
  void Forget(CurlWebRequest* request);  // a handle's destructor, while the service lives

  CurlWebOptions options_;
  void* multi_ = nullptr;              // CURLM*, kept out of this header
  std::vector<CurlWebRequest*> live_;  // not yet ended; each removes itself when destroyed
};

}  // namespace platform::desktop
