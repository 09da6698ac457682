// The dev content server, started on loopback and spoken to over real HTTP with libcurl: files,
// /time, path confinement, each fault as a client sees it, the control endpoint, the request log,
// the options, and the server holding up under half-open connections.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "ServerArgs.h"
#include "platform/devkit/LocalEngagementService.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using pellumo::tools::DevServer;
using pellumo::tools::DevServerOptions;
using pellumo::tools::Fault;
namespace fs = std::filesystem;

// `code` is how the transfer ended for libcurl and `status` is what the server said. They are
// independent: a cut body gives an error code together with status 200. Status stays 0 when no
// response arrived, and a length of -1 means none was announced.
struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  curl_off_t contentLength = -1;
  std::string contentType;
};

struct Call {
  std::string method = "GET";
  std::string postBody;
  // Zero sets no limit, so such a call waits as long as the server keeps it open.
  long timeoutMs = 0;
  // Fetch sets this from the thread it runs on while the test polls it from another, hence the
  // atomic. It must outlive the call.
  std::atomic<bool>* headersDone = nullptr;  // set once the response headers have all arrived
  std::vector<std::string> headers;          // sent as they are ("Origin: ...", "Host:" to send none)
};

// libcurl may hand over the body in several blocks, and they are not zero-terminated, so each is
// appended by its length. Returning anything but the full length would make libcurl abort the
// transfer.
size_t OnBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// libcurl calls this once for each header line. The empty line closes the header block, so that is
// when the flag is set. The flag may be null, for calls that do not wait for it.
size_t OnHeader(char* data, size_t size, size_t count, void* flag) {
  std::string_view line(data, size * count);
  if (flag && (line == "\r\n" || line == "\n")) static_cast<std::atomic<bool>*>(flag)->store(true);
  return size * count;
}

Reply Fetch(const std::string& url, const Call& call = {}) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // send dot segments as written
  // Several tests run Fetch on more than one thread, and libcurl must not use signals for its
  // timeouts there.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, call.headersDone);
  if (call.timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, call.timeoutMs);
  // Naming HEAD as a custom method would leave libcurl waiting for a body that never comes; this
  // option also tells it to expect none.
  if (call.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (call.method == "POST") {
    // libcurl keeps this pointer and does not copy the text, so `call.postBody` has to stay
    // unchanged until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.postBody.c_str());
    // The explicit size lets an empty body go out as a POST of zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.postBody.size()));
  } else if (call.method != "GET" && call.method != "HEAD") {
    // Only the method's word is replaced. A PUT or OPTIONS goes out otherwise like a GET, and
    // `postBody` is not sent with it.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  }
  curl_slist* headers = nullptr;
  // An entry with a name and nothing after the colon removes a header libcurl would add by itself.
  // "Host:" and "Content-Type:" are used that way below. With no entries the list stays null,
  // which means the default headers.
  for (const std::string& h : call.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  reply.code = curl_easy_perform(curl);
  // The handle refers to the list during the transfer, so it can be freed only now.
  curl_slist_free_all(headers);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reply.contentLength);
  char* type = nullptr;
  // The string belongs to the handle, so it is copied before the cleanup below. It is null when
  // the response had no content type.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.contentType = type;
  curl_easy_cleanup(curl);
  return reply;
}

// A POST as the developer's tools send one: JSON.
Reply Post(const std::string& url, std::string body) {
  Call call;
  call.method = "POST";
  call.postBody = std::move(body);
  // Without this libcurl would label the body as a form, which the control paths refuse with 415.
  call.headers = {"Content-Type: application/json"};
  return Fetch(url, call);
}

// Every byte value, in an order that a shifted or repeated block would not reproduce.
std::string BinaryBytes(size_t n) {
  // The first 256 bytes are 0 to 255 in turn, so any n of at least 256 holds each value. After
  // that come bits 16 to 23 of a linear congruential generator, whose lowest bits would repeat
  // after short runs. The seed is fixed and the unsigned arithmetic wraps, so the same n gives the
  // same bytes on every call.
  std::string out(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<char>(i < 256 ? i : (x >> 16) & 0xff);
  }
  return out;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Binary mode and the stream operator on std::string keep zero bytes and line ends as they are.
  // An existing file is replaced, and the temporary stream has closed it by the time the function
  // returns.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Polls every 5 ms and has no time limit of its own, so the condition must be one that is sure to
// come true. Anything it reads that another thread writes has to be atomic.
void WaitFor(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The 70,000 bytes are the number behind several expectations below: the pieces of the slow body,
// the wrapped offset of the altered byte and the byte counts in the log.
const std::string kBundle = BinaryBytes(70000);
const std::string kSecret = "outside-the-content-folder";

// Each test gets its own server on its own folder, so faults, request counts and the time counter
// start fresh. The server is declared last and therefore destroyed first, while the folder and the
// counter its time source uses still exist.
class DevServerHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  void SetUp() override {
    // The content folder is one level down, which leaves room for secret.txt right beside it: a
    // single ".." that got through would reach the secret.
    content = tmp.Path() / "content";
    WriteFile(content / "bundles" / "icons.bin", kBundle);
    WriteFile(content / "other.txt", "other");
    WriteFile(tmp.Path() / "secret.txt", kSecret);
    DevServerOptions options;
    options.contentDir = content.string();
    // Requests are served on the server's threads, so the counter is atomic. Each call gives a
    // time one second later than the last, which shows how often the source was asked.
    options.timeSource = [this] { return 1700000000 + timeCalls++; };
    std::string error;
    server = DevServer::Start(options, &error);
    // A fatal failure in SetUp makes gtest skip the test's body, so the tests may use `server`
    // without checking it.
    ASSERT_NE(server, nullptr) << error;
  }

  std::string Url(const std::string& path) const { return server->BaseUrl() + path; }

  testsupport::TempDir tmp;
  fs::path content;
  std::atomic<int> timeCalls{0};
  std::unique_ptr<DevServer> server;
};

TEST_F(DevServerHttp, ServesFilesByteExactWithTheirLengthAndType) {
  struct Case {
    std::string path;
    std::string bytes;
    std::string type;
  };
  // The type follows from the extension: `.manifest` is JSON like `.json`, and `.bin` goes out as
  // plain bytes. The path with a space covers percent-decoding, and its 300 bytes hold every byte
  // value, zero included.
  const std::vector<Case> cases = {
      {"bundles/icons.bin", kBundle, "application/octet-stream"},
      {"copy/en.txt", "Hello", "text/plain"},
      {"catalog.json", R"({"packs":[1,2]})", "application/json"},
      {"packs/5.manifest", R"({"files":[]})", "application/json"},
      {"art/Pack 5.png", BinaryBytes(300), "image/png"},
  };
  for (const auto& c : cases) WriteFile(content / c.path, c.bytes);
  for (const auto& c : cases) {
    std::string url = Url("/" + c.path);
    // Replaces the first space only, which is enough for the one path here that has one.
    if (auto space = url.find(' '); space != std::string::npos) url.replace(space, 1, "%20");
    Reply get = Fetch(url);
    ASSERT_EQ(get.code, CURLE_OK) << c.path;
    EXPECT_EQ(get.status, 200) << c.path;
    EXPECT_EQ(get.body, c.bytes) << c.path;
    EXPECT_EQ(get.contentLength, static_cast<curl_off_t>(c.bytes.size())) << c.path;
    EXPECT_EQ(get.contentType, c.type) << c.path;
  }

  Call head;
  head.method = "HEAD";
  Reply headReply = Fetch(Url("/bundles/icons.bin"), head);
  EXPECT_EQ(headReply.status, 200);
  // A HEAD announces the length the GET would have, 70,000, while sending no body.
  EXPECT_EQ(headReply.contentLength, static_cast<curl_off_t>(kBundle.size()));
  EXPECT_TRUE(headReply.body.empty());

  // Read on each request: a rebuilt file is served as it is now.
  WriteFile(content / "catalog.json", R"({"packs":[1,2,3]})");
  EXPECT_EQ(Fetch(Url("/catalog.json")).body, R"({"packs":[1,2,3]})");
}

TEST_F(DevServerHttp, TimeAnswersTheTimeSourceOnEachRequest) {
  Reply first = Fetch(Url("/time"));
  Reply second = Fetch(Url("/time"));
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.contentType, "text/plain");
  // The counter stood at 0 for the first request and at 1 for the second, so each request asks the
  // time source exactly once and no answer is reused.
  EXPECT_EQ(first.body, "1700000000");
  EXPECT_EQ(second.body, "1700000001");
}

TEST_F(DevServerHttp, PathsLeavingTheContentFolderAreNotFound) {
  WriteFile(content / "sub" / "inner.txt", "inner");
  // Three links: a file link that leads outside, a folder link to the parent of the content
  // folder, and a link that stays inside. Only the last may be served, so the server has to judge
  // where a path ends up and not how it is spelled.
  fs::create_symlink(tmp.Path() / "secret.txt", content / "link.txt");
  fs::create_directory_symlink(tmp.Path(), content / "up");
  fs::create_symlink(content / "other.txt", content / "alias.txt");

  // The list mixes paths that lead out with some that would not. `/sub%2Finner.txt` names a file
  // that exists, but an encoded slash is refused; so is an encoded zero byte after a real name.
  // Folders give no listing, and a broken or cut-off percent escape is a 404 like the rest.
  const std::vector<std::string> refused = {
      "/../secret.txt",
      "/sub/../../secret.txt",
      "/sub/../other.txt",  // ".." is refused even when it would stay inside
      "/%2e%2e/secret.txt",
      "/%2E%2E/%2e%2e/secret.txt",
      "/..%2fsecret.txt",
      "/sub%2f..%2f..%2fsecret.txt",
      "/sub%2Finner.txt",
      "/..%5csecret.txt",
      "/other.txt%00.png",
      "/link.txt",
      "/up/secret.txt",
      "//etc/passwd",
      "/%2fetc/passwd",
      "/" + tmp.Path().string() + "/secret.txt",  // an absolute path
      "/./other.txt",
      "/",
      "/sub",
      "/sub/",
      "/missing.txt",
      "/bad%zzescape",
      "/cut%2",
  };
  for (const auto& path : refused) {
    Reply reply = Fetch(Url(path));
    // A refusal has to be a proper HTTP answer; a dropped connection would fail here.
    ASSERT_EQ(reply.code, CURLE_OK) << path;
    EXPECT_EQ(reply.status, 404) << path;
    EXPECT_EQ(reply.body.find(kSecret), std::string::npos) << path;
    // "inner" is both the content of sub/inner.txt and part of its name, so this catches the file
    // being served as well as a listing of its folder.
    EXPECT_EQ(reply.body.find("inner"), std::string::npos) << path;
  }
  // A symlink that stays inside is served; the secret was reachable had the checks been missing.
  EXPECT_EQ(Fetch(Url("/alias.txt")).body, "other");
  EXPECT_EQ(Fetch(Url("/sub/inner.txt")).body, "inner");
}

TEST_F(DevServerHttp, StatusFaultsApplyFirstMatchFirstForTheirCount) {
  // The fields are the kind, the path prefix, the value and the number of uses left, where -1
  // means no limit. The value's meaning depends on the kind; here it is the status to answer with.
  server->AddFault({Fault::Kind::Status, "/other", 503, 2});
  server->AddFault({Fault::Kind::Status, "", 500, -1});
  server->AddFault({Fault::Kind::Status, "/other", 404, -1});  // never reached: the catch-all is first

  std::vector<long> seen;
  // The first two requests use up the 503. It then no longer applies, and the third and fourth
  // fall to the catch-all with 500, which stands before the 404 in the list.
  for (int i = 0; i < 4; ++i) seen.push_back(Fetch(Url("/other.txt")).status);
  EXPECT_EQ(seen, (std::vector<long>{503, 503, 500, 500}));
  // An empty prefix matches any ordinary path, so even /time, which is not a file, answers with
  // the fault.
  Reply faulted = Fetch(Url("/time"));
  EXPECT_EQ(faulted.status, 500);
  EXPECT_EQ(faulted.body, "fault");

  server->ClearFaults();
  Reply clear = Fetch(Url("/other.txt"));
  EXPECT_EQ(clear.status, 200);
  EXPECT_EQ(clear.body, "other");
}

TEST_F(DevServerHttp, TruncatedTransferIsAPartialFileForTheClient) {
  // The value is the number of body bytes sent before the connection is cut.
  server->AddFault({Fault::Kind::Truncate, "/bundles/", 100, -1});
  Reply reply = Fetch(Url("/bundles/icons.bin"));
  // The headers went out as normal with the full length of 70,000. libcurl sees 100 bytes and then
  // the end, and calls that a partial file. A client that looked only at the status would take it
  // for a success.
  EXPECT_EQ(reply.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentLength, static_cast<curl_off_t>(kBundle.size()));
  EXPECT_EQ(reply.body, kBundle.substr(0, 100));
  EXPECT_EQ(Fetch(Url("/other.txt")).body, "other");  // the prefix limits it
}

TEST_F(DevServerHttp, AlteredBodyDiffersInExactlyOneByte) {
  // The offset is 70,000 + 7, one whole body too far, and wraps to byte 7. The last field allows a
  // single use.
  server->AddFault({Fault::Kind::Alter, "/bundles/icons", static_cast<int>(kBundle.size()) + 7, 1});
  Reply altered = Fetch(Url("/bundles/icons.bin"));
  ASSERT_EQ(altered.code, CURLE_OK);
  // Fatal, because the loop below indexes both bodies by the size of the original.
  ASSERT_EQ(altered.body.size(), kBundle.size());
  std::vector<size_t> differing;
  for (size_t i = 0; i < kBundle.size(); ++i)
    if (altered.body[i] != kBundle[i]) differing.push_back(i);
  EXPECT_EQ(differing, (std::vector<size_t>{7}));             // the offset is taken modulo the size
  EXPECT_EQ(Fetch(Url("/bundles/icons.bin")).body, kBundle);  // its one use is spent
}

TEST_F(DevServerHttp, HangingBodyStallsOnlyItsOwnRequest) {
  // A hang sends the headers and then nothing, so its value is not used and is 0 here.
  server->AddFault({Fault::Kind::Hang, "/bundles/", 0, -1});
  std::atomic<bool> headersDone{false};
  Reply hung;
  std::thread impatient([&] {
    Call call;
    call.timeoutMs = 500;
    call.headersDone = &headersDone;
    hung = Fetch(Url("/bundles/icons.bin"), call);
  });
  // Once the headers are in, the request has surely reached its hanging body. Asking for the other
  // file before that could succeed merely because it came first.
  WaitFor([&] { return headersDone.load(); });
  Reply other = Fetch(Url("/other.txt"));  // while the hanging one is still open
  // `hung` is written by the other thread and may be read only after this join. The 500 ms timeout
  // ends the wait.
  impatient.join();

  EXPECT_EQ(other.code, CURLE_OK);
  EXPECT_EQ(other.body, "other");
  EXPECT_EQ(hung.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(hung.status, 200);  // the headers came, the body did not
  EXPECT_TRUE(hung.body.empty());
}

TEST_F(DevServerHttp, SlowBodyArrivesWholeUnderItsFullLengthWhileOthersAreServed) {
  // 70,000 bytes at 200,000 a second: four pieces, the connection suspended in between.
  server->AddFault({Fault::Kind::Slow, "/bundles/", 200000, -1});
  std::atomic<bool> headersDone{false};
  Reply slow;
  std::thread paced([&] {
    Call call;
    call.headersDone = &headersDone;
    slow = Fetch(Url("/bundles/icons.bin"), call);
  });
  // The slow body has begun here and has further pieces to come, so the next request is made while
  // the slow one is still being paced.
  WaitFor([&] { return headersDone.load(); });
  Reply other = Fetch(Url("/other.txt"));
  paced.join();
  EXPECT_EQ(other.body, "other");
  ASSERT_EQ(slow.code, CURLE_OK);
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.contentLength, static_cast<curl_off_t>(kBundle.size()));
  // Comparing the contents and not just the length would show a piece that was sent twice or out
  // of order, as the bytes do not repeat in blocks.
  EXPECT_EQ(slow.body, kBundle);
}

TEST_F(DevServerHttp, StoppingEndsAHangingBody) {
  server->AddFault({Fault::Kind::Hang, "", 0, -1});
  std::atomic<bool> headersDone{false};
  Reply hung;
  std::thread waiting([&] {
    Call call;
    // Far longer than the stop should take, so that a server that merely waited for its clients
    // would show up as a timeout instead.
    call.timeoutMs = 60000;
    call.headersDone = &headersDone;
    hung = Fetch(Url("/bundles/icons.bin"), call);
  });
  WaitFor([&] { return headersDone.load(); });
  // The other thread used `server` through Url() before its headers could arrive, so resetting the
  // pointer after the wait does not race with it. The destructor has to end the suspended response
  // itself, or it would wait for a client with 60 seconds to go.
  server.reset();
  waiting.join();
  // The full length had been announced and the connection closed before the body came, which
  // libcurl reports as a partial file.
  EXPECT_EQ(hung.code, CURLE_PARTIAL_FILE);  // ended by the server, not by the client's timeout
}

TEST_F(DevServerHttp, DelayedAnswerArrivesAfterAShorterClientTimeoutFires) {
  // A delay holds back the whole answer for 1,500 ms, headers included. That is what sets it apart
  // from a hang, where status 200 arrives at once.
  server->AddFault({Fault::Kind::Delay, "/bundles/", 1500, -1});
  std::atomic<int> finished{0};
  // Each thread writes only its own number, taken from the shared atomic counter, and both are
  // read after the joins.
  int impatientOrder = 0, patientOrder = 0;
  Reply impatientReply, patientReply;
  std::thread impatient([&] {
    Call call;
    call.timeoutMs = 300;
    impatientReply = Fetch(Url("/bundles/icons.bin"), call);
    impatientOrder = ++finished;
  });
  std::thread patient([&] {
    patientReply = Fetch(Url("/bundles/icons.bin"));
    patientOrder = ++finished;
  });
  impatient.join();
  // Requests are counted when they are received and not when they are answered: both delayed ones
  // are in the count although one client has given up already.
  EXPECT_EQ(server->RequestCount("/bundles/"), 2u);  // both were received; the answers are held
  patient.join();

  EXPECT_EQ(impatientReply.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(impatientReply.status, 0);  // nothing at all had come back
  EXPECT_EQ(patientReply.code, CURLE_OK);
  EXPECT_EQ(patientReply.body, kBundle);
  EXPECT_EQ(impatientOrder, 1);
  EXPECT_EQ(patientOrder, 2);
}

TEST_F(DevServerHttp, ControlEndpointAddsAndClearsFaults) {
  // The `x1` limits the fault to one use, so the first request gets 418 and the second is normal
  // again.
  Reply added = Post(Url("/__fault"), R"({"fault":"status:/other:418:x1"})");
  EXPECT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(Fetch(Url("/other.txt")).status, 418);
  EXPECT_EQ(Fetch(Url("/other.txt")).status, 200);

  Reply bad = Post(Url("/__fault"), R"({"fault":"sometimes:/other:1"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("unknown kind"), std::string::npos) << bad.body;
  // Each body is close to a valid one: the bare spec without its JSON, a number in place of the
  // string, an extra key, the same key twice, an object without the key. The request after each
  // shows that a refused body leaves no fault behind, not even one for the part that could be
  // read.
  for (const char* notOne : {"status::503", "", "[]", R"({"fault":503})", R"({"fault":"status::503","x":1})",
                             R"({"fault":"status::503","fault":"status::500"})", "{}"}) {
    Reply refused = Post(Url("/__fault"), notOne);
    EXPECT_EQ(refused.status, 400) << notOne;
    EXPECT_EQ(Fetch(Url("/other.txt")).status, 200) << notOne;
  }

  // A fault on every path leaves the control endpoint alone, so it can still be cleared.
  EXPECT_EQ(Post(Url("/__fault"), R"({"fault":"status::503"})").status, 200);
  EXPECT_EQ(Fetch(Url("/other.txt")).status, 503);
  // 405 and not 503: the path takes POST only, and the fault on every path is not applied to it.
  EXPECT_EQ(Fetch(Url("/__fault")).status, 405);
  // Clearing needs no body, but the JSON content type that Post adds is still required.
  EXPECT_EQ(Post(Url("/__fault/clear"), "").status, 200);
  EXPECT_EQ(Fetch(Url("/other.txt")).status, 200);
}

TEST_F(DevServerHttp, RequestCountCountsByPathPrefix) {
  Fetch(Url("/bundles/icons.bin"));
  Fetch(Url("/bundles/missing.bin"));
  Fetch(Url("/other.txt"));
  Fetch(Url("/time"));
  EXPECT_EQ(server->RequestCount("/bundles/"), 2u);
  EXPECT_EQ(server->RequestCount("/bundles/icons"), 1u);
  EXPECT_EQ(server->RequestCount("/other.txt"), 1u);
  EXPECT_EQ(server->RequestCount("/nothing"), 0u);
  // Without an argument every request counts, the one that ended in 404 included: two under
  // /bundles/, one for other.txt and one for /time.
  EXPECT_EQ(server->RequestCount(), 4u);
}

TEST(DevServerLog, OneLinePerRequestWithStatusBytesAndFault) {
  testsupport::TempDir tmp;
  WriteFile(tmp.Path() / "bundles" / "icons.bin", kBundle);
  // The log callback runs on the server's threads, possibly several at once, so the vector needs
  // the lock while the server lives.
  std::mutex mutex;
  std::vector<std::string> lines;
  DevServerOptions options;
  options.contentDir = tmp.Path().string();
  options.requestLog = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  };
  std::string error;
  auto server = DevServer::Start(options, &error);
  ASSERT_NE(server, nullptr) << error;
  // One use only: the first of the two equal requests is cut, the second goes through. Fetch
  // returns before the next one starts, so it is certain which is which.
  server->AddFault({Fault::Kind::Truncate, "/bundles/", 1000, 1});
  const std::string base = server->BaseUrl();
  Fetch(base + "/bundles/icons.bin");  // cut at 1000 bytes by the fault
  Fetch(base + "/bundles/icons.bin");
  Fetch(base + "/no/such%0afile");
  Call head;
  head.method = "HEAD";
  Fetch(base + "/bundles/icons.bin", head);
  // Besides finishing the log, this makes reading `lines` without the lock correct, because no
  // server thread is left to write to it.
  server.reset();  // every request done and logged

  // A line is written when its request is done, on the thread that served it: in any order.
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  // The byte count is what was sent as a body and not the announced length: 1000 for the cut file,
  // 0 for the HEAD. The encoded newline stays `%0a`, so one request cannot spread over two log
  // lines. The duration varies and is matched as any number.
  const std::string expected[] = {
      R"(GET /bundles/icons\.bin 200 1000 bytes \d+ ms fault truncate:/bundles/:1000 \(cut short\))",
      R"(GET /bundles/icons\.bin 200 70000 bytes \d+ ms)",
      // What the client sent is shown as sent, with nothing that could steer a terminal.
      R"(GET /no/such%0afile 404 10 bytes \d+ ms)",
      R"(HEAD /bundles/icons\.bin 200 0 bytes \d+ ms)",
  };
  // regex_match must cover the whole line, so the plain pattern for icons.bin does not also match
  // the line that goes on with the fault. Each pattern is expected exactly once.
  for (const std::string& pattern : expected)
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return std::regex_match(line, std::regex(pattern)); }),
              1)
        << pattern << " in " << ::testing::PrintToString(lines);
}

// The server as a player's machine starts it, able to open 512 files, and 1,000 clients that
// connect, send half a request and go silent: a thread per connection without a limit ran out
// of files and stopped answering anyone. Now the silent ones wait their turn and are closed
// after the idle timeout, and a real request is answered.
TEST(DevServerLoad, AThousandHalfOpenConnectionsLeaveItAnswering) {
  constexpr rlim_t kHalfOpen = 1000;
  rlimit mine{};
  ::getrlimit(RLIMIT_NOFILE, &mine);
  // The test holds its 1,000 sockets itself and needs some 64 files more for the rest. It raises
  // its soft limit as far as the hard limit allows and reads the result back. If that is still too
  // low the test is skipped, since it would fail for want of its own files.
  if (mine.rlim_cur < kHalfOpen + 64) {
    rlimit raised = mine;
    raised.rlim_cur = std::min<rlim_t>(kHalfOpen + 64, mine.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &raised);
    ::getrlimit(RLIMIT_NOFILE, &mine);
  }
  if (mine.rlim_cur < kHalfOpen + 64) GTEST_SKIP() << "the test may open only " << mine.rlim_cur << " files";

  testsupport::TempDir tmp;
  WriteFile(tmp.Path() / "www" / "other.txt", "other");
  // The 512 caps the files of the child process only. Port 0 lets the system choose a free port,
  // which the test has to read from the output.
  testsupport::ChildProcess server(
      {PELLUMO_SERVER_BINARY, "--content=" + tmp.File("www"), "--port=0", "--idle-timeout=1"}, 512);
  ASSERT_TRUE(server.Started());
  std::vector<std::string> said;
  // Waits for the line that gives the address, which also means the server is listening. The lines
  // read on the way are kept in `said`, for the check of the first one and for the failure
  // message.
  auto serving = server.ReadUntil(" at http://127.0.0.1:", &said);
  ASSERT_TRUE(serving) << ::testing::PrintToString(said);
  // It fits its connections to the files it may open.
  EXPECT_NE(said.front().find("at most 448 connections"), std::string::npos) << said.front();
  const std::string base = serving->substr(serving->find("http://"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port follows the last colon of the URL; std::stoi stops at the first character that is not
  // a digit.
  addr.sin_port = htons(static_cast<uint16_t>(std::stoi(base.substr(base.rfind(':') + 1))));

  std::vector<int> silent;
  for (rlim_t i = 0; i < kHalfOpen; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Stored before connecting, so the list holds every socket that was opened.
    silent.push_back(fd);
    // The kernel completes the handshake for a listening socket by itself, so connecting can
    // succeed for clients the server has not accepted yet. That is how more than its 448 can be
    // queued.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i << ": " << std::strerror(errno);
    // The blank line that would end the header is missing, so the server cannot start on the
    // request. The send below leaves out the array's closing zero byte.
    static constexpr char kHalf[] = "GET /other.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n";  // never ended
    // The server may have closed some sockets already. Without MSG_NOSIGNAL, writing to a closed
    // one would raise SIGPIPE and end the whole test program.
    ASSERT_GT(::send(fd, kHalf, sizeof kHalf - 1, MSG_NOSIGNAL), 0);
  }
  Call patient;
  // With 448 places and a 1 second idle timeout, the 1,000 silent clients are worked off as 448,
  // 448 and 104. The real request, which came last, gets its turn after about two rounds.
  patient.timeoutMs = 60000;  // only a bound on a starved server
  Reply reply = Fetch(base + "/other.txt", patient);
  EXPECT_EQ(reply.code, CURLE_OK) << curl_easy_strerror(reply.code);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "other");

  // The silent connections ahead of it were closed by the server: all but the last batch.
  size_t closed = 0;
  for (int fd : silent) {
    char byte;
    // A non-blocking read tells the states apart: 0 is a connection closed by the server, EAGAIN
    // one that is still open and silent, and any other error, such as a reset, counts as closed
    // too.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ++closed;
    ::close(fd);
  }
  // At most 448 can still be open, which leaves at least 1,000 - 448 = 552 closed.
  EXPECT_GE(closed, kHalfOpen - 448);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(DevServerStart, RefusesAMissingFolderAndATakenPort) {
  testsupport::TempDir tmp;
  WriteFile(tmp.Path() / "file.txt", "x");
  std::string error;
  // A plain file, a path that does not exist and an empty string: each has to be refused with a
  // message about the content folder.
  for (const auto& dir : {tmp.File("file.txt"), tmp.File("missing"), std::string()}) {
    error.clear();
    EXPECT_EQ(DevServer::Start({dir, 0, {}}, &error), nullptr) << dir;
    EXPECT_NE(error.find("content folder"), std::string::npos) << error;
  }
  // Port 0 takes any free port, and Port() then tells which one it was. The second server asks for
  // that number while the first still holds it, so the clash does not depend on a fixed port being
  // in use.
  auto first = DevServer::Start({tmp.Path().string(), 0, {}}, &error);
  ASSERT_NE(first, nullptr) << error;
  error.clear();
  EXPECT_EQ(DevServer::Start({tmp.Path().string(), first->Port(), {}}, &error), nullptr);
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first->Port())), std::string::npos) << error;
}

TEST(DevServerParse, FaultSpecs) {
  struct Good {
    std::string faultText;
    Fault::Kind kind;
    std::string prefix;
    int value, remaining;
  };
  // The form is kind, prefix and value between colons, with an optional `xN` for the number of
  // uses. Without it `remaining` is -1, no limit. A hang has no value, so in `hang:/bundles/:x2`
  // the count follows the prefix directly. An empty prefix stands for every path.
  const std::vector<Good> good = {
      {"delay:/bundles/:2000", Fault::Kind::Delay, "/bundles/", 2000, -1},
      {"status:/vexo/:503", Fault::Kind::Status, "/vexo/", 503, -1},
      {"truncate:/bundles/5:100", Fault::Kind::Truncate, "/bundles/5", 100, -1},
      {"alter:/bundles/icons:0", Fault::Kind::Alter, "/bundles/icons", 0, -1},
      {"hang:/bundles/", Fault::Kind::Hang, "/bundles/", 0, -1},
      {"hang:/bundles/:x2", Fault::Kind::Hang, "/bundles/", 0, 2},
      {"slow:/vexo/:2000", Fault::Kind::Slow, "/vexo/", 2000, -1},
      {"status::500:x3", Fault::Kind::Status, "", 500, 3},
      {"delay::0", Fault::Kind::Delay, "", 0, -1},
  };
  for (const auto& g : good) {
    std::string error;
    auto fault = DevServer::ParseFault(g.faultText, &error);
    ASSERT_TRUE(fault.has_value()) << g.faultText << ": " << error;
    EXPECT_EQ(fault->kind, g.kind) << g.faultText;
    EXPECT_EQ(fault->pathPrefix, g.prefix) << g.faultText;
    EXPECT_EQ(fault->value, g.value) << g.faultText;
    EXPECT_EQ(fault->remaining, g.remaining) << g.faultText;
  }

  // The refused specs sit close to accepted ones. A slow rate of 0 is refused while a delay of 0
  // is fine, statuses 99 and 600 are out of range, and signs and units after a number are not
  // read. 99999999999 does not fit a 32-bit int. Kinds are case-sensitive, a prefix that is not
  // empty begins with a slash, and a count is at least 1.
  const std::vector<std::string> bad = {
      "",
      "delay",
      "delay:/a",
      "delay:/a:",
      "delay:/a:soon",
      "delay:/a:20ms",
      "delay:/a:-1",
      "delay:/a:+5",
      "truncate:/a:99999999999",
      "status:/a:99",
      "status:/a:600",
      "slow:/a:0",
      "slow:/a",
      "fast:/a:10",
      "Delay:/a:10",
      "hang:/a:5",
      "hang:x2",
      "delay:a:10",
      "delay:/a:10:x0",
      "delay:/a:10:x",
      "delay:/a:10:x-1",
      "delay:/a:10:y2",
      "delay:/a:10:x2:x2",
  };
  for (const auto& faultText : bad) {
    std::string error;
    EXPECT_FALSE(DevServer::ParseFault(faultText, &error).has_value()) << faultText;
    // A refusal must come with a message, so a caller can tell the user what was wrong.
    EXPECT_FALSE(error.empty()) << faultText;
  }
}

TEST(DevServerParse, CommandLine) {
  using pellumo::tools::ParseServerArgs;
  std::string error;
  // `--fault` may be repeated and the faults keep their order, which matters because the first
  // match wins. A second `--port`, in contrast, is refused below.
  auto args = ParseServerArgs(
      {"--content", "out/content", "--port", "8080", "--fault", "delay:/bundles/:2000", "--fault", "hang:/vexo/:x1"},
      &error);
  ASSERT_TRUE(args.has_value()) << error;
  EXPECT_EQ(args->contentDir, "out/content");
  EXPECT_EQ(args->port, 8080);
  ASSERT_EQ(args->faults.size(), 2u);
  EXPECT_EQ(args->faults[1].kind, Fault::Kind::Hang);
  EXPECT_EQ(args->faults[1].remaining, 1);

  // The same with --opt=value, and the limits.
  const std::string source = "--source=" + std::string(PELLUMO_SOURCE_DIR) + "/content";
  args = ParseServerArgs({source, "--port=0", "--fault=status::503:x2", "--max-connections=64", "--idle-timeout=3",
                          "--header-timeout=2", "--threads=2"},
                         &error);
  ASSERT_TRUE(args.has_value()) << error;
  EXPECT_EQ(args->sourceDir, std::string(PELLUMO_SOURCE_DIR) + "/content");
  // The content comes from either `--content` or `--source`, so giving the source leaves the other
  // empty. Giving both is among the refused lines.
  EXPECT_TRUE(args->contentDir.empty());
  EXPECT_EQ(args->port, 0);
  ASSERT_EQ(args->faults.size(), 1u);
  EXPECT_EQ(args->faults[0].value, 503);
  EXPECT_EQ(args->faults[0].remaining, 2);
  EXPECT_EQ(args->maxConnections, 64u);
  EXPECT_EQ(args->idleTimeoutSeconds, 3u);
  EXPECT_EQ(args->headerTimeoutSeconds, 2u);
  EXPECT_EQ(args->threads, 2u);

  // Some lines lack a required option: the port is required, and so is one of the two folders.
  // Others have an option without its value, or a value out of range, such as 65536, one above the
  // highest port. A fault spec that does not parse fails the whole line, and so does an unknown
  // option or a bare word.
  const std::vector<std::vector<std::string_view>> bad = {
      {},
      {"--content", "d"},
      {"--port", "80"},
      {"--content", "d", "--port"},
      {"--content", "d", "--port", "http"},
      {"--content", "d", "--port", "65536"},
      {"--content", "d", "--port", "-1"},
      {"--content", "d", "--port", "80", "--port", "81"},
      {"--content", "d", "--port", "80", "--fault", "delay:/a"},
      {"--content", "d", "--port", "80", "--verbose"},
      {"d", "80"},
      {"--content", "d", "--source", PELLUMO_SOURCE_DIR "/content", "--port", "80"},  // one or the other
      {"--source", "no/such/folder", "--port", "80"},
      {"--content=d", "--port=80", "--threads=0"},
      {"--content=d", "--port=80", "--max-connections=0"},
      {"--content=d", "--port=80", "--header-timeout=-1"},
  };
  for (const auto& line : bad) {
    error.clear();
    EXPECT_FALSE(ParseServerArgs(line, &error).has_value()) << ::testing::PrintToString(line);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

// The engagement stand-in's deliveries: each one posted is checked, and the next GET takes every
// one queued, in order, as one JSON array.
TEST_F(DevServerHttp, EngagementDeliveriesAreQueuedUntilTheGameTakesThem) {
  // An empty queue is an empty array with status 200, so a game that polls does not have to treat
  // "nothing yet" as an error.
  EXPECT_EQ(Fetch(Url("/__engagement")).body, "[]");
  EXPECT_EQ(Post(Url("/__engagement"), R"({"push":{"giftID":"g1","gift":"5"}})").status, 200);
  // The blanks around this object are gone in the array expected below.
  EXPECT_EQ(Post(Url("/__engagement"), R"( {"action":"vexo://openPack:5"} )").status, 200);
  // None of these may enter the queue. The exact comparison of the array below would show one that
  // did.
  for (const char* bad : {"", "not json", "[1]", R"({"push":"text"})", R"({"other":1})"})
    EXPECT_EQ(Post(Url("/__engagement"), bad).status, 400) << bad;
  Reply taken = Fetch(Url("/__engagement"));
  EXPECT_EQ(taken.status, 200);
  EXPECT_EQ(taken.contentType, "application/json");
  EXPECT_EQ(taken.body, R"([{"push":{"giftID":"g1","gift":"5"}},{"action":"vexo://openPack:5"}])");
  // The array is handed to the game's own parser, so what the server writes and what the game
  // reads are held to the same format.
  auto delivery = platform::devkit::LocalEngagementService::ParseDelivery(taken.body, nullptr);
  ASSERT_TRUE(delivery);
  EXPECT_EQ(delivery->pushes.size(), 1u);
  EXPECT_EQ(delivery->actions, std::vector<std::string>{"vexo://openPack:5"});
  // Taking the deliveries empties the queue, so the game gets each one once.
  EXPECT_EQ(Fetch(Url("/__engagement")).body, "[]");
}

namespace {

// What a request to the control paths may be: a developer's curl or tool (no Origin, JSON), or a
// page they visit, which can post text/plain or a form anywhere without asking, and reach the
// server under a name of its own that resolves to 127.0.0.1. Each kind is answered as the table
// says and only the accepted ones act; every refusal is logged with why.
struct ControlRequest {
  // Used as the trace for a failing row, since the rows run in one loop and not as separate tests.
  const char* what;
  const char* method;
  const char* path;
  // Sent in place of what libcurl would add by itself. A row that leaves out a Host gets the
  // server's real address, and a POST row has to name its content type to be accepted.
  std::vector<std::string> headers;
  long status;
};

const std::string kJson = "Content-Type: application/json";

// Some rows fix the order of the checks. The preflight has a foreign Origin and still gets 405, so
// the method is judged first; the text/plain post from a page gets 403 and not 415, so the Origin
// comes before the content type. Names are compared whole: `127.0.0.1.games.example` begins like
// loopback but is refused, while the rest of 127/8, `[::1]` and localhost pass with any port. The
// type ignores case and parameters, but `application/json-patch+json` is a different type.
const ControlRequest kControlRequests[] = {
    {"a tool's JSON push", "POST", "/__engagement", {kJson}, 200},
    {"JSON with its charset", "POST", "/__engagement", {"Content-Type: application/json; charset=utf-8"}, 200},
    {"JSON in capitals", "POST", "/__engagement", {"Content-Type: Application/JSON"}, 200},
    {"a page's text/plain post",
     "POST",
     "/__engagement",
     {"Content-Type: text/plain", "Origin: http://games.example"},
     403},
    {"text/plain without an Origin", "POST", "/__engagement", {"Content-Type: text/plain"}, 415},
    {"a form", "POST", "/__engagement", {"Content-Type: application/x-www-form-urlencoded"}, 415},
    {"a multipart form", "POST", "/__engagement", {"Content-Type: multipart/form-data; boundary=x"}, 415},
    {"no content type", "POST", "/__engagement", {"Content-Type:"}, 415},
    {"a JSON-like type", "POST", "/__engagement", {"Content-Type: application/json-patch+json"}, 415},
    {"a page of this machine", "POST", "/__engagement", {kJson, "Origin: http://127.0.0.1:8765"}, 200},
    {"another local page", "POST", "/__engagement", {kJson, "Origin: http://localhost:3000"}, 200},
    {"a sandboxed page or a file", "POST", "/__engagement", {kJson, "Origin: null"}, 403},
    {"a page elsewhere sending JSON", "POST", "/__engagement", {kJson, "Origin: https://games.example"}, 403},
    {"a page whose name starts as loopback's",
     "POST",
     "/__engagement",
     {kJson, "Origin: http://127.0.0.1.games.example"},
     403},
    {"an origin with a user", "POST", "/__engagement", {kJson, "Origin: http://me@127.0.0.1"}, 403},
    {"a name rebound to 127.0.0.1", "POST", "/__engagement", {kJson, "Host: games.example:8765"}, 403},
    {"a loopback-looking name", "POST", "/__engagement", {kJson, "Host: 127.0.0.1.nip.io"}, 403},
    {"localhost", "POST", "/__engagement", {kJson, "Host: localhost:1234"}, 200},
    {"IPv6 loopback", "POST", "/__engagement", {kJson, "Host: [::1]:8765"}, 200},
    {"another address of 127/8", "POST", "/__engagement", {kJson, "Host: 127.1.2.3"}, 200},
    {"a page elsewhere taking the deliveries", "GET", "/__engagement", {"Origin: https://games.example"}, 403},
    {"a rebound name taking the deliveries", "GET", "/__engagement", {"Host: games.example"}, 403},
    {"PUT", "PUT", "/__engagement", {kJson}, 405},
    {"a preflight", "OPTIONS", "/__engagement", {"Origin: https://games.example"}, 405},
    {"a tool's JSON fault", "POST", "/__fault", {kJson}, 200},
    {"a fault as plain text", "POST", "/__fault", {"Content-Type: text/plain"}, 415},
    {"a page's fault", "POST", "/__fault", {kJson, "Origin: https://games.example"}, 403},
    {"a rebound name's fault", "POST", "/__fault", {kJson, "Host: games.example"}, 403},
    {"a page clearing the faults",
     "POST",
     "/__fault/clear",
     {"Content-Type: text/plain", "Origin: https://games.example"},
     403},
    {"a form clearing the faults", "POST", "/__fault/clear", {"Content-Type: application/x-www-form-urlencoded"}, 415},
    {"a tool clearing the faults", "POST", "/__fault/clear", {kJson}, 200},
};

}  // namespace

// One server handles all the rows in turn, so each row must leave the queue empty and clear the
// faults of the one before.
TEST(DevServerControl, EachRequestKindIsAnsweredAsItMustAndOnlyTheAcceptedOnesAct) {
  testsupport::TempDir tmp;
  WriteFile(tmp.Path() / "other.txt", "other");
  std::mutex mutex;
  std::vector<std::string> lines;
  DevServerOptions options;
  options.contentDir = tmp.Path().string();
  options.requestLog = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  };
  std::string error;
  auto server = DevServer::Start(options, &error);
  ASSERT_NE(server, nullptr) << error;
  const std::string base = server->BaseUrl();
  int n = 0;
  for (const ControlRequest& c : kControlRequests) {
    SCOPED_TRACE(c.what);
    const std::string path = c.path;
    Call call;
    call.method = c.method;
    call.headers = c.headers;
    // Numbered for each row, so a push found in the queue can only come from the row being
    // checked.
    const std::string marker = "case " + std::to_string(++n);
    if (path == "/__engagement") call.postBody = R"({"push":{"text":")" + marker + R"("}})";
    if (path == "/__fault") call.postBody = R"({"fault":"status:/other:418"})";
    // Starts the row without faults. The rows for clearing then get one on /other, because a clear
    // can only be seen to work, or to have been refused, when there is something to clear.
    server->ClearFaults();
    if (path == "/__fault/clear") server->AddFault({Fault::Kind::Status, "/other", 418});
    const Reply reply = Fetch(base + path, call);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    const bool accepted = reply.status == 200;
    // What it did: a push queued (or taken), a fault added, the faults cleared.
    if (path == "/__engagement" && std::string(c.method) == "POST") {
      // This plain GET is an accepted request: it shows whether the push was queued and takes it
      // out again for the next row.
      const Reply taken = Fetch(base + "/__engagement");
      EXPECT_EQ(taken.body.find(marker) != std::string::npos, accepted) << taken.body;
    } else if (path == "/__engagement" && std::string(c.method) == "GET") {
      // The GET rows in the table are refused ones. A push is queued directly, the refused request
      // is sent once more, and an accepted GET must still find the push: a refused GET may not
      // take deliveries, even if it shows none of them.
      ASSERT_TRUE(server->QueueEngagement(R"({"push":{"text":")" + marker + R"("}})", &error)) << error;
      Fetch(base + path, call);
      EXPECT_NE(Fetch(base + "/__engagement").body.find(marker), std::string::npos) << "still queued";
    } else if (path == "/__fault") {
      // An accepted fault makes other.txt answer 418; a refused one must have left it at 200. For
      // the clear path below it is the other way round, since the fault was there beforehand.
      EXPECT_EQ(Fetch(base + "/other.txt").status, accepted ? 418 : 200);
    } else if (path == "/__fault/clear") {
      EXPECT_EQ(Fetch(base + "/other.txt").status, accepted ? 200 : 418);
    }
  }
  // A request without any Host is refused too (HTTP/1.1 requires one; nothing is queued).
  Call noHost;
  noHost.method = "POST";
  noHost.headers = {kJson, "Host:"};
  noHost.postBody = R"({"push":{"text":"hostless"}})";
  // Only an error status is asked for and not a certain one.
  EXPECT_GE(Fetch(base + "/__engagement", noHost).status, 400);
  EXPECT_EQ(Fetch(base + "/__engagement").body.find("hostless"), std::string::npos);
  server.reset();
  // Every refusal is in the log with why.
  size_t refusedLines = 0;
  // Each comparison adds 1 when the text is found and 0 otherwise. The lines can be read without
  // the lock because the server is gone by now.
  for (const std::string& line : lines) refusedLines += line.find(" refused: ") != std::string::npos;
  const size_t refusedCases =
      static_cast<size_t>(std::count_if(std::begin(kControlRequests), std::end(kControlRequests),
                                        [](const ControlRequest& c) { return c.status == 403 || c.status == 415; }));
  // At least and not exactly as many: the refused GET rows send their request twice, and other
  // requests may be refused as well. Rows answered with 405 are not counted.
  EXPECT_GE(refusedLines, refusedCases) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& l) {
                  return l.find("POST /__engagement 403") == 0 &&
                         l.find("refused: Origin \"http://games.example\" is not a page of this machine's loopback") !=
                             std::string::npos;
                }),
            1)
      << ::testing::PrintToString(lines);
}

// A few hundred clients that send their request header a byte at a time, never ending it, more
// than the server's connections: each byte kept the idle timeout away, so they held every
// connection for as long as they liked and a normal request waited behind them for good. Now
// each is closed when its header is overdue, while it still trickles, and the normal request
// is answered; so is the next one.
TEST(DevServerLoad, ClientsTricklingTheirHeadersAreClosedAndANormalRequestIsAnswered) {
  // 300 slow clients against 256 connections: the server is full and 44 more are waiting, all of
  // them ahead of the normal request.
  constexpr int kSlow = 300;
  constexpr unsigned kConnections = 256;
  rlimit mine{};
  ::getrlimit(RLIMIT_NOFILE, &mine);
  // The server runs inside the test here, so one process holds both ends: 300 client sockets, up
  // to 256 accepted ones and 128 to spare, 684 files in all.
  if (mine.rlim_cur < kSlow + kConnections + 128) {
    rlimit raised = mine;
    raised.rlim_cur = std::min<rlim_t>(kSlow + kConnections + 128, mine.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &raised);
    ::getrlimit(RLIMIT_NOFILE, &mine);
  }
  if (mine.rlim_cur < kSlow + kConnections + 128)
    GTEST_SKIP() << "the test may open only " << mine.rlim_cur << " files";

  testsupport::TempDir tmp;
  WriteFile(tmp.Path() / "other.txt", "other");
  DevServerOptions options;
  options.contentDir = tmp.Path().string();
  options.maxConnections = kConnections;
  // The limit covers the whole header, counted from its start, so a new byte does not put it off
  // as it does the idle timeout.
  options.headerTimeoutSeconds = 1;
  std::string error;
  auto server = DevServer::Start(options, &error);
  ASSERT_NE(server, nullptr) << error;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(server->Port()));

  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    slow.push_back(fd);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  }
  // Every connection gets its next byte every 100 ms: a header that is never done.
  std::vector<std::atomic<bool>> closed(kSlow);
  std::atomic<bool> stop{false};
  // Started only after every socket is open, so `slow` no longer changes while this thread reads
  // it.
  std::thread trickle([&] {
    static constexpr std::string_view kStart = "GET /other.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    // Each round sends one byte to every open client. The start is 50 bytes long, 5 seconds at
    // this pace; after that comes an endless run of 'a' in the value of X-Slow. With a limit of 1
    // second a client is cut off after about ten bytes, still within its request line.
    for (size_t sent = 0; !stop; ++sent) {
      for (int i = 0; i < kSlow; ++i) {
        if (closed[i]) continue;
        char byte;
        // The read notices a connection the server has closed, even where a send would still
        // succeed once. EAGAIN is the normal case of an open connection with nothing to read.
        const ssize_t got = ::recv(slow[i], &byte, 1, MSG_DONTWAIT);
        const char next = sent < kStart.size() ? kStart[sent] : 'a';
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
            ::send(slow[i], &next, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
          closed[i] = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  Call patient;
  patient.timeoutMs = 30000;  // only a bound on a server that never answers
  Reply reply = Fetch(server->BaseUrl() + "/other.txt", patient);
  EXPECT_EQ(reply.code, CURLE_OK) << curl_easy_strerror(reply.code);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "other");
  // Every trickling client was closed by the server (within a bound, not a speed goal).
  for (int wait = 0; wait < 300; ++wait) {
    if (std::all_of(closed.begin(), closed.end(), [](const std::atomic<bool>& c) { return c.load(); })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The loop ends only through this flag, so it has to be set before the join.
  stop = true;
  trickle.join();
  EXPECT_EQ(std::count_if(closed.begin(), closed.end(), [](const std::atomic<bool>& c) { return c.load(); }), kSlow);
  // The server's own counter shows that the connections ended because their headers were overdue
  // and not for some other reason.
  EXPECT_GE(server->HeaderTimeouts(), static_cast<uint64_t>(kSlow));
  EXPECT_EQ(Fetch(server->BaseUrl() + "/other.txt", patient).body, "other");
  // Closed only after the thread has been joined. Otherwise it could go on writing to a descriptor
  // number that the process had already given to something else.
  for (int fd : slow) ::close(fd);
}
