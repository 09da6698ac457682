// Two devices of one player through the QA driver, each a pellumo process with a data folder of
// its own, against the API server in-process on loopback (the devkit social network's tokens
// accepted): each plays a different pack while the server is away, then, with it back, each
// connects the same social account, in either order, and both end with the same progress.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApiServer.h"
#include "packs/Pack.h"
#include "support/DriverRun.h"
#include "support/TempDir.h"

namespace {

namespace api = pellumo::api;
using testsupport::RunDriver;
using testsupport::StoredRecord;
using testsupport::TempDir;

class Server {
 public:
  explicit Server(const std::string& path) : keyLine_(api::SigningKeys::NewKeyLine("k1")) {
    auto opened = api::OpenStore("sqlite:" + path);
    EXPECT_NE(opened.store, nullptr) << opened.error;
    store_ = std::move(opened.store);
    social_ = api::MakeDevkitVerifier();
  }
  bool Start(int port) {
    api::ApiServerOptions options;
    options.port = port;
    options.apiKeys = {"pellumo-dev-1"};  // the development settings' build key
    options.store = store_.get();
    options.social = social_.get();
    std::string error;
    auto keys = api::SigningKeys::Parse(keyLine_, &error);
    if (!keys) return false;
    server_ = api::ApiServer::Start(std::move(options), std::move(*keys), &error);
    EXPECT_NE(server_, nullptr) << error;
    if (server_) port_ = server_->Port();
    return server_ != nullptr;
  }
  void Stop() { server_.reset(); }
  int Port() const { return port_; }
  api::ApiStore& Store() { return *store_; }

 private:
  std::string keyLine_;
  std::unique_ptr<api::ApiStore> store_;
  std::unique_ptr<api::SocialVerifier> social_;
  std::unique_ptr<api::ApiServer> server_;
  int port_ = 0;
};

// A run of the driver on the device's data folder; its answers.
std::vector<std::string> Drive(const TempDir& device, int port, const std::string& script) {
  const std::string args = testsupport::OfflineDriverArgs(device, "http://127.0.0.1:" + std::to_string(port));
  return RunDriver(args, script, device);
}

// Two questions of the pack answered.
std::string PlayScript(int pack) {
  return "wait 2\nplay " + std::to_string(pack) + "\nanswer\nwait 3\nanswer\nwait 3\nquit\n";
}
// The settings' social connection, the dialog accepted, then a pause (an upload).
constexpr const char* kConnectScript =
    "wait 3\ntap UI/MainCanvas/HomeView/TitleBar/Settings\ntap PopUpSettings/Panel/Facebook/Toggle\n"
    "tap SocialOverlay/Login/Accept\nwait 4\npause\nwait 2\nresume\nquit\n";
constexpr const char* kReadScript = "wait 4\npref pack_1\npref pack_3\npref apiPlayerId\nquit\n";

struct Progress {
  int pack1 = -1, pack3 = -1;
  std::string player;
};

Progress Read(const TempDir& device, int port) {
  const auto lines = Drive(device, port, kReadScript);
  Progress p;
  if (lines.size() < 4) return p;
  if (auto pack = StoredRecord<Pack>(lines[1])) p.pack1 = pack->currentLevel;
  if (auto pack = StoredRecord<Pack>(lines[2])) p.pack3 = pack->currentLevel;
  p.player = testsupport::AnswerField(lines[3], "value");
  return p;
}

TEST(TwoDevicesThroughTheDriver, PlayApartOfflineConnectInEitherOrderAndEndEqual) {
  for (const bool aFirst : {true, false}) {
    SCOPED_TRACE(aFirst ? "the first device connects first" : "the second device connects first");
    TempDir server, a, b;
    Server api(server.File("players.sqlite"));
    ASSERT_TRUE(api.Start(0));
    const int port = api.Port();
    api.Stop();  // offline: each device plays a pack of its own
    Drive(a, port, PlayScript(1));
    Drive(b, port, PlayScript(3));
    ASSERT_TRUE(api.Start(port));
    const TempDir& first = aFirst ? a : b;
    const TempDir& second = aFirst ? b : a;
    Drive(first, port, kConnectScript);
    Drive(second, port, kConnectScript);
    const Progress one = Read(first, port);  // starts again: its sync brings the second's progress
    const Progress two = Read(second, port);
    EXPECT_EQ(one.pack1, 3);
    EXPECT_EQ(one.pack3, 3);
    EXPECT_EQ(two.pack1, one.pack1);
    EXPECT_EQ(two.pack3, one.pack3);
    EXPECT_EQ(one.player, two.player);
    EXPECT_NE(one.player, "<none>");
    // The social id is linked once, to the account both now use.
    auto linked = api.Store().FindBySocial("10001");
    ASSERT_TRUE(linked.Ok());
    EXPECT_EQ("\"" + std::to_string(linked.value.id) + "\"", one.player);
  }
}

}  // namespace
