/*
 * Runs HTTP(S) and file transfers on one curl multi handle and shows their results through handles
 * that the caller polls. Starting a request builds its curl transfer at once, but a failure there
 * is only noted and told by the next Poll(). Poll() ends aborted requests and failed starts, lets
 * curl move data into the handles, then applies deadlines. Callers own the requests while the
 * service keeps plain pointers to the running ones, so each side has to unlink itself from the
 * other before it goes. When a request ends its curl resources are freed, and its results stay
 * readable.
 */
#include "platform/desktop/CurlWebRequests.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"

namespace platform::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the background set-up and the constructor, so curl_global_init runs once in the
// process whichever gets there first.
std::once_flag g_curlOnce;

void InitCurlOnce() {
  // Never cleaned up: other users of libcurl in the process may still need it at exit.
  std::call_once(g_curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The set-up started by PrepareInBackground; waited for before the first multi handle.
std::future<void>& Preparing() {
  static std::future<void> preparing;
  return preparing;
}
// Guards the future in Preparing(), which PrepareInBackground and the constructor both reach.
std::mutex g_preparingMutex;

// Only `s` is folded, so `prefix` has to be in lower case already, like "file:". The cast keeps
// bytes above 0x7F from reaching tolower as negative numbers, which it does not accept.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", s);
  return buf;
}

}  // namespace

class CurlWebRequest final : public IWebRequest {
 public:
  CurlWebRequest(CurlWebRequests* owner, std::string url, RequestOptions options, std::uint64_t maxBody)
      : owner_(owner), url_(std::move(url)), options_(std::move(options)), maxBody_(maxBody) {
    // Complete() takes an empty buffer to mean that curl left no text, so it must not start out
    // with garbage.
    errbuf_[0] = '\0';
    isFile_ = StartsWithNoCase(url_, "file:");
  }
  ~CurlWebRequest() override {
    // owner_ is set only while the request runs. Forget() takes the pointer out of live_ before
    // this object goes; otherwise the next Poll() would follow it into freed memory.
    if (owner_) owner_->Forget(this);
    Release();
  }

  bool IsDone() const override { return outcome_ != RequestOutcome::Running; }
  RequestOutcome Outcome() const override { return outcome_; }
  const std::string& Url() const override { return url_; }
  float Progress() const override { return progress_; }
  std::uint64_t BytesDownloaded() const override { return bytes_; }
  int StatusCode() const override { return status_; }
  const std::string& Error() const override { return error_; }
  const std::vector<std::uint8_t>& Body() const override { return body_; }
  std::string BodyText() const override { return std::string(body_.begin(), body_.end()); }
  std::string Header(const std::string& name) const override {
    std::string found;
    for (const auto& [key, value] : answerHeaders_)
      if (key.size() == name.size() && StartsWithNoCase(key, name.c_str())) found = value;
    return found;
  }
  // Only leaves a mark, so nothing the caller reads changes in mid-frame. Once the request has
  // ended it is out of live_, the mark is no longer looked at and the outcome stays.
  void Abort() override { abortRequested_ = true; }

 private:
  friend class CurlWebRequests;

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<CurlWebRequest*>(user);
    std::size_t len = size * count;
    // Compares with the room left instead of adding, so the sum cannot overflow: with a limit of
    // 100 and 90 bytes received, 10 more fit and 11 fail. The inner min keeps the unsigned
    // subtraction from wrapping.
    if (len > self->maxBody_ - std::min(self->maxBody_, self->bytes_)) {
      self->tooLarge_ = true;
      return 0;  // anything short of len fails the transfer
    }
    if (self->part_) {
      if (!self->part_->Write(data, len)) {
        self->writeError_ = self->part_->Error();
        return 0;
      }
    } else {
      self->body_.insert(self->body_.end(), data, data + len);
    }
    self->bytes_ += len;
    return len;
  }

  // Builds the transfer; on failure leaves startError_ for the next Poll to report.
  void Setup(const CurlWebOptions& o, const std::string* postBody) {
    // Time counts from here, the start of the request, and not from the first Poll().
    if (options_.timeoutSeconds > 0) {
      hasDeadline_ = true;
      deadline_ = Clock::now() +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.timeoutSeconds));
    }
    easy_ = curl_easy_init();
    if (!easy_) {
      startError_ = "cannot create a transfer";
      return;
    }
    if (!options_.saveToPath.empty()) {
      // Opened before the transfer is handed to curl, so a path that cannot be written ends the
      // request without any network traffic.
      part_ = std::make_unique<AtomicFileWriter>(options_.saveToPath);
      if (!part_->IsOpen()) {
        startError_ = part_->Error();
        part_.reset();
        return;
      }
    }
    bool ok = true;
    // Once an option is refused `ok` stays false, and the request ends with an error instead of
    // running without, say, its protocol limits.
    auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
    set(curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str()));
    set(curl_easy_setopt(easy_, CURLOPT_PRIVATE, this));
    set(curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_));
    set(curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https,file"));
    set(curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 5L));
    set(curl_easy_setopt(easy_, CURLOPT_USERAGENT, o.userAgent.c_str()));
    set(curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeoutSeconds * 1000)));
    set(curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, o.lowSpeedBytesPerSecond));
    set(curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, o.lowSpeedSeconds));
    // curl takes a signed size, so a larger limit is lowered to what that type holds; a plain cast
    // could make it negative. The default of 64 << 20 passes unchanged.
    auto maxFile = static_cast<curl_off_t>(
        std::min<std::uint64_t>(maxBody_, static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max())));
    set(curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, maxFile));
    set(curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlWebRequest::OnWrite));
    set(curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this));
    bool hasExpect = false;
    for (const auto& [name, value] : options_.headers) {
      // A line break would let one header smuggle in others.
      if ((name + value).find_first_of("\r\n") != std::string::npos) {
        startError_ = "header " + name + " holds a line break";
        return;
      }
      if (StartsWithNoCase(name, "expect") && name.size() == 6) hasExpect = true;
      // "Name;" is how curl sends a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      // On failure the append returns null and leaves the old list as it was. Assigning straight
      // to headers_ would lose that list and leak it.
      curl_slist* more = curl_slist_append(headers_, line.c_str());
      if (!more) ok = false;
      else headers_ = more;
    }
    if (postBody) {
      // Kept in a member because CURLOPT_POSTFIELDS stores only the pointer: the text has to live
      // as long as the transfer. The size is given separately, so a body holding zero bytes is
      // sent whole.
      postBody_ = *postBody;
      set(curl_easy_setopt(easy_, CURLOPT_POST, 1L));
      set(curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size())));
      set(curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, postBody_.c_str()));
      // Changes the method name alone; a "PUT" still carries the body set above.
      if (!options_.method.empty()) set(curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, options_.method.c_str()));
      // curl would wait for "100 Continue" before sending a larger body; API servers send none.
      if (!hasExpect) {
        // A name with nothing after the colon removes the header that curl would add by itself.
        curl_slist* more = curl_slist_append(headers_, "Expect:");
        if (!more) ok = false;
        else headers_ = more;
      }
    }
    if (headers_) set(curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_));
    if (!ok) startError_ = "cannot set up the transfer";
  }

  // Reads what the transfer has so far into the visible fields.
  void Refresh() {
    if (!easy_) return;
    if (!isFile_) {
      long code = 0;
      if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) status_ = static_cast<int>(code);
    }
    // curl answers -1 for an unknown length, which leaves the progress at 0. With 250 of 1000
    // announced bytes it is 0.25; the min keeps it within 1 if more arrives than was announced.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
      progress_ = std::min(1.0f, static_cast<float>(static_cast<double>(bytes_) / static_cast<double>(length)));
    else progress_ = 0;
  }

  // Ends the request with curl's result for the transfer.
  void Complete(CURLcode result) {
    // This and the header copy read from the curl transfer, which End() frees, so both have to
    // come first.
    Refresh();
    KeepAnswerHeaders();
    if (result == CURLE_OK) {
      // A 404 page meant for saveToPath is not committed: part_ stays set, End() discards it, and
      // the outcome is still Succeeded with status 404. A file transfer has no status and is kept
      // whenever it finished.
      bool keep = isFile_ || (status_ >= 200 && status_ < 300);
      std::string why;
      if (part_ && keep && !CommitPart(&why)) {
        End(RequestOutcome::TransportError, why);
        return;
      }
      progress_ = 1;
      End(RequestOutcome::Succeeded, {});
      return;
    }
    std::string why;
    // The request's own reasons come first, because when OnWrite stops a transfer curl knows only
    // that writing failed. After them the detailed text in errbuf_ is preferred to the general one
    // for the code.
    if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED)
      why = "the body is larger than " + std::to_string(maxBody_) + " bytes";
    else if (!writeError_.empty()) why = writeError_;
    else if (errbuf_[0]) why = errbuf_;
    else why = curl_easy_strerror(result);
    End(RequestOutcome::TransportError, why);
  }

  // The last answer's headers (not those of redirects before it), copied before the transfer goes.
  void KeepAnswerHeaders() {
    if (isFile_) return;
    curl_header* prev = nullptr;
    while (curl_header* h = curl_easy_nextheader(easy_, CURLH_HEADER, -1, prev)) {
      answerHeaders_.emplace_back(h->name, h->value);
      prev = h;
    }
  }

  // Moves the finished body over the target; the target is replaced whole or not at all.
  bool CommitPart(std::string* why) {
    // Owned locally, so the writer is destroyed on both returns and Release() finds part_ empty.
    std::unique_ptr<AtomicFileWriter> part = std::move(part_);
    if (part->Commit()) return true;
    *why = part->Error();
    return false;
  }

  // Release() needs owner_ to take the transfer off the multi handle, so owner_ is cleared last.
  // The request is left in live_, which lets callers end requests while walking that list; they
  // remove it afterwards.
  void End(RequestOutcome outcome, std::string why) {
    outcome_ = outcome;
    error_ = std::move(why);
    Release();
    owner_ = nullptr;
  }

  // Frees the transfer; a body file still open here was not committed and goes.
  void Release() {
    // The transfer leaves the multi handle before it is cleaned up, and the header list is freed
    // after it because curl does not copy that list. What is freed is also nulled, so a second
    // call, as in the destructor after End(), does nothing.
    if (easy_) {
      if (added_ && owner_) curl_multi_remove_handle(owner_->multi_, easy_);
      curl_easy_cleanup(easy_);
      easy_ = nullptr;
      added_ = false;
    }
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    part_.reset();
  }

  CurlWebRequests* owner_;  // null once ended or once the service is gone
  std::string url_;
  RequestOptions options_;
  std::uint64_t maxBody_;
  bool isFile_ = false;

  CURL* easy_ = nullptr;
  // True only once the multi handle accepted the transfer; a failed start is freed without being
  // removed from it.
  bool added_ = false;
  curl_slist* headers_ = nullptr;
  std::string postBody_;  // curl reads the POST body from here
  char errbuf_[CURL_ERROR_SIZE];
  // Not empty means that the transfer was never added to the multi handle; the next Poll() ends
  // the request with this text.
  std::string startError_;
  bool abortRequested_ = false;
  bool hasDeadline_ = false;
  Clock::time_point deadline_;
  std::unique_ptr<AtomicFileWriter> part_;  // the body on its way to saveToPath
  bool tooLarge_ = false;
  std::string writeError_;

  // Leaves Running once, in End(), and does not change again.
  RequestOutcome outcome_ = RequestOutcome::Running;
  float progress_ = 0;
  std::uint64_t bytes_ = 0;
  int status_ = 0;
  std::string error_;
  std::vector<std::uint8_t> body_;
  HttpHeaders answerHeaders_;
};

void CurlWebRequests::PrepareInBackground() {
  std::lock_guard lock(g_preparingMutex);
  // Only the set-up runs on the thread; nothing else of libcurl is used before it ends.
  if (!Preparing().valid()) Preparing() = std::async(std::launch::async, InitCurlOnce);
}

CurlWebRequests::CurlWebRequests(CurlWebOptions options) : options_(std::move(options)) {
  {
    std::lock_guard lock(g_preparingMutex);
    // Waiting leaves the future valid, so a later PrepareInBackground starts no second thread.
    if (Preparing().valid()) Preparing().wait();
  }
  // Does the set-up here when nothing prepared it; otherwise call_once makes this a no-op.
  InitCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_)
    ReportError(ErrorCategory::Web, "web requests: cannot create a curl multi handle; every request will fail");
}

CurlWebRequests::~CurlWebRequests() {
  // The callers own these objects, so they are ended and not deleted. Ending them also takes their
  // transfers off the multi handle, which has to happen before it is cleaned up below.
  for (CurlWebRequest* r : live_) r->End(RequestOutcome::Aborted, "the web service was shut down");
  live_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<IWebRequest> CurlWebRequests::Get(const std::string& url, const RequestOptions& options) {
  return Start(url, nullptr, options);
}

std::shared_ptr<IWebRequest> CurlWebRequests::Post(const std::string& url, std::string body,
                                                   const RequestOptions& options) {
  return Start(url, &body, options);
}

std::shared_ptr<IWebRequest> CurlWebRequests::Start(const std::string& url, const std::string* postBody,
                                                    const RequestOptions& options) {
  auto request = std::make_shared<CurlWebRequest>(this, url, options, options_.maxBodyBytes);
  request->Setup(options_, postBody);
  if (request->startError_.empty()) {
    if (!multi_) {
      request->startError_ = "no curl multi handle";
    } else if (CURLMcode rc = curl_multi_add_handle(static_cast<CURLM*>(multi_), request->easy_); rc != CURLM_OK) {
      request->startError_ = curl_multi_strerror(rc);
    } else {
      request->added_ = true;
    }
  }
  // Failed starts are listed too, or no Poll() would find and end them. The pointer does not own
  // the request: if it did, dropping every handle could not abort the transfer.
  live_.push_back(request.get());
  return request;
}

void CurlWebRequests::Forget(CurlWebRequest* request) {
  live_.erase(std::remove(live_.begin(), live_.end(), request), live_.end());
  request->Release();
  request->owner_ = nullptr;
}

void CurlWebRequests::Poll() {
  // Done before curl runs, so no more work goes into these requests. The ended ones stay listed
  // until the erase at the bottom, which keeps this walk valid.
  for (CurlWebRequest* r : live_) {
    if (r->abortRequested_) r->End(RequestOutcome::Aborted, "aborted");
    else if (!r->startError_.empty()) r->End(RequestOutcome::TransportError, r->startError_);
  }
  if (multi_) {
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    // OnWrite is called from inside this call, on the caller's thread, so bodies grow here and
    // need no lock.
    if (CURLMcode rc = curl_multi_perform(multi, &running); rc != CURLM_OK)
      ReportError(ErrorCategory::Web,
                  std::string("web requests: curl_multi_perform failed: ") + curl_multi_strerror(rc));
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // Setup() stored the request's address with CURLOPT_PRIVATE; this leads from curl's handle
      // back to it.
      char* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      // Copy the result out first: removing the handle frees the message.
      CURLcode result = msg->data.result;
      if (auto* r = reinterpret_cast<CurlWebRequest*>(priv)) r->Complete(result);
    }
  }
  // Deadlines are checked after the finished transfers, so an answer completed in this same Poll()
  // counts even if its time has just run out.
  Clock::time_point now = Clock::now();
  for (CurlWebRequest* r : live_) {
    if (r->IsDone()) continue;
    if (r->hasDeadline_ && now >= r->deadline_)
      r->End(RequestOutcome::TimedOut, "no whole answer within " + Seconds(r->options_.timeoutSeconds));
    else r->Refresh();
  }
  live_.erase(std::remove_if(live_.begin(), live_.end(), [](CurlWebRequest* r) { return r->IsDone(); }), live_.end());
}

void CurlWebRequests::WaitForActivity(int maxMs) {
  if (maxMs <= 0) return;
  Clock::time_point now = Clock::now();
  for (CurlWebRequest* r : live_) {
    if (r->abortRequested_ || !r->startError_.empty()) return;  // the next Poll has news already
    if (r->hasDeadline_) {
      // The cast drops the fraction, so 1 is added: with 12.7 ms left the wait is 13 ms, not 12,
      // which would wake just before the deadline. A deadline already past gives 0 and no wait.
      // Over the loop maxMs shrinks to the nearest deadline.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(r->deadline_ - now).count();
      maxMs = static_cast<int>(std::clamp<long long>(left + 1, 0, maxMs));
    }
  }
  if (maxMs <= 0 || !multi_) return;
  // Unlike curl_multi_wait, this sleeps even when there is no socket to watch, so a loop around it
  // does not spin.
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, maxMs, nullptr);
}

}  // namespace platform::desktop
