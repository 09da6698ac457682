#include "DevServer.h"

#include "ConnectionDeadlines.h"

#include "platform/JsonInput.h"
#include "platform/devkit/LocalEngagementService.h"

#include <simdjson.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace pellumo::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kControlPath = "/__fault";
constexpr std::string_view kClearPath = "/__fault/clear";
constexpr std::string_view kTimePath = "/time";
// The devkit engagement stand-in's deliveries: POST one (a push or an in-app message's link, as
// the game's inbox files hold them) and the game's next GET takes every one queued.
constexpr std::string_view kEngagementPath = "/__engagement";
constexpr size_t kMaxQueuedDeliveries = 1000;

std::string ContentType(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".txt") return "text/plain";
  if (ext == ".json" || ext == ".manifest") return "application/json";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

// A whole number written with digits only (no sign, no spaces) that fits an int.
bool ParseCount(std::string_view text, int* out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    if (i + 2 >= raw.size()) return std::nullopt;
    int hi = HexDigit(raw[i + 1]), lo = HexDigit(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The file a request path names, relative to the content folder; null for anything that could
// step outside it. Symlinks are checked later, on the canonical path.
std::optional<fs::path> RelativeFilePath(std::string_view raw) {
  if (raw.empty() || raw.front() != '/') return std::nullopt;
  auto decoded = PercentDecode(raw);
  if (!decoded) return std::nullopt;
  // An encoded separator or NUL would let one segment act as several, or cut the name short.
  if (decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos) return std::nullopt;
  if (std::count(decoded->begin(), decoded->end(), '/') != std::count(raw.begin(), raw.end(), '/')) return std::nullopt;
  fs::path rel;
  std::string_view rest = std::string_view(*decoded).substr(1);
  while (true) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    // Empty segments cover absolute paths ("//etc/passwd") and folder names ("dir/").
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    rel /= std::string(segment);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return rel;
}

bool IsLoopback(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return false;
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

std::string Trim(std::string_view text) {
  const char* ws = " \t\r\n";
  size_t begin = text.find_first_not_of(ws);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(ws);
  return std::string(text.substr(begin, end - begin + 1));
}

// A request path as it may be shown in a log line: bytes that could steer a terminal are escaped.
std::string Printable(std::string_view raw) {
  std::string out;
  for (unsigned char c : raw) {
    if (c < 0x20 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

const char* Ending(MHD_RequestTerminationCode code) {
  switch (code) {
    case MHD_REQUEST_TERMINATED_COMPLETED_OK:
      return "";
    case MHD_REQUEST_TERMINATED_WITH_ERROR:
      return " (cut short)";
    case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED:
      return " (idle timeout)";
    case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN:
      return " (server stopped)";
    case MHD_REQUEST_TERMINATED_READ_ERROR:
      return " (read error)";
    case MHD_REQUEST_TERMINATED_CLIENT_ABORT:
      return " (client closed)";
  }
  return " (ended)";
}

// Files the server keeps open besides its connections: the listening socket, the pool's event
// and wake-up descriptors, files being read, the standard streams.
constexpr unsigned kSpareFiles = 64;

}  // namespace

struct DevServer::Impl {
  using Clock = std::chrono::steady_clock;

  DevServerOptions options;
  fs::path root;  // canonical
  int port = 0;
  unsigned maxConnections = 0;
  MHD_Daemon* daemon = nullptr;

  mutable std::mutex mutex;
  std::condition_variable wake;  // the timer: a new delayed answer, or stopping
  bool stopping = false;
  std::vector<Fault> faults;
  std::map<std::string, uint64_t, std::less<>> counts;
  // Suspended connections, which hold no thread: delayed answers by the time they are due, and
  // hanging bodies, resumed only to end when the server stops.
  std::vector<std::string> deliveries;  // under mutex
  std::multimap<Clock::time_point, MHD_Connection*> delayed;
  std::set<MHD_Connection*> hanging;
  std::thread timer;

  // Per request: what the log line says, the fault taken for it, a control request's body.
  struct Request {
    std::string method;
    std::string rawPath;
    std::string path;  // decoded when decodable, else as sent
    std::string upload;
    Clock::time_point started;
    bool faultTaken = false;
    std::optional<Fault> fault;
    bool delayOver = false;
    unsigned status = 0;  // 0: no answer was queued
    std::string refused;  // why a control request was refused, for its log line
    std::shared_ptr<std::atomic<uint64_t>> sent = std::make_shared<std::atomic<uint64_t>>(0);
  };

  // The header deadline its clients are held to; made before the daemon starts.
  std::unique_ptr<ConnectionDeadlines> deadlines;
  std::atomic<uint64_t> headerTimeouts{0};

  // A response body with its fault applied as it is sent.
  struct Body {
    Impl* impl;
    MHD_Connection* connection;
    std::string data;
    size_t sendLimit;  // less than data.size(): the transfer is cut there
    bool hang;
    std::shared_ptr<std::atomic<uint64_t>> sent;
    int bytesPerSecond = 0;        // above 0: sent at this pace
    Clock::time_point nextSend{};  // the pace's next piece is due then
  };

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* /*version*/, const char* upload, size_t* uploadSize, void** requestCls) {
    auto* self = static_cast<Impl*>(cls);
    auto* request = static_cast<Request*>(*requestCls);
    if (!request) {
      request = new Request;
      request->method = method;
      request->rawPath = url;
      auto decoded = PercentDecode(url);
      request->path = decoded ? *decoded : std::string(url);
      request->started = Clock::now();
      *requestCls = request;
      self->Count(request->path);
      self->HeaderReceived(connection);
      // A POST's body arrives in later calls.
      if (std::strcmp(method, MHD_HTTP_METHOD_POST) == 0) return MHD_YES;
    } else if (*uploadSize > 0) {
      if (request->upload.size() < 64 * 1024) request->upload.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    return self->Handle(connection, url, method, *request);
  }

  static void OnCompleted(void* cls, MHD_Connection* connection, void** requestCls, MHD_RequestTerminationCode code) {
    auto* self = static_cast<Impl*>(cls);
    std::unique_ptr<Request> request(static_cast<Request*>(*requestCls));
    *requestCls = nullptr;
    if (request && self->options.requestLog) self->options.requestLog(LogLine(*request, code));
    // The next request on this connection has the same time for its header.
    self->deadlines->Waiting(connection, ConnectionDeadlines::Wait::Header);
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    ConnectionDeadlines& d = *static_cast<Impl*>(cls)->deadlines;
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) d.Closed(connection);
    else d.Opened(connection);
  }

  void HeaderReceived(MHD_Connection* connection) {
    deadlines->Waiting(connection, ConnectionDeadlines::Wait::Nothing);
  }

  void ReportDeadline(uint64_t closed) {
    headerTimeouts += closed;
    if (options.requestLog)
      options.requestLog("closed " + std::to_string(closed) + " connection" + (closed == 1 ? "" : "s") +
                         " that sent no whole request header within " + std::to_string(options.headerTimeoutSeconds) +
                         " s");
  }

  static std::string LogLine(const Request& r, MHD_RequestTerminationCode code) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r.started).count();
    std::string line = Printable(r.method) + " " + Printable(r.rawPath) + " " +
                       (r.status ? std::to_string(r.status) : std::string("-")) + " " + std::to_string(r.sent->load()) +
                       " bytes " + std::to_string(ms) + " ms";
    if (r.fault) line += " fault " + Printable(FaultText(*r.fault));
    if (!r.refused.empty()) line += " refused: " + Printable(r.refused);
    return line + Ending(code);
  }

  // Paths reach the handler as sent, so that encoded separators and NULs can be seen and refused.
  static size_t KeepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }

  static ssize_t ReadBody(void* cls, uint64_t pos, char* buf, size_t max) {
    auto* body = static_cast<Body*>(cls);
    if (body->hang) {
      // Suspended rather than waited for, so that the pool's thread serves the others.
      Impl* impl = body->impl;
      std::lock_guard lock(impl->mutex);
      if (impl->stopping) return MHD_CONTENT_READER_END_WITH_ERROR;
      MHD_suspend_connection(body->connection);
      impl->hanging.insert(body->connection);
      return 0;
    }
    if (pos >= body->sendLimit)
      return body->sendLimit < body->data.size() ? MHD_CONTENT_READER_END_WITH_ERROR : MHD_CONTENT_READER_END_OF_STREAM;
    size_t n = std::min<size_t>(max, body->sendLimit - pos);
    if (body->bytesPerSecond > 0) {
      // A tenth of a second's worth at a time; in between the connection is suspended, like a
      // delayed answer, so the pace holds no thread.
      const Clock::time_point now = Clock::now();
      if (now < body->nextSend) {
        auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(body->nextSend - now) + std::chrono::milliseconds(1);
        return body->impl->SuspendFor(body->connection, wait) ? 0 : MHD_CONTENT_READER_END_WITH_ERROR;
      }
      const size_t piece = std::max<size_t>(1, static_cast<size_t>(body->bytesPerSecond) / 10);
      n = std::min(n, piece);
      body->nextSend = now + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(n) / body->bytesPerSecond));
    }
    std::memcpy(buf, body->data.data() + pos, n);
    *body->sent += n;
    return static_cast<ssize_t>(n);
  }

  static void FreeBody(void* cls) { delete static_cast<Body*>(cls); }

  void Count(const std::string& path) {
    std::lock_guard lock(mutex);
    ++counts[path];
  }

  std::optional<Fault> TakeFault(std::string_view path) {
    std::lock_guard lock(mutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (!path.starts_with(it->pathPrefix)) continue;
      Fault taken = *it;
      if (it->remaining > 0 && --it->remaining == 0) faults.erase(it);
      return taken;
    }
    return std::nullopt;
  }

  // Suspends the connection until `wait` has passed (or the server stops); false when stopping.
  bool SuspendFor(MHD_Connection* connection, std::chrono::milliseconds wait) {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    MHD_suspend_connection(connection);
    delayed.emplace(Clock::now() + wait, connection);
    wake.notify_all();
    return true;
  }

  bool Stopping() const {
    std::lock_guard lock(mutex);
    return stopping;
  }

  // Resumes the delayed answers as they fall due.
  void RunTimer() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (delayed.empty()) {
        wake.wait(lock);
        continue;
      }
      // A copy: the entry may be gone (stop, or an earlier one added) while this waits.
      const Clock::time_point due = delayed.begin()->first;
      if (Clock::now() < due) {
        wake.wait_until(lock, due);
        continue;
      }
      MHD_resume_connection(delayed.begin()->second);
      delayed.erase(delayed.begin());
    }
  }

  // Every suspended connection resumed, to end; no new one is suspended after this.
  void Stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      for (const auto& entry : delayed) MHD_resume_connection(entry.second);
      for (MHD_Connection* c : hanging) MHD_resume_connection(c);
      delayed.clear();
      hanging.clear();
    }
    wake.notify_all();
    if (timer.joinable()) timer.join();
    if (deadlines) deadlines->Stop();
    if (daemon) MHD_stop_daemon(daemon);
    daemon = nullptr;
  }

  int64_t Now() const {
    if (options.timeSource) return options.timeSource();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  MHD_Result Answer(MHD_Connection* connection, Request& request, unsigned status, std::string data,
                    const std::string& contentType, const Fault* fault = nullptr) {
    auto* body = new Body{this, connection, std::move(data), 0, false, request.sent};
    body->sendLimit = body->data.size();
    if (fault) {
      switch (fault->kind) {
        case Fault::Kind::Truncate:
          body->sendLimit = std::min(body->sendLimit, static_cast<size_t>(fault->value));
          break;
        case Fault::Kind::Alter:
          if (!body->data.empty()) body->data[static_cast<size_t>(fault->value) % body->data.size()] ^= '\xff';
          break;
        case Fault::Kind::Hang:
          body->hang = true;
          break;
        case Fault::Kind::Slow:
          body->bytesPerSecond = std::max(1, fault->value);
          break;
        default:
          break;
      }
    }
    // An empty hanging body has no length to fall short of; an open-ended one stalls instead.
    uint64_t size = body->hang && body->data.empty() ? MHD_SIZE_UNKNOWN : body->data.size();
    MHD_Response* response = MHD_create_response_from_callback(size, 64 * 1024, &ReadBody, body, &FreeBody);
    if (!response) {
      delete body;
      return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
    MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    if (result == MHD_YES) request.status = status;
    return result;
  }

  // Null when the control request may go on; otherwise it has been answered, refused and logged.
  std::optional<MHD_Result> Guard(MHD_Connection* connection, const char* method, Request& request) {
    if (!IsLoopback(connection)) {
      request.refused = "not from loopback";
      return Answer(connection, request, MHD_HTTP_FORBIDDEN, "loopback only\n", "text/plain");
    }
    auto header = [connection](const char* name) {
      return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    };
    auto refusal = CheckControlRequest(method, header(MHD_HTTP_HEADER_HOST), header("Origin"),
                                       header(MHD_HTTP_HEADER_CONTENT_TYPE));
    if (!refusal) return std::nullopt;
    request.refused = refusal->why;
    return Answer(connection, request, refusal->status, refusal->why + "\n", "text/plain");
  }

  MHD_Result HandleControl(MHD_Connection* connection, std::string_view path, const char* method, Request& request) {
    if (path != kControlPath && path != kClearPath)
      return Answer(connection, request, MHD_HTTP_NOT_FOUND, "not found\n", "text/plain");
    if (std::strcmp(method, MHD_HTTP_METHOD_POST) != 0)
      return Answer(connection, request, MHD_HTTP_METHOD_NOT_ALLOWED, "POST only\n", "text/plain");
    if (auto refused = Guard(connection, method, request)) return *refused;
    if (path == kClearPath) {
      {
        std::lock_guard lock(mutex);
        faults.clear();
      }
      return Answer(connection, request, MHD_HTTP_OK, "cleared\n", "text/plain");
    }
    std::string error;
    auto fault = FaultFromJson(request.upload, &error);
    if (!fault) return Answer(connection, request, MHD_HTTP_BAD_REQUEST, error + "\n", "text/plain");
    {
      std::lock_guard lock(mutex);
      faults.push_back(*fault);
    }
    return Answer(connection, request, MHD_HTTP_OK, "added\n", "text/plain");
  }

  MHD_Result HandleEngagement(MHD_Connection* connection, const char* method, Request& request) {
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    if (!get && std::strcmp(method, MHD_HTTP_METHOD_POST) != 0)
      return Answer(connection, request, MHD_HTTP_METHOD_NOT_ALLOWED, "GET or POST only\n", "text/plain");
    if (auto refused = Guard(connection, method, request)) return *refused;
    if (get) {
      std::vector<std::string> taken;
      {
        std::lock_guard lock(mutex);
        taken.swap(deliveries);
      }
      std::string body = "[";
      for (size_t i = 0; i < taken.size(); ++i) body += (i ? "," : "") + taken[i];
      body += "]";
      return Answer(connection, request, MHD_HTTP_OK, body, "application/json");
    }
    std::string error;
    bool full = false;
    if (!QueueEngagement(Trim(request.upload), &error, &full))
      return Answer(connection, request, full ? MHD_HTTP_SERVICE_UNAVAILABLE : MHD_HTTP_BAD_REQUEST, error + "\n",
                    "text/plain");
    return Answer(connection, request, MHD_HTTP_OK, "queued\n", "text/plain");
  }

  bool QueueEngagement(const std::string& text, std::string* error, bool* full) {
    std::string why;
    if (!platform::devkit::LocalEngagementService::ParseDelivery(text, &why)) {
      if (error) *error = "not a delivery: " + why;
      return false;
    }
    std::lock_guard lock(mutex);
    if (deliveries.size() >= kMaxQueuedDeliveries) {
      if (full) *full = true;
      if (error) *error = "too many queued";
      return false;
    }
    deliveries.push_back(text);
    return true;
  }

  MHD_Result Handle(MHD_Connection* connection, const char* url, const char* method, Request& request) {
    std::string_view path = request.path;
    if (path == kEngagementPath) return HandleEngagement(connection, method, request);
    // Control requests are never faulted, so that a fault on every path can still be cleared.
    if (path == kControlPath || path.starts_with(std::string(kControlPath) + "/"))
      return HandleControl(connection, path, method, request);
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
      return Answer(connection, request, MHD_HTTP_METHOD_NOT_ALLOWED, "GET or HEAD only\n", "text/plain");

    // Taken once: a delayed request comes back here when its wait is over.
    if (!request.faultTaken) {
      request.fault = TakeFault(path);
      request.faultTaken = true;
    }
    const Fault* fault = request.fault ? &*request.fault : nullptr;
    if (fault && fault->kind == Fault::Kind::Delay) {
      if (!request.delayOver) {
        request.delayOver = true;
        return SuspendFor(connection, std::chrono::milliseconds(fault->value)) ? MHD_YES : MHD_NO;
      }
      if (Stopping()) return MHD_NO;
    }
    if (fault && fault->kind == Fault::Kind::Status)
      return Answer(connection, request, static_cast<unsigned>(fault->value), "fault", "text/plain");

    if (path == kTimePath) return Answer(connection, request, MHD_HTTP_OK, std::to_string(Now()), "text/plain", fault);

    fs::path file;
    if (!Resolve(url, &file))
      return Answer(connection, request, MHD_HTTP_NOT_FOUND, "not found\n", "text/plain", fault);
    // Read per request: the content may be rebuilt while the server runs.
    std::ifstream in(file, std::ios::binary);
    std::string data;
    if (in.is_open()) {
      // One read of the whole file: a character at a time costs milliseconds for a bundle.
      in.seekg(0, std::ios::end);
      data.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
      in.seekg(0, std::ios::beg);
      in.read(data.data(), static_cast<std::streamsize>(data.size()));
      data.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.bad() || !in.is_open())
      return Answer(connection, request, MHD_HTTP_INTERNAL_SERVER_ERROR, "cannot read\n", "text/plain", fault);
    return Answer(connection, request, MHD_HTTP_OK, std::move(data), ContentType(file), fault);
  }

  // A regular file whose canonical path lies inside the content folder.
  bool Resolve(std::string_view rawPath, fs::path* out) const {
    auto rel = RelativeFilePath(rawPath);
    if (!rel) return false;
    std::error_code ec;
    fs::path canonical = fs::canonical(root / *rel, ec);
    if (ec || !fs::is_regular_file(canonical, ec)) return false;
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end());
    if (rootEnd != root.end() || fileIt == canonical.end()) return false;
    *out = canonical;
    return true;
  }
};

DevServer::DevServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DevServer::~DevServer() { impl_->Stop(); }

std::unique_ptr<DevServer> DevServer::Start(const DevServerOptions& options, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return nullptr;
  };
  std::error_code ec;
  if (options.contentDir.empty() || !fs::is_directory(options.contentDir, ec))
    return fail("content folder missing or not a folder: " + options.contentDir);
  if (options.port < 0 || options.port > 65535) return fail("port out of range: " + std::to_string(options.port));

  auto impl = std::make_unique<Impl>();
  impl->options = options;
  {
    Impl* raw = impl.get();
    impl->deadlines = std::make_unique<ConnectionDeadlines>(
        options.headerTimeoutSeconds, 0,
        [raw](ConnectionDeadlines::Wait, uint64_t closed) { raw->ReportDeadline(closed); });
  }
  impl->root = fs::canonical(options.contentDir, ec);
  if (ec) return fail("content folder not readable: " + options.contentDir + ": " + ec.message());

  // The limit must fit the files this process may open: past that, accepting fails and the
  // server stops answering anyone. The soft limit is raised as far as allowed, else the
  // connection limit lowered.
  impl->maxConnections = std::max(1u, options.maxConnections);
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const rlim_t need = impl->maxConnections + kSpareFiles;
    if (files.rlim_cur < need) {
      rlimit raised = files;
      raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? need : std::min(need, files.rlim_max);
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
      if (files.rlim_cur < need)
        impl->maxConnections =
            static_cast<unsigned>(files.rlim_cur > 2 * kSpareFiles ? files.rlim_cur - kSpareFiles : kSpareFiles);
    }
  }

  // Our own socket, so that the bind error is reported as it is and port 0 can be read back.
  // Non-blocking: the pool's threads all wait on it, and only one of them gets each client.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(options.port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    std::string message = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + std::strerror(errno);
    ::close(fd);
    return fail(message);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl->port = ntohs(addr.sin_port);

  // A pool of threads over epoll: an idle connection costs a descriptor, not a thread, and a
  // delayed or hanging answer is a suspended connection, so it blocks only itself.
  const unsigned threads = std::max(1u, options.threads);
  const unsigned limit = impl->maxConnections;
  const unsigned timeout = options.idleTimeoutSeconds;
  impl->daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
                                  nullptr, &Impl::OnRequest, impl.get(),                          //
                                  MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd),          //
                                  MHD_OPTION_THREAD_POOL_SIZE, threads,                           //
                                  MHD_OPTION_CONNECTION_LIMIT, limit,                             //
                                  MHD_OPTION_CONNECTION_TIMEOUT, timeout,                         //
                                  MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, impl.get(),    //
                                  MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, impl.get(),  //
                                  MHD_OPTION_UNESCAPE_CALLBACK, &Impl::KeepEscapes, impl.get(),   //
                                  MHD_OPTION_END);
  if (!impl->daemon) {
    if (::fcntl(fd, F_GETFD) != -1) ::close(fd);
    return fail("cannot start the HTTP daemon");
  }
  Impl* raw = impl.get();
  impl->timer = std::thread([raw] { raw->RunTimer(); });
  impl->deadlines->Start();
  return std::unique_ptr<DevServer>(new DevServer(std::move(impl)));
}

int DevServer::Port() const { return impl_->port; }

std::string DevServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void DevServer::AddFault(Fault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.push_back(std::move(fault));
}

bool DevServer::QueueEngagement(const std::string& json, std::string* error) {
  return impl_->QueueEngagement(json, error, nullptr);
}

void DevServer::ClearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

unsigned DevServer::ConnectionCount() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
  return info ? info->num_connections : 0;
}

unsigned DevServer::MaxConnections() const { return impl_->maxConnections; }

uint64_t DevServer::HeaderTimeouts() const { return impl_->headerTimeouts.load(); }

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool DevServer::IsLoopbackHost(std::string_view host) {
  const std::string h = Lower(Trim(host));
  std::string_view name = h, port;
  if (name.starts_with('[')) {
    const size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    port = name.substr(close + 1);
    name = name.substr(1, close - 1);
    in6_addr a6{};
    if (!port.empty() && (port.front() != ':' || !AllDigits(port.substr(1)) || port.size() > 6)) return false;
    return ::inet_pton(AF_INET6, std::string(name).c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
  }
  if (const size_t colon = name.rfind(':'); colon != std::string_view::npos) {
    port = name.substr(colon + 1);
    name = name.substr(0, colon);
    if (!AllDigits(port) || port.size() > 5) return false;
  }
  if (name == "localhost" || name == "localhost.") return true;
  in_addr a4{};
  return ::inet_pton(AF_INET, std::string(name).c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

bool DevServer::IsLoopbackOrigin(std::string_view origin) {
  const std::string o = Lower(Trim(origin));
  std::string_view rest = o;
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  else if (rest.starts_with("https://")) rest.remove_prefix(8);
  else return false;  // "null" (a sandboxed page, a file) among others
  // An origin is a scheme and an authority, nothing after it, and no user.
  if (rest.find_first_of("/?#@") != std::string_view::npos) return false;
  return IsLoopbackHost(rest);
}

std::optional<DevServer::Refusal> DevServer::CheckControlRequest(std::string_view method, const char* host,
                                                                 const char* origin, const char* contentType) {
  if (!host || !IsLoopbackHost(host))
    return Refusal{403, "Host " + (host ? "\"" + std::string(host).substr(0, 200) + "\"" : std::string("missing")) +
                            " is not this machine's loopback"};
  if (origin && !IsLoopbackOrigin(origin))
    return Refusal{403,
                   "Origin \"" + std::string(origin).substr(0, 200) + "\" is not a page of this machine's loopback"};
  if (method == "POST") {
    const std::string_view type = contentType ? std::string_view(contentType) : std::string_view();
    if (Lower(Trim(type.substr(0, type.find(';')))) != "application/json")
      return Refusal{415, "Content-Type " +
                              (contentType ? "\"" + std::string(type).substr(0, 200) + "\"" : std::string("missing")) +
                              ": only application/json is taken"};
  }
  return std::nullopt;
}

std::optional<Fault> DevServer::FaultFromJson(std::string_view body, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<Fault> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  constexpr std::string_view kExpected = "expected {\"fault\":\"kind:prefix[:value][:xN]\"}";
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  std::string why;
  switch (platform::ParseJson(parser, body, platform::JsonTop::Object, root, &why)) {
    case platform::JsonFault::None:
      break;
    case platform::JsonFault::NotJson:
      return fail("not JSON: " + why + "; " + std::string(kExpected));
    case platform::JsonFault::WrongTop:
      return fail(std::string(kExpected));
  }
  const simdjson::dom::object object = root.get_object().value_unsafe();  // an object: checked above
  std::optional<std::string_view> faultText;
  for (auto [key, value] : object) {
    std::string_view v;
    if (key != "fault")
      return fail("unknown member \"" + Printable(std::string(key).substr(0, 100)) + "\"; expected only \"fault\"");
    if (faultText || value.get_string().get(v) != simdjson::SUCCESS) return fail("\"fault\" must be one text");
    faultText = v;
  }
  if (!faultText) return fail(std::string(kExpected));
  return ParseFault(*faultText, error);
}

uint64_t DevServer::RequestCount(std::string_view pathPrefix) const {
  std::lock_guard lock(impl_->mutex);
  uint64_t total = 0;
  for (auto it = impl_->counts.lower_bound(pathPrefix); it != impl_->counts.end() && it->first.starts_with(pathPrefix);
       ++it)
    total += it->second;
  return total;
}

std::optional<Fault> DevServer::ParseFault(std::string_view faultText, std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<Fault> {
    if (error) *error = "bad fault \"" + std::string(faultText) + "\": " + message;
    return std::nullopt;
  };
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t colon = faultText.find(':', start);
    parts.push_back(faultText.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2) return fail("expected kind:prefix[:value][:xN]");

  static constexpr std::pair<std::string_view, Fault::Kind> kKinds[] = {
      {"delay", Fault::Kind::Delay}, {"status", Fault::Kind::Status}, {"truncate", Fault::Kind::Truncate},
      {"alter", Fault::Kind::Alter}, {"hang", Fault::Kind::Hang},     {"slow", Fault::Kind::Slow}};
  std::string_view kind = parts[0];
  auto known = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.first == kind; });
  if (known == std::end(kKinds)) return fail("unknown kind (delay, status, truncate, alter, hang, slow)");
  Fault fault{known->second, {}};
  bool takesValue = fault.kind != Fault::Kind::Hang;

  // A path prefix never starts with 'x', so a last part "xN" is always the count.
  if (parts.size() > 2 && parts.back().starts_with('x')) {
    if (!ParseCount(parts.back().substr(1), &fault.remaining) || fault.remaining < 1)
      return fail("count must be x followed by a number of at least 1");
    parts.pop_back();
  }
  size_t expected = takesValue ? 3 : 2;
  if (parts.size() < expected) return fail(std::string(kind) + " needs a value");
  if (parts.size() > expected) return fail(takesValue ? "too many parts" : "hang takes no value");

  fault.pathPrefix = std::string(parts[1]);
  if (!fault.pathPrefix.empty() && fault.pathPrefix.front() != '/')
    return fail("path prefix must be empty or start with /");
  if (takesValue) {
    if (!ParseCount(parts[2], &fault.value)) return fail("value must be a whole number of at least 0");
    if (fault.kind == Fault::Kind::Status && (fault.value < 100 || fault.value > 599))
      return fail("status must be between 100 and 599");
    if (fault.kind == Fault::Kind::Slow && fault.value < 1) return fail("slow needs at least 1 byte a second");
  }
  return fault;
}

std::string DevServer::FaultText(const Fault& fault) {
  switch (fault.kind) {
    case Fault::Kind::Delay:
      return "delay:" + fault.pathPrefix + ":" + std::to_string(fault.value);
    case Fault::Kind::Status:
      return "status:" + fault.pathPrefix + ":" + std::to_string(fault.value);
    case Fault::Kind::Truncate:
      return "truncate:" + fault.pathPrefix + ":" + std::to_string(fault.value);
    case Fault::Kind::Alter:
      return "alter:" + fault.pathPrefix + ":" + std::to_string(fault.value);
    case Fault::Kind::Hang:
      return "hang:" + fault.pathPrefix;
    case Fault::Kind::Slow:
      return "slow:" + fault.pathPrefix + ":" + std::to_string(fault.value);
  }
  return "?";
}

}  // namespace pellumo::tools
