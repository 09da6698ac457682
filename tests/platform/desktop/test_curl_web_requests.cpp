// Web requests through real libcurl: file addresses in temp folders, HTTP from the dev server on
// loopback (with its faults), and a one-connection answerer for answers the dev server never
// gives (redirects, bodies of unknown length, echoing a POST).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "platform/AtomicFile.h"
#include "platform/desktop/CurlWebRequests.h"
#include "support/TempDir.h"

namespace {

using pellumo::tools::DevServer;
using pellumo::tools::Fault;
using platform::IWebRequest;
using platform::RequestOptions;
using platform::RequestOutcome;
using platform::desktop::CurlWebOptions;
using platform::desktop::CurlWebRequests;
namespace fs = std::filesystem;

// The same n and seed give the same bytes, so a test can compare a download with what it wrote.
// The unsigned arithmetic wraps at 32 bits by definition, and the top byte is taken because the
// low bits of such a generator repeat after very short cycles.
std::string Noise(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// Creates missing parent folders and replaces old content. The stream is a temporary, so it is
// flushed and closed before the function returns and the next reader sees the whole file.
void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A file that is missing reads as an empty string, so comparing the result with known content also
// fails when the file has gone.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until the request ends. The bound only keeps a broken build from hanging the suite.
bool RunUntilDone(CurlWebRequests& web, const IWebRequest& r, std::vector<float>* progress = nullptr) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Poll drives the whole service, so other requests started on the same web move on in this loop
  // too. Progress is sampled after each Poll, which makes the last sample the state in which the
  // request ended. A request already done on entry adds no sample.
  while (!r.IsDone()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    web.WaitForActivity(20);
    web.Poll();
    if (progress) progress->push_back(r.Progress());
  }
  return true;
}

// Returns a bound TCP socket that is not listening yet; the caller decides whether to listen and
// has to close it. The port in the zeroed address is 0, so the system picks a free one, and
// getsockname reads back which.
int LoopbackSocket(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// A port that is bound but not listening, so connecting to it is refused at once.
struct ClosedPort {
  // The order of these two fields matters: the initialiser of fd writes port. Declared the other
  // way round, port would be set back to 0 afterwards. Keeping fd open holds the port, so no other
  // listener can take it during the test.
  int port = 0;
  int fd = LoopbackSocket(&port);
  ~ClosedPort() { close(fd); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// Accepts one connection on loopback, keeps the request, sends `response` as it is and closes.
class CannedServer {
 public:
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns: the connection waits in the backlog until Serve accepts it. The fields Serve reads
  // are all set by then.
  explicit CannedServer(std::string response) : response_(std::move(response)) {
    fd_ = LoopbackSocket(&port_);
    listen(fd_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread uses fd_, so it is joined before the close; destroying a thread that is still
  // joinable would also end the process. If nobody connected, the join lasts until the 20-second
  // poll in Serve runs out.
  ~CannedServer() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The request as received; waits for the connection to be done with.
  const std::string& Request() {
    // Joining is also what makes request_ readable here without a lock, as Serve has finished
    // writing it. Call this only after the client's request has been driven to its end, because
    // the client moves only when it is polled.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void Serve() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return;  // nobody came: the test fails on its own
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    // The full size of the request, unknown until the blank line after the headers has arrived.
    // With headers ending at offset 200 and a Content-Length of 3025, it becomes 200 + 4 + 3025 =
    // 3229, and reading goes on until that many bytes are in.
    std::size_t want = std::string::npos;
    while (request_.size() < want) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, static_cast<std::size_t>(n));
      std::size_t end = request_.find("\r\n\r\n");
      if (end != std::string::npos && want == std::string::npos) {
        std::size_t length = 0;
        std::size_t at = request_.find("Content-Length: ");
        // A match beyond the headers belongs to the body and is ignored. The 16 skips
        // "Content-Length: " itself, and stoul stops at the line break. Without the header the
        // length stays 0, as for a plain GET.
        if (at != std::string::npos && at < end) length = std::stoul(request_.substr(at + 16));
        want = end + 4 + length;
      }
    }
    // One send may take only part of the response, so the rest is offered again. MSG_NOSIGNAL
    // turns a client that has hung up, as one may at its size limit, into an error return instead
    // of a SIGPIPE that would kill the test process.
    for (std::size_t sent = 0; sent < response_.size();) {
      ssize_t n = send(c, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Closing only the sending side marks the end of a body that has no stated length. The input
    // is then drained until the client closes: a full close with unread input can reset the
    // connection and lose the response before the client has read it.
    shutdown(c, SHUT_WR);
    while (recv(c, buf, sizeof buf, 0) > 0) {
    }
    close(c);
  }

  std::string response_;
  int fd_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// The dev server serves content_, while downloads go to out_, so Temps sees only what downloads
// leave behind. Members are destroyed in reverse order, so the server goes before the folder it
// serves.
class CurlWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(content_.Path() / "bundles" / "5.zip", bundle_);
    WriteFile(content_.Path() / "catalog.json", "{\"packs\":[1,2,3]}");
    std::string error;
    server_ = DevServer::Start({content_.Path().string(), 0, {}}, &error);
    // A fatal failure in SetUp keeps the test body from running, so Url can use server_ without a
    // null check.
    ASSERT_NE(server_, nullptr) << error;
  }
  std::string Url(const std::string& path) const { return server_->BaseUrl() + path; }
  std::string Target() const { return out_.File("5.zip"); }
  // Temporary body files beside the target.
  size_t Temps() const {
    // Looks only at the folder itself, not below it, since a temporary file lies beside its
    // target. Each name that matches adds 1.
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(out_.Path()))
      n += platform::IsAtomicTempName(e.path().filename().string());
    return n;
  }

  testsupport::TempDir content_;
  testsupport::TempDir out_;
  const std::string bundle_ = Noise(3 << 20, 7);
  std::unique_ptr<DevServer> server_;
};

TEST_F(CurlWebTest, GetsFileAddressByteExact) {
  std::string data = Noise(200000, 3);
  WriteFile(out_.Path() / "local.bin", data);
  std::string url = "file://" + out_.File("local.bin");
  CurlWebRequests web;
  for (bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "to file" : "in memory");
    RequestOptions options;
    if (toFile) options.saveToPath = Target();
    auto r = web.Get(url, options);
    ASSERT_TRUE(RunUntilDone(web, *r));
    EXPECT_EQ(r->Outcome(), RequestOutcome::Succeeded) << r->Error();
    // A file address has no HTTP status, so 0 stands even after success.
    EXPECT_EQ(r->StatusCode(), 0);
    EXPECT_EQ(r->Progress(), 1.0f);
    EXPECT_EQ(r->BytesDownloaded(), data.size());
    EXPECT_EQ(r->Url(), url);
    // With saveToPath the bytes go to the file and the body in memory stays empty; BytesDownloaded
    // counts them either way.
    EXPECT_EQ(r->BodyText(), toFile ? "" : data);
    if (toFile) {
      EXPECT_EQ(ReadFile(Target()), data);
    }
    EXPECT_EQ(Temps(), 0u);
  }
  auto missing = web.Get("file://" + out_.File("missing.bin"), {});
  ASSERT_TRUE(RunUntilDone(web, *missing));
  // With no status to carry a "not found", a missing local file is a transport error, unlike the
  // 404 of an HTTP request, which counts as Succeeded.
  EXPECT_EQ(missing->Outcome(), RequestOutcome::TransportError);
  EXPECT_FALSE(missing->Error().empty());
}

TEST_F(CurlWebTest, GetsOverHttpByteExactWithProgress) {
  CurlWebRequests web;
  for (bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "to file" : "in memory");
    // Old content is put there for both passes: the in-memory pass must leave it alone and the
    // file pass must replace it completely.
    WriteFile(Target(), "old bundle");
    RequestOptions options;
    if (toFile) options.saveToPath = Target();
    auto r = web.Get(Url("/bundles/5.zip"), options);
    EXPECT_EQ(r->Progress(), 0.0f);
    std::vector<float> seen;
    ASSERT_TRUE(RunUntilDone(web, *r, &seen));
    EXPECT_EQ(r->Outcome(), RequestOutcome::Succeeded) << r->Error();
    EXPECT_EQ(r->StatusCode(), 200);
    EXPECT_EQ(r->BytesDownloaded(), bundle_.size());
    EXPECT_TRUE(r->Error().empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A handle changes only inside Poll, so the request was still unfinished when RunUntilDone
    // began and seen holds at least one sample for front and back.
    EXPECT_GE(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(r->BodyText(), toFile ? "" : bundle_);
    EXPECT_EQ(ReadFile(Target()), toFile ? bundle_ : "old bundle");
    EXPECT_EQ(Temps(), 0u);
  }
}

// Succeeded means that the server answered, whatever the status; the caller has to check
// StatusCode. The target file is replaced only for the 200 here, while the 503 and the 404 leave
// the old bundle.
TEST_F(CurlWebTest, ErrorStatusIsSucceededAndNeverReplacesTheTarget) {
  server_->AddFault({Fault::Kind::Status, "/bundles/5", 503});
  struct Case {
    const char* path;
    int status;
  } cases[] = {{"/bundles/5.zip", 503}, {"/bundles/6.zip", 404}, {"/catalog.json", 200}};
  CurlWebRequests web;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile(Target(), "old bundle");
    auto inMemory = web.Get(Url(c.path), {});
    RequestOptions options;
    options.saveToPath = Target();
    auto toFile = web.Get(Url(c.path), options);
    // Both requests run on one service, so waiting for the first may finish the second as well;
    // the second call then returns true at once.
    ASSERT_TRUE(RunUntilDone(web, *inMemory) && RunUntilDone(web, *toFile));
    for (const auto& r : {inMemory, toFile}) {
      EXPECT_EQ(r->Outcome(), RequestOutcome::Succeeded) << r->Error();
      EXPECT_EQ(r->StatusCode(), c.status);
      EXPECT_TRUE(r->Error().empty());
    }
    EXPECT_FALSE(inMemory->Body().empty());  // the server's text, for the caller to log
    EXPECT_EQ(ReadFile(Target()), c.status == 200 ? "{\"packs\":[1,2,3]}" : "old bundle");
    EXPECT_EQ(Temps(), 0u);
  }
}

TEST_F(CurlWebTest, FailedTransferLeavesTheTargetAsItWas) {
  ClosedPort closed;
  // No Content-Length is sent, so the limit of 1000 can't be checked from the headers and must
  // trip while the 5000 bytes arrive. The bundle row covers the other way, with 3145728 bytes
  // stated up front.
  CannedServer endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'));
  server_->AddFault({Fault::Kind::Truncate, "/bundles/5.zip", 100000, 1});
  server_->AddFault({Fault::Kind::Hang, "/hang/", 0});
  server_->AddFault({Fault::Kind::Delay, "/slow/", 5000});
  WriteFile(content_.Path() / "hang" / "b.zip", bundle_);
  WriteFile(content_.Path() / "slow" / "b.zip", bundle_);
  CurlWebOptions small;
  small.maxBodyBytes = 1000;
  CurlWebOptions stallFast;
  // A stalled body ends through this low-speed limit and is expected as TransportError; TimedOut
  // is expected only where the request's own timeoutSeconds runs out, as in the last row with 0.3.
  stallFast.lowSpeedSeconds = 1;
  struct Case {
    const char* label;
    std::string url;
    CurlWebOptions web;
    double timeout;
    RequestOutcome outcome;
    const char* errorMentions;
  } cases[] = {
      {"nobody listening", closed.Url("/bundles/5.zip"), {}, 0, RequestOutcome::TransportError, ""},
      {"body cut short", Url("/bundles/5.zip"), {}, 0, RequestOutcome::TransportError, ""},
      {"stated length above the limit", Url("/bundles/5.zip"), small, 0, RequestOutcome::TransportError, "larger"},
      {"unstated length above the limit", endless.Url("/x"), small, 0, RequestOutcome::TransportError, "larger"},
      {"body stalls", Url("/hang/b.zip"), stallFast, 0, RequestOutcome::TransportError, ""},
      {"no answer in time", Url("/slow/b.zip"), {}, 0.3, RequestOutcome::TimedOut, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(Target(), "old bundle");
    CurlWebRequests web(c.web);
    RequestOptions options;
    options.saveToPath = Target();
    options.timeoutSeconds = c.timeout;
    auto r = web.Get(c.url, options);
    ASSERT_TRUE(RunUntilDone(web, *r));
    EXPECT_EQ(r->Outcome(), c.outcome) << r->Error();
    EXPECT_FALSE(r->Error().empty());
    EXPECT_NE(r->Error().find(c.errorMentions), std::string::npos) << r->Error();
    // Progress stays below 1 on every failure, even when the body's length was never stated.
    EXPECT_LT(r->Progress(), 1.0f);
    EXPECT_EQ(ReadFile(Target()), "old bundle");
    EXPECT_EQ(Temps(), 0u);
  }
}

TEST_F(CurlWebTest, AbortEndsAtTheNextPoll) {
  server_->AddFault({Fault::Kind::Hang, "/bundles/", 0});
  CurlWebRequests web;
  RequestOptions options;
  options.saveToPath = Target();
  WriteFile(Target(), "old bundle");
  auto early = web.Get(Url("/bundles/5.zip"), {});
  // Aborted before the first Poll, so the request ends without the loop below having to wait for
  // it. It has no saveToPath, which leaves the one file that Temps counts to the late request.
  early->Abort();
  auto late = web.Get(Url("/bundles/5.zip"), options);
  // A status means that the headers are in while the body is still held back, so the abort hits a
  // transfer under way. The IsDone check ends the loop if the request fails before any status
  // comes.
  while (late->StatusCode() == 0 && !late->IsDone()) {
    web.WaitForActivity(20);
    web.Poll();
  }
  EXPECT_EQ(early->Outcome(), RequestOutcome::Aborted);
  ASSERT_EQ(late->StatusCode(), 200);
  EXPECT_EQ(Temps(), 1u);
  late->Abort();
  EXPECT_FALSE(late->IsDone());  // handles change only inside Poll
  web.Poll();
  EXPECT_EQ(late->Outcome(), RequestOutcome::Aborted);
  EXPECT_FALSE(late->Error().empty());
  EXPECT_EQ(ReadFile(Target()), "old bundle");
  EXPECT_EQ(Temps(), 0u);
  late->Abort();  // after the end: nothing changes
  web.Poll();
  EXPECT_EQ(late->Outcome(), RequestOutcome::Aborted);
  EXPECT_EQ(web.RunningCount(), 0u);
}

TEST_F(CurlWebTest, DroppedHandlesAndServiceAreSafe) {
  server_->AddFault({Fault::Kind::Hang, "/hang/", 0});
  WriteFile(content_.Path() / "hang" / "b.zip", bundle_);
  // Declared outside the block so that the handle outlives the service that made it.
  std::shared_ptr<IWebRequest> survivor;
  {
    CurlWebRequests web;
    RequestOptions options;
    options.saveToPath = Target();
    auto dropped = web.Get(Url("/hang/b.zip"), options);
    auto other = web.Get(Url("/catalog.json"), {});
    survivor = web.Get(Url("/hang/b.zip"), {});
    while (dropped->StatusCode() == 0) {
      web.WaitForActivity(20);
      web.Poll();
    }
    ASSERT_EQ(Temps(), 1u);
    // This drops the last handle: the transfer is cancelled and its temporary file deleted at
    // once, without another Poll.
    dropped.reset();
    EXPECT_EQ(Temps(), 0u);
    ASSERT_TRUE(RunUntilDone(web, *other));
    EXPECT_EQ(other->BodyText(), "{\"packs\":[1,2,3]}");
    // Only survivor is left: the dropped request is gone and the catalogue request has finished.
    EXPECT_EQ(web.RunningCount(), 1u);
    // Dropping a handle that never started is as safe.
    web.Get(Url("/catalog.json"), {});
    web.Poll();
    EXPECT_EQ(web.RunningCount(), 1u);
  }
  // The service went first: what was still running ended, and the handle stays readable.
  EXPECT_EQ(survivor->Outcome(), RequestOutcome::Aborted);
  survivor->Abort();
}

TEST_F(CurlWebTest, OnlyHttpHttpsAndFileAreFetched) {
  // Listens but never accepts: a connection attempt shows as a pending connection.
  struct Listener {
    int port = 0;
    int fd = LoopbackSocket(&port);
    // The system completes connections into the backlog without an accept, so even a brief attempt
    // leaves something for WasReached to see. Its poll has a timeout of 0 and returns at once.
    Listener() { listen(fd, 8); }
    ~Listener() { close(fd); }
    bool WasReached() const {
      pollfd p{fd, POLLIN, 0};
      return poll(&p, 1, 0) == 1;
    }
  } listener;
  std::string hostPort = "127.0.0.1:" + std::to_string(listener.port);
  // The file really exists, so a redirect that was followed to it would succeed and show its text.
  // With a missing file the request would fail anyway and prove nothing.
  WriteFile(out_.Path() / "secret.txt", "local secret");
  CannedServer toFile("HTTP/1.1 302 Found\r\nLocation: file://" + out_.File("secret.txt") +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // Redirects as such are followed, and only the scheme of the new address decides: this one leads
  // to the dev server and must deliver the catalogue.
  CannedServer toHttp("HTTP/1.1 302 Found\r\nLocation: " + Url("/catalog.json") +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  struct Case {
    std::string url;
    RequestOutcome outcome;
  } cases[] = {
      {"ftp://" + hostPort + "/x", RequestOutcome::TransportError},
      {"gopher://" + hostPort + "/x", RequestOutcome::TransportError},
      {"dict://" + hostPort + "/d:x", RequestOutcome::TransportError},
      {"telnet://" + hostPort, RequestOutcome::TransportError},
      {toFile.Url("/redirect"), RequestOutcome::TransportError},
      {toHttp.Url("/redirect"), RequestOutcome::Succeeded},
  };
  CurlWebRequests web;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = web.Get(c.url, {});
    ASSERT_TRUE(RunUntilDone(web, *r));
    EXPECT_EQ(r->Outcome(), c.outcome) << r->Error();
    EXPECT_EQ(r->BodyText().find("secret"), std::string::npos);
    if (c.outcome == RequestOutcome::Succeeded) {
      EXPECT_EQ(r->BodyText(), "{\"packs\":[1,2,3]}");
    }
    EXPECT_FALSE(listener.WasReached());  // refused before any connection
  }
}

TEST_F(CurlWebTest, PostSendsBodyAndHeaders) {
  CannedServer api("HTTP/1.1 201 Created\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}");
  // 3025 bytes in all: 23 before the run of v, 3000 of them, and 2 after. They may reach the
  // server in several pieces, which is why Serve reads up to the stated length.
  std::string body = "{\"user\":\"ab\",\"values\":\"" + std::string(3000, 'v') + "\"}";
  RequestOptions options;
  options.headers = {{"Content-Type", "application/json"}, {"x-api-key", "k-123"}};
  CurlWebRequests web;
  auto r = web.Post(api.Url("/api/player"), body, options);
  ASSERT_TRUE(RunUntilDone(web, *r));
  EXPECT_EQ(r->Outcome(), RequestOutcome::Succeeded) << r->Error();
  EXPECT_EQ(r->StatusCode(), 201);
  EXPECT_EQ(r->BodyText(), "{\"ok\":true}");
  const std::string& sent = api.Request();
  // rfind with position 0 can match only at the start, so this tests that the request begins with
  // that line.
  EXPECT_EQ(sent.rfind("POST /api/player HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(sent.find("\r\nx-api-key: k-123\r\n"), std::string::npos);
  EXPECT_NE(sent.find("\r\nUser-Agent: Pellumo\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("Expect:"), std::string::npos);  // no wait for a "100 Continue"
  // The 4 skips the blank line that ends the headers. All that follows must equal the body, so
  // missing or extra bytes both fail.
  EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), body);

  // A line break in a header would smuggle in another; such a request is never sent.
  RequestOptions smuggling;
  smuggling.headers = {{"x-api-key", "k\r\nX-Admin: 1"}};
  // Sent to the dev server because api answers a single connection and has used it. The dev
  // server's request count then shows that nothing arrived.
  auto refused = web.Post(Url("/catalog.json"), "{}", smuggling);
  ASSERT_TRUE(RunUntilDone(web, *refused));
  EXPECT_EQ(refused->Outcome(), RequestOutcome::TransportError);
  EXPECT_EQ(server_->RequestCount("/catalog.json"), 0u);
}

}  // namespace
