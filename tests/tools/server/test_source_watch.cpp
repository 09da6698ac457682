// The author's loop: a content source served by the dev server is built again when a file of it
// changes, with the server's own address in the catalogue; a change that does not build leaves
// the last build served and says where the problem is.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "ContentBuilder.h"
#include "DevServer.h"
#include "SourceWatch.h"
#include "content/BootupData.h"
#include "framework/json/Record.h"
#include "platform/Checksum.h"
#include "support/ChildProcess.h"
#include "support/FileTree.h"
#include "support/Signing.h"
#include "support/SmallSource.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace pellumo::tools;

size_t OnBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string Get(const std::string& url) {
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  long status = 0;
  if (curl_easy_perform(curl) != CURLE_OK) body.clear();
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status == 200 ? body : std::string();
}

std::string Crc(const std::string& bytes) {
  return platform::Crc32Hex({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// Waits (bounded) until `done` holds; whether it did.
template <typename F>
bool Eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class SourceWatchServed : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteSmallSource(Source());
    fs::create_directories(Out() / "www");
    DevServerOptions so;
    so.contentDir = (Out() / "www").string();
    std::string error;
    server = DevServer::Start(so, &error);
    ASSERT_NE(server, nullptr) << error;
    SourceWatchOptions wo;
    wo.source = Source();
    wo.out = Out();
    wo.baseUrl = server->BaseUrl();
    wo.signingKey = testsupport::DevSigningKey();
    wo.poll = std::chrono::milliseconds(20);
    wo.log = [this](const std::string& line) {
      std::lock_guard lock(mutex);
      log += line + "\n";
    };
    watch = SourceWatch::Start(wo, &error);
    ASSERT_NE(watch, nullptr) << error;
  }

  fs::path Source() const { return tmp.Path() / "src"; }
  fs::path Out() const { return tmp.Path() / "out"; }
  std::string CatalogueText() const { return Get(server->BaseUrl() + "/vexo/android/live/apiAmazon2.txt"); }
  BootupData Catalogue() const {
    return ADVFramework::Json::FromJson<BootupData>(CatalogueText()).value_or(BootupData{});
  }
  std::string Log() {
    std::lock_guard lock(mutex);
    return log;
  }

  testsupport::TempDir tmp;
  std::unique_ptr<DevServer> server;
  std::unique_ptr<SourceWatch> watch;
  std::mutex mutex;
  std::string log;
};

TEST_F(SourceWatchServed, AChangedSourceFileIsBuiltAgainAndServedWithTheServersAddress) {
  const BootupData first = Catalogue();
  ASSERT_EQ(first.packHeaders.size(), 1u);
  const Bundle& bundle = first.packHeaders[0].bundle;
  // The catalogue points at this server, whatever port it got.
  EXPECT_EQ(bundle.assetURL, server->BaseUrl() + "/bundles/1");
  EXPECT_EQ(Crc(Get(bundle.assetURL)), bundle.assetCRC);

  std::string pack = testsupport::kSmallPack;
  pack.replace(pack.find("BANANA"), 6, "MANGO");
  testsupport::WriteText(Source() / "packs" / "1.json", pack);
  ASSERT_TRUE(Eventually([&] { return watch->Builds() == 2; })) << Log();
  const BootupData second = Catalogue();
  ASSERT_EQ(second.packHeaders.size(), 1u);
  const Bundle& rebuilt = second.packHeaders[0].bundle;
  EXPECT_NE(rebuilt.assetCRC, bundle.assetCRC);
  const std::string served = Get(rebuilt.assetURL);
  EXPECT_EQ(Crc(served), rebuilt.assetCRC);
  EXPECT_NE(served.find("mango.png"), std::string::npos);  // the renamed question's picture entry
  EXPECT_EQ(served.find("banana.png"), std::string::npos);
  EXPECT_NE(Log().find("source changed: " + (fs::path("packs") / "1.json").string()), std::string::npos) << Log();
  EXPECT_EQ(watch->Failures(), 0);
}

TEST_F(SourceWatchServed, AChangeThatDoesNotBuildLeavesTheLastBuildServed) {
  const std::string before = CatalogueText();
  ASSERT_FALSE(before.empty());
  // A comma too many at the end of the second line, its 39th character.
  testsupport::WriteText(Source() / "packs" / "1.json",
                         "{\"questions\": [\n  {\"answer\": \"APPLE\", \"picture\": \"🍎\"},,\n]}");
  ASSERT_TRUE(Eventually([&] { return watch->Failures() == 1; })) << Log();
  EXPECT_EQ(CatalogueText(), before);
  EXPECT_NE(Log().find((Source() / "packs" / "1.json").string() + ":2:39: not JSON"), std::string::npos) << Log();
  EXPECT_EQ(watch->Builds(), 1);

  // Mended, it builds again.
  testsupport::WriteSmallSource(Source());
  EXPECT_TRUE(Eventually([&] { return watch->Builds() == 2; })) << Log();
}

TEST(SourceWatchStart, ASourceThatDoesNotBuildIsRefusedWithItsProblems) {
  testsupport::TempDir tmp;
  testsupport::WriteSmallSource(tmp.Path() / "src");
  testsupport::WriteText(tmp.Path() / "src" / "packs" / "1.json",
                         R"({"questions": [{"answer": "Pear", "picture": "🍐"}]})");
  SourceWatchOptions wo;
  wo.source = tmp.Path() / "src";
  wo.out = tmp.Path() / "out";
  wo.baseUrl = "http://127.0.0.1:1";
  wo.signingKey = testsupport::DevSigningKey();
  std::string error;
  EXPECT_EQ(SourceWatch::Start(wo, &error), nullptr);
  EXPECT_NE(error.find("questions[0].answer"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(tmp.Path() / "out" / "www"));
}

}  // namespace

namespace {

// Pack 1 of the small source with `count` more questions, each picture an SVG that takes a
// while to draw (fractal noise at full size): a build that is still drawing long after it began.
void WriteSlowPictures(const fs::path& src, int count) {
  std::string questions = R"({"questions": [{"answer": "APPLE", "picture": "🍎"}, {"answer": "PEAR", "picture": "🍐"})";
  for (int i = 0; i < count; ++i) {
    std::string answer = "Q";
    for (int n = i; n > 0 || answer.size() == 1; n /= 26) answer += static_cast<char>('A' + n % 26);
    testsupport::WriteText(src / "pictures" / ("q" + std::to_string(i) + ".svg"),
                           R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><filter id="t">)"
                           R"(<feTurbulence baseFrequency="0.05" numOctaves="8" seed=")" +
                               std::to_string(i) +
                               R"svg("/></filter><rect width="100" height="100" filter="url(#t)"/></svg>)svg");
    questions += R"(, {"answer": ")" + answer + R"(", "picture": "pictures/q)" + std::to_string(i) + R"(.svg"})";
  }
  testsupport::WriteText(src / "packs" / "1.json", questions + "]}");
}

// The lines still to come from a process that has ended.
std::vector<std::string> Rest(testsupport::ChildProcess& p) {
  std::vector<std::string> lines;
  while (auto line = p.ReadLine()) lines.push_back(*line);
  return lines;
}

// Kills the process if it is still there after a minute, so that a test waiting for a line it
// never prints fails instead of hanging.
class Deadline {
 public:
  explicit Deadline(pid_t pid)
      : thread_([this, pid] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) ::kill(pid, SIGKILL);
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace

// Stopping the watch ends a build in the middle: nothing of it is written or served.
TEST_F(SourceWatchServed, StoppingEndsABuildInProgress) {
  const std::string before = CatalogueText();
  WriteSlowPictures(Source(), 200);
  ASSERT_TRUE(Eventually([&] { return Log().find("; building") != std::string::npos; })) << Log();
  EXPECT_TRUE(watch->Stop(std::chrono::seconds(30)));
  EXPECT_EQ(watch->Builds(), 1);
  EXPECT_EQ(Log().find("the source does not build"), std::string::npos) << Log();
  EXPECT_EQ(CatalogueText(), before);
}

// pellumo-server --source stops on SIGTERM while its first build is still drawing, and while a
// later one is: it says so and leaves no build folder behind (before, it went only once the
// build was done). A FIFO in the source is refused at once, never waited on.
TEST(SourceWatchServer, SigtermStopsItWhileABuildIsInProgress) {
  const std::string key = "--signing-key=" PELLUMO_SOURCE_DIR "/config/catalogue.dev.key";
  {
    SCOPED_TRACE("during the first build");
    testsupport::TempDir dir;
    testsupport::WriteSmallSource(dir.Path() / "src");
    WriteSlowPictures(dir.Path() / "src", 200);
    testsupport::ChildProcess server({PELLUMO_SERVER_BINARY, "--source=" + dir.File("src"), "--port=0", key});
    ASSERT_TRUE(server.Started());
    Deadline deadline(server.Pid());
    auto building = server.ReadUntil("building ");
    ASSERT_TRUE(building);
    const std::string buildDir = building->substr(building->find(" into ") + 6);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    const auto rest = Rest(server);
    EXPECT_TRUE(Has(rest, "stopped")) << ::testing::PrintToString(rest);
    EXPECT_FALSE(Has(rest, "serving")) << ::testing::PrintToString(rest);
    EXPECT_FALSE(fs::exists(buildDir)) << buildDir;
  }
  {
    SCOPED_TRACE("during a later build");
    testsupport::TempDir dir;
    testsupport::WriteSmallSource(dir.Path() / "src");
    testsupport::ChildProcess server({PELLUMO_SERVER_BINARY, "--source=" + dir.File("src"), "--port=0", key});
    ASSERT_TRUE(server.Started());
    Deadline deadline(server.Pid());
    auto serving = server.ReadUntil("serving ");
    ASSERT_TRUE(serving);
    WriteSlowPictures(dir.Path() / "src", 200);
    ASSERT_TRUE(server.ReadUntil("; building"));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    const auto rest = Rest(server);
    EXPECT_TRUE(Has(rest, "stopped")) << ::testing::PrintToString(rest);
    EXPECT_FALSE(Has(rest, "built ")) << ::testing::PrintToString(rest);
  }
  {
    SCOPED_TRACE("a FIFO in the source");
    testsupport::TempDir dir;
    testsupport::WriteSmallSource(dir.Path() / "src");
    fs::remove(dir.Path() / "src" / "packs" / "1.json");
    ASSERT_TRUE(testsupport::MakeFifo(dir.Path() / "src" / "packs" / "1.json"));
    testsupport::ChildProcess server({PELLUMO_SERVER_BINARY, "--source=" + dir.File("src"), "--port=0", key});
    ASSERT_TRUE(server.Started());
    Deadline deadline(server.Pid());
    const auto said = Rest(server);  // its output ends: it went by itself
    EXPECT_FALSE(Has(said, "serving")) << ::testing::PrintToString(said);
    EXPECT_EQ(server.Stop(SIGTERM), 1);
  }
}
