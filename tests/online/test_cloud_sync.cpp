// The game against its API server, in-process on loopback (a SQLite store in a temp folder):
// sign-in by the device credential across restarts, a run-out session refreshed, calls kept while
// the server is away, a stale upload merged, a fresh install against a rich cloud copy, and the
// credential kept out of the record, the cloud and the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ApiServer.h"
#include "core/ADV.h"
#include "core/GameSupport.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"
#include "online/OnlineHandler.h"
#include "online/PlayfabHandler.h"
#include "platform/devkit/TestSocialNetwork.h"
#include "popups/PopUpSettingView.h"
#include "support/HomeFixture.h"
#include "support/TempDir.h"

namespace {

using hometest::Free;
using hometest::HomeGame;
using hometest::Initial;
namespace api = pellumo::api;
namespace Json = ADVFramework::Json;

constexpr const char* kBuild = "pellumo-dev-1";  // the development settings' build key

class CloudSync : public ::testing::Test {
 protected:
  void SetUp() override {
    ADVFramework::Logger::SetSink(&log_);
    auto opened = api::OpenStore("sqlite:" + dir_.File("api.sqlite"));
    ASSERT_NE(opened.store, nullptr) << opened.error;
    store_ = std::move(opened.store);
    keyLine_ = api::SigningKeys::NewKeyLine("k1");
    StartServer(0);
  }
  void TearDown() override {
    current_ = nullptr;
    device_.reset();
    server_.reset();
    ADVFramework::Logger::SetSink(nullptr);
  }

  void StartServer(int port) {
    api::ApiServerOptions options;
    options.port = port;
    options.apiKeys = {kBuild};
    options.store = store_.get();
    options.clock = &clock_;
    options.lifetimes = {60, 3600};
    options.social = social_.get();
    std::string error;
    auto keys = api::SigningKeys::Parse(keyLine_, &error);
    ASSERT_TRUE(keys) << error;
    server_ = api::ApiServer::Start(std::move(options), std::move(*keys), &error);
    ASSERT_NE(server_, nullptr) << error;
    port_ = server_->Port();
    url_ = server_->BaseUrl();
  }

  // A device (a data folder of its own) on two packs, both owned.
  std::unique_ptr<HomeGame> NewDevice() {
    auto d =
        std::make_unique<HomeGame>(hometest::Catalogue({{1, Free | Initial}, {2, Free}}), std::vector<int64_t>{1, 2},
                                   std::vector<int64_t>{}, [this](pellumo::app::HostOptions& o) { o.apiUrl = url_; });
    current_ = d.get();
    return d;
  }
  void Boot() { device_ = NewDevice(); }
  Main& main() { return current_->main(); }
  OnlineHandler& online() { return *main().gameSupport->onlineHandler; }
  PlayfabHandler& backend() { return *main().gameSupport->playfabHandler; }
  template <class F>
  bool RunUntil(F done) {
    return current_->g.RunUntil(done, 20000);
  }
  bool SignedInAndSynced() {
    return RunUntil([&] { return backend().isLoggedIn && online().Synced() && online().Api().Waiting() == 0; });
  }
  std::string Credential() { return ADV::Save().GetString(PlayfabHandler::kCredentialKey); }
  api::AccountId Player() { return std::stoll(backend().playerId); }
  // The cloud's current copy as the game reads it.
  std::optional<OnlineData> Cloud() {
    auto doc = store_->ReadSave(Player(), std::nullopt);
    if (!doc.Ok()) return std::nullopt;
    return Json::FromJson<OnlineData>(doc.value.body);
  }
  int64_t CloudVersion() {
    auto doc = store_->ReadSave(Player(), std::nullopt);
    return doc.Ok() ? doc.value.version.version : 0;
  }
  static const Pack* PackIn(const OnlineData& d, int64_t id) {
    for (const Pack& p : d.packWrapper.ownedPacks)
      if (p.packId == id) return &p;
    return nullptr;
  }
  const Pack* LivePack(int64_t id) { return main().packSystem.GetPack(id); }
  // The player logs in to the devkit social network (every device is its player "10001").
  bool SocialLogin() {
    main().gameSupport->fbHandler->Login({});
    current_->g.host->Frame();
    if (!current_->g.host->Social().Accept()) return false;
    return RunUntil(
        [&] { return !backend().LinkedSocialToken().empty() && online().Synced() && online().Api().Waiting() == 0; });
  }
  // Plays a pack to a question: the ones before it answered.
  void Play(int64_t packId, int level) {
    Pack* p = main().packSystem.GetPack(packId);
    ASSERT_NE(p, nullptr);
    p->currentLevel = level;
    for (int i = 0; i + 1 < level && i < static_cast<int>(p->questions.data.size()); ++i)
      p->questions.data[i].isAnswered = true;
    main().packSystem.SetPack(packId);
    main().Save();
  }

  testsupport::TempDir dir_;
  ADVFramework::MemoryLogSink log_{100000};
  api::ManualClock clock_{1'800'000'000'000};
  std::unique_ptr<api::ApiStore> store_;
  std::unique_ptr<api::SocialVerifier> social_ = api::MakeDevkitVerifier();
  std::string keyLine_;
  std::unique_ptr<api::ApiServer> server_;
  int port_ = 0;
  std::string url_;
  std::unique_ptr<HomeGame> device_;
  HomeGame* current_ = nullptr;  // the device the helpers act on
};

TEST_F(CloudSync, SignInKeepsOnePlayerAcrossRestartsAndTheFirstSyncUploads) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  const std::string player = backend().playerId;
  const std::string credential = Credential();
  // The time is the API server's (the content server is not there).
  EXPECT_NEAR(static_cast<double>(main().timeManager.GetRealTime()), 1'800'000'000.0, 120.0);
  EXPECT_EQ(credential.size(), 64u);  // 256 random bits
  auto account = store_->FindByDevice(credential);
  ASSERT_TRUE(account.Ok());
  EXPECT_EQ(std::to_string(account.value.id), player);
  // Each run of the device (the fixture's set-up run and this one) synced and uploaded once.
  const int64_t version = CloudVersion();
  EXPECT_GE(version, 1);
  EXPECT_EQ(online().CloudVersion(), version);

  device_->Restart();
  ASSERT_TRUE(SignedInAndSynced());
  EXPECT_EQ(backend().playerId, player);
  EXPECT_EQ(Credential(), credential);
  EXPECT_EQ(CloudVersion(), version + 1);
  // The second device id an account could have been made with: none was.
  EXPECT_EQ(store_->FindByDevice("x").status, api::StoreStatus::NotFound);
}

TEST_F(CloudSync, ARunOutSessionIsRefreshedAndTheUploadGoesThrough) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  const int before = online().Uploads();
  clock_.AdvanceSeconds(600);  // the access token (60 s) ran out; the refresh token (1 h) did not
  main().AddCoin(7, nullptr);
  main().OnApplicationPause(true);
  ASSERT_TRUE(RunUntil([&] { return online().Uploads() == before + 1 && online().Api().Waiting() == 0; }));
  EXPECT_TRUE(backend().isLoggedIn);
  ASSERT_TRUE(Cloud());
  EXPECT_EQ(Cloud()->userData.coin, main().userData.coin);
  // The kept refresh token is the new one: a restart resumes the session without a new account.
  EXPECT_EQ(store_->FindByDevice(Credential()).value.id, Player());
}

// The same document on the same version is not sent again: a new version of nothing new would
// push a kept older one out. A change, a restart with one, or another version goes up.
TEST_F(CloudSync, AnUnchangedSaveIsNotUploadedAgain) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  const int before = online().Uploads();
  const int64_t version = CloudVersion();
  online().UploadCloudSave();
  online().UploadCloudSave();
  ASSERT_TRUE(RunUntil([&] { return online().Api().Waiting() == 0; }));
  EXPECT_EQ(online().Uploads(), before);
  EXPECT_EQ(online().UnchangedUploads(), 2);
  EXPECT_EQ(CloudVersion(), version);
  main().AddCoin(3, nullptr);
  online().UploadCloudSave();
  ASSERT_TRUE(RunUntil([&] { return online().Uploads() == before + 1 && online().Api().Waiting() == 0; }));
  EXPECT_EQ(CloudVersion(), version + 1);
  ASSERT_TRUE(Cloud());
  EXPECT_EQ(Cloud()->userData.coin, main().userData.coin);
}

TEST_F(CloudSync, UploadsKeptWhileTheServerIsAwayGoWhenItIsBack) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  const int before = online().Uploads();
  server_->Stop();
  main().AddCoin(5, nullptr);
  main().OnApplicationPause(true);
  main().AddCoin(6, nullptr);
  main().OnApplicationPause(true);
  device_->g.host->Wait(40);  // the server still away: tries fail, none is lost
  EXPECT_EQ(online().Uploads(), before);
  EXPECT_EQ(online().Api().Waiting(), 1u);  // of two uploads waiting only the newest is kept
  server_.reset();
  StartServer(port_);
  ASSERT_TRUE(RunUntil([&] { return online().Uploads() > before && online().Api().Waiting() == 0; }));
  EXPECT_EQ(online().Uploads(), before + 1);
  ASSERT_TRUE(Cloud());
  EXPECT_EQ(Cloud()->userData.coin, main().userData.coin);
}

TEST_F(CloudSync, AStaleUploadMergesTheCurrentCopyAndNothingIsLost) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  // Another device of this player saved on top: pack 2 three questions further, a sticker.
  OnlineData theirs = *Cloud();
  Pack* pack2 = nullptr;
  for (Pack& p : theirs.packWrapper.ownedPacks)
    if (p.packId == 2) pack2 = &p;
  ASSERT_NE(pack2, nullptr);
  pack2->currentLevel = 4;
  for (int i = 0; i < 3 && i < static_cast<int>(pack2->questions.data.size()); ++i)
    pack2->questions.data[i].isAnswered = true;
  const int64_t v1 = CloudVersion();
  ASSERT_TRUE(store_->WriteSave(Player(), v1, Json::ToJson(theirs), 1).Ok());

  // This device plays pack 1 meanwhile and uploads on its old base.
  Pack* mine = main().packSystem.GetPack(1);
  ASSERT_NE(mine, nullptr);
  mine->currentLevel = 3;
  main().packSystem.SetPack(1);
  main().Save();
  main().OnApplicationPause(true);
  ASSERT_TRUE(RunUntil([&] { return CloudVersion() == v1 + 2 && online().Api().Waiting() == 0; }));
  EXPECT_EQ(online().CloudVersion(), v1 + 2);
  // Both devices' progress, here and in the cloud.
  EXPECT_EQ(LivePack(1)->currentLevel, 3);
  EXPECT_EQ(LivePack(2)->currentLevel, 4);
  const OnlineData cloud = *Cloud();
  ASSERT_NE(PackIn(cloud, 1), nullptr);
  ASSERT_NE(PackIn(cloud, 2), nullptr);
  EXPECT_EQ(PackIn(cloud, 1)->currentLevel, 3);
  EXPECT_EQ(PackIn(cloud, 2)->currentLevel, 4);
  // And saved on this device: a restart reads the merged state.
  device_->Reboot();
  EXPECT_EQ(LivePack(2)->currentLevel, 4);
}

TEST_F(CloudSync, AFreshInstallTakesTheRichCloudCopyAndDoesNotOverwriteIt) {
  server_->Stop();  // the install starts offline: its credential is known before it signs in
  Boot();
  const std::string credential = Credential();
  ASSERT_FALSE(credential.empty());
  auto account = store_->CreateAccount(credential, 1);
  ASSERT_TRUE(account.Ok());
  // The player's progress from an earlier install: both packs far on, pack 1 finished.
  OnlineData rich = main().CloudSaveSnapshot();
  for (Pack& p : rich.packWrapper.ownedPacks) {
    p.currentLevel = p.GetQuestionLength() > 0 ? p.GetQuestionLength() : 5;
    for (Question& q : p.questions.data) q.isAnswered = true;
  }
  rich.packWrapper.ownedPacks.front().isFinished = true;
  const int richLevel = rich.packWrapper.ownedPacks.back().currentLevel;
  ASSERT_TRUE(store_->WriteSave(account.value.id, 0, Json::ToJson(rich), 1).Ok());
  ASSERT_FALSE(LivePack(1)->isFinished);

  server_.reset();
  StartServer(port_);
  ASSERT_TRUE(SignedInAndSynced());
  EXPECT_EQ(backend().playerId, std::to_string(account.value.id));
  EXPECT_TRUE(LivePack(1)->isFinished);
  EXPECT_EQ(LivePack(2)->currentLevel, richLevel);
  const OnlineData cloud = *Cloud();
  EXPECT_TRUE(PackIn(cloud, 1)->isFinished);
  EXPECT_EQ(PackIn(cloud, 2)->currentLevel, richLevel);
  EXPECT_EQ(CloudVersion(), 2);  // the merged state went up on top of the rich copy
}

TEST_F(CloudSync, TheDeviceCredentialIsNowhereButInItsKey) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  main().OnApplicationPause(true);
  ASSERT_TRUE(RunUntil([&] { return online().Api().Waiting() == 0; }));
  const std::string credential = Credential();
  ASSERT_EQ(credential.size(), 64u);
  for (const std::string& key : device_->g.host->Store().Keys()) {
    if (key == PlayfabHandler::kCredentialKey) continue;
    EXPECT_EQ(ADV::Save().GetString(key).find(credential), std::string::npos) << key;
  }
  auto saves = store_->ListSaves(Player());
  ASSERT_TRUE(saves.Ok());
  ASSERT_FALSE(saves.value.empty());
  for (const api::SaveVersion& v : saves.value) {
    auto doc = store_->ReadSave(Player(), v.version);
    ASSERT_TRUE(doc.Ok());
    EXPECT_EQ(doc.value.body.find(credential), std::string::npos) << v.version;
  }
  for (const auto& entry : log_.Entries()) EXPECT_EQ(entry.line.find(credential), std::string::npos) << entry.line;
  std::ifstream file(device_->g.dir.File("data") + "/logs/pellumo.log");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().find(credential), std::string::npos);
}

// The settings popup's cloud entry, once connected and signed in: the versions (time, size),
// Download merges the newest into this device, and its OK restarts the game side on it.
TEST_F(CloudSync, TheSettingsCloudEntryListsTheVersionsAndDownloadMergesAndRestarts) {
  Boot();
  ASSERT_TRUE(SignedInAndSynced());
  ASSERT_TRUE(SocialLogin());
  // The first connection's reward popup is closed.
  if (main().gameStateManager.GetCurrentPopUpState() == GameState::PopUpFBConnect) {
    ASSERT_TRUE(current_->Tap("UI/PopUpCanvas/PopUpFBConnectView/Panel/Close"));
  }
  // Another device's progress is in the cloud: pack 2 further on.
  OnlineData theirs = *Cloud();
  for (Pack& p : theirs.packWrapper.ownedPacks)
    if (p.packId == 2) p.currentLevel = 5;
  const auto written = store_->WriteSave(Player(), CloudVersion(), Json::ToJson(theirs), 1'800'000'000 + 3600);
  ASSERT_TRUE(written.Ok());
  ASSERT_NE(LivePack(2)->currentLevel, 5);

  const std::string settings = "UI/PopUpCanvas/PopUpSettingView/Panel/";
  const std::string generic = "UI/PopUpCanvas/PopUpGenericView/Panel/";
  main().gameStateManager.PushStatePopUp(GameState::PopUpSettings);
  current_->g.host->Frames(30);
  EXPECT_EQ(current_->TextAt(settings + "Cloud/Toggle/Label"), "Cloud");
  // The screens, to look at: PELLUMO_TEST_SHOTS=DIR keeps them there.
  const char* kept = std::getenv("PELLUMO_TEST_SHOTS");
  const std::string shots = kept ? kept : dir_.File("shots");
  std::filesystem::create_directories(shots);
  std::string error;
  EXPECT_TRUE(current_->g.host->Screenshot(shots + "/settings_cloud.png", &error)) << error;
  ASSERT_TRUE(current_->Tap(settings + "Cloud/Toggle"));
  ASSERT_TRUE(RunUntil([&] { return main().gameStateManager.GetCurrentPopUpState() == GameState::PopUpGeneric; }));
  current_->g.host->Frames(30);
  const std::string list = current_->TextAt(generic + "Message");
  EXPECT_NE(list.find("Your cloud saves, newest first:"), std::string::npos) << list;
  // The other device's, an hour after the clock's start (09:00 UTC), among them.
  EXPECT_NE(
      list.find("\n" + PopUpSettingView::VersionLine(written.value.version, written.value.savedAt, written.value.size)),
      std::string::npos)
      << list;
  EXPECT_NE(list.find(" 09:00 "), std::string::npos) << list;
  EXPECT_TRUE(current_->g.host->Screenshot(shots + "/cloud_versions.png", &error)) << error;
  ASSERT_TRUE(current_->Tap(generic + "OK"));  // Download
  ASSERT_TRUE(RunUntil([&] {
    return current_->TextAt(generic + "Message") == "The cloud save is merged with this device's progress.";
  }));
  current_->g.host->Frames(30);
  EXPECT_TRUE(current_->g.host->Screenshot(shots + "/cloud_restored.png", &error)) << error;
  EXPECT_EQ(LivePack(2)->currentLevel, 5);
  EXPECT_EQ(current_->TextAt(generic + "OK/Label"), "OK");
  ASSERT_TRUE(current_->Tap(generic + "OK"));
  ASSERT_TRUE(RunUntil([&] { return main().gameReady && main().gameStateManager.currentState == GameState::Home; }));
  EXPECT_EQ(LivePack(2)->currentLevel, 5);
}

// Two devices of one player (each its own data folder, both logged in to the same social
// account) play different packs, and sync in either order: both end with both packs' progress,
// the same as the cloud's.
TEST_F(CloudSync, TwoDevicesOfOnePlayerEndWithTheSameMergedSave) {
  for (const bool firstLinksFirst : {true, false}) {
    SCOPED_TRACE(firstLinksFirst ? "the first device links first" : "the second device links first");
    // A server of its own for each case: the social id is linked to no account yet.
    server_.reset();
    auto opened = api::OpenStore("sqlite:" + dir_.File(firstLinksFirst ? "ab.sqlite" : "ba.sqlite"));
    ASSERT_NE(opened.store, nullptr) << opened.error;
    store_ = std::move(opened.store);
    StartServer(0);
    std::unique_ptr<HomeGame> a, b;
    // One device runs at a time (the other's data folder waits): this one starts (again).
    auto run = [&](std::unique_ptr<HomeGame>& d) {
      if (current_ && current_->g.host) current_->g.host->Quit(), current_->g.host.reset();
      if (!d) {
        d = NewDevice();
      } else {
        current_ = d.get();
        d->Reboot();
      }
      ASSERT_TRUE(SignedInAndSynced());
    };
    // Each plays its own pack while not yet linked: each on an account of its own.
    run(a);
    Play(1, 3);
    run(b);
    Play(2, 4);
    // Then each logs in to the social network, in this case's order.
    std::unique_ptr<HomeGame>& first = firstLinksFirst ? a : b;
    std::unique_ptr<HomeGame>& second = firstLinksFirst ? b : a;
    run(first);
    const std::string own = backend().playerId;
    ASSERT_TRUE(SocialLogin());
    const std::string player = backend().playerId;
    EXPECT_EQ(player, own);  // the social id was free: linked to this device's account
    run(second);
    EXPECT_NE(backend().playerId, player);
    ASSERT_TRUE(SocialLogin());
    EXPECT_EQ(backend().playerId, player);  // "taken": joined the account the social id is linked to
    const OnlineData secondState = main().CloudSaveSnapshot();
    run(first);  // starts again: its sync brings the second device's progress
    const OnlineData firstState = main().CloudSaveSnapshot();
    const OnlineData cloud = *Cloud();
    for (const OnlineData* d : {&firstState, &secondState, &cloud}) {
      ASSERT_NE(PackIn(*d, 1), nullptr);
      ASSERT_NE(PackIn(*d, 2), nullptr);
      EXPECT_EQ(PackIn(*d, 1)->currentLevel, 3);
      EXPECT_EQ(PackIn(*d, 2)->currentLevel, 4);
    }
    EXPECT_EQ(Json::ToJson(firstState.packWrapper), Json::ToJson(cloud.packWrapper));
    EXPECT_EQ(Json::ToJson(secondState.packWrapper), Json::ToJson(cloud.packWrapper));
    EXPECT_EQ(firstState.userData.coin, cloud.userData.coin);
    EXPECT_EQ(secondState.userData.coin, cloud.userData.coin);
    current_->g.host->Quit();
    current_->g.host.reset();
    current_ = nullptr;
  }
}

}  // namespace
