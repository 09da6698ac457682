// Content delivery through the real game: the sample content built into a temp folder, served
// on loopback by the dev server, downloaded with real HTTP and read from real zip bundles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "ContentBuilder.h"
#include "DevServer.h"
#include "Driver.h"
#include "config/CopyManager.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameParameter.h"
#include "core/UIManager.h"
#include "framework/json/Record.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Text.h"
#include "home/HomeView.h"
#include "home/PopUpPackView.h"
#include "platform/AtomicFile.h"
#include "platform/BundleLoader.h"
#include "platform/Checksum.h"
#include "platform/PreferenceStore.h"
#include "popups/BootUpView.h"
#include "popups/PopUpLoadingView.h"
#include "popups/PopUpRetryView.h"
#include "support/ContentFixture.h"
#include "support/GameHarness.h"

namespace fs = std::filesystem;
using contenttest::ContentDelivery;
using contenttest::ReadFile;
using pellumo::tools::DevServer;
using pellumo::tools::Fault;
using testsupport::GameHarness;

namespace {

std::string TextOf(GameHarness& g, const std::string& path) {
  ADVFramework::Node* node = g.host->FindNode(path);
  auto* text = node ? node->GetBehaviour<ADVFramework::Text>() : nullptr;
  return text ? text->text : "<no text at " + path + ">";
}

}  // namespace

TEST_F(ContentDelivery, AFirstRunCopiesTheShippedFilesBeforeAskingTheTimeThenDownloads) {
  const uint64_t timeBefore = server_->RequestCount("/time");
  auto g = Game();
  bool sawTimeEarly = false;
  bool sawCatalogueEarly = false;  // the catalogue saved while a shipped file is not whole yet
  ASSERT_TRUE(g->RunUntil([&] {
    size_t present = 0, whole = 0;
    for (auto f : GameParameter::SHIPPED_FILES) {
      const fs::path target = ContentDir() / std::string(f);
      present += fs::exists(target);
      whole += fs::is_regular_file(target) && ReadFile(target) == ReadFile(Out() / "streaming" / std::string(f));
    }
    if (present < 17 && server_->RequestCount("/time") > timeBefore) sawTimeEarly = true;
    if (whole < 17 && ADV::Save().HasKey(GameParameter::BOOTUP_DATA_KEY)) sawCatalogueEarly = true;
    return g->main().gameReady;
  }));
  EXPECT_FALSE(sawTimeEarly);
  EXPECT_FALSE(sawCatalogueEarly);
  EXPECT_GT(server_->RequestCount("/time"), timeBefore);
  EXPECT_TRUE(g->main().timeManager.HasOnlineTime());
  // The downloaded catalogue is in force and the shipped packs' bundles are loaded.
  Main& main = g->main();
  EXPECT_EQ(main.packSystem.packs.size(), main.downloadManager->bootupData.packHeaders.size());
  EXPECT_GE(main.packSystem.packs.size(), 10u);
  EXPECT_TRUE(main.assetManager.IsAssetLoaded("icons"));
  EXPECT_TRUE(main.assetManager.IsAssetLoaded("1"));  // the initial pack
  const std::string iconsCrc = main.downloadManager->bootupData.icons.assetCRC;
  EXPECT_EQ(ADV::Save().GetString(GameParameter::ICONS_CRC_KEY), iconsCrc);
}

TEST_F(ContentDelivery, EqualIconsCrcDownloadsNothing) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  g->Restart([](pellumo::app::HostOptions& o) {
    o.streamingDir = (Out() / "streaming").string();
    o.contentUrl = Url("/vexo/android/live/apiAmazon2.txt");
    o.timeUrl = Url("/time");
  });
  const uint64_t icons = server_->RequestCount("/bundles/icons");
  const uint64_t promos = server_->RequestCount("/bundles/promos");
  const uint64_t catalogue = server_->RequestCount("/vexo/");
  ASSERT_TRUE(g->BootToGame());
  EXPECT_EQ(server_->RequestCount("/vexo/"), catalogue + 1);
  EXPECT_EQ(server_->RequestCount("/bundles/icons"), icons);
  EXPECT_EQ(server_->RequestCount("/bundles/promos"), promos);
}

// A first run asks only for what it does not already hold: the shipped icons are the
// catalogue's (not fetched again), the shipped promotions an older build's (fetched).
TEST_F(ContentDelivery, AShippedBundleThatIsTheCataloguesIsKeptAndAnOlderOneIsDownloaded) {
  testsupport::TempDir shipped;
  fs::copy(Out() / "streaming", shipped.Path(), fs::copy_options::recursive);
  fs::copy_file(Out() / "streaming/3", shipped.Path() / "promos", fs::copy_options::overwrite_existing);
  const uint64_t icons = server_->RequestCount("/bundles/icons");
  const uint64_t promos = server_->RequestCount("/bundles/promos");
  auto g = Game([&](pellumo::app::HostOptions& o) { o.streamingDir = shipped.Path().string(); });
  ASSERT_TRUE(g->BootToGame());
  const BootupData& doc = g->main().downloadManager->bootupData;
  EXPECT_EQ(server_->RequestCount("/bundles/icons"), icons);
  EXPECT_EQ(server_->RequestCount("/bundles/promos"), promos + 2);  // the bundle and its manifest
  EXPECT_EQ(ADV::Save().GetString(GameParameter::ICONS_CRC_KEY), doc.icons.assetCRC);
  EXPECT_EQ(ADV::Save().GetString(GameParameter::PROMOS_CRC_KEY), doc.crossPromos.assetCRC);
  EXPECT_EQ(ReadFile(ContentDir() / "promos"), ReadFile(Out() / "www/bundles/promos"));
  EXPECT_TRUE(g->main().assetManager.IsAssetLoaded("icons"));
  EXPECT_TRUE(g->main().assetManager.IsAssetLoaded("promos"));
}

TEST_F(ContentDelivery, TheCrcCheckIsExactAndLowerCase) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  const std::vector<uint8_t> bytes{'p', 'e', 'l', 'l', 'u', 'm', 'o'};
  const std::string crc = platform::Crc32Hex(bytes);
  ASSERT_EQ(crc.size(), 8u);
  Request r;
  r.crc = crc;
  EXPECT_TRUE(g->main().downloadManager->IsAssetValid(bytes, r));
  std::string upper = crc;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, crc);  // the fixture's CRC has letters
  r.crc = upper;
  EXPECT_FALSE(g->main().downloadManager->IsAssetValid(bytes, r));
  r.crc = "";
  EXPECT_FALSE(g->main().downloadManager->IsAssetValid(bytes, r));
}

TEST_F(ContentDelivery, AnAssetIsWrittenUnderItsPackIdAndLoadedOnlyForAPackOfTheCatalogue) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  const PackHeaderData* header = main.packSystem.GetPackHeader(12);
  ASSERT_NE(header, nullptr);
  // No pack named: there is no name to write it under.
  main.downloadManager->Download(header->bundle, RequestType::Asset, false);
  EXPECT_TRUE(std::none_of(main.downloadManager->Requests().begin(), main.downloadManager->Requests().end(),
                           [](const Request& r) { return r.isActive; }));

  // A pack the catalogue does not list (its record is gone): written, not loaded.
  Bundle renamed = header->bundle;
  for (const char* ext : {"", ".manifest"})
    fs::copy_file(Out() / ("www/bundles/12" + std::string(ext)), Out() / ("www/bundles/777" + std::string(ext)),
                  fs::copy_options::overwrite_existing);
  renamed.assetURL = Url("/bundles/777");
  renamed.manifestURL = Url("/bundles/777.manifest");
  main.downloadManager->Download(renamed, RequestType::Asset, false, 777);
  ASSERT_TRUE(
      g->RunUntil([&] { return fs::exists(ContentDir() / "777") && fs::exists(ContentDir() / "777.manifest"); }));
  g->host->Wait(0.5);
  EXPECT_FALSE(main.assetManager.IsAssetLoaded("777"));

  // With no current pack, a pack's bundle still goes to that pack.
  main.packSystem.ClearCurrentPack();
  main.downloadManager->Download(header->bundle, RequestType::Asset, false, 12);
  ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(12)->GetQuestionLength() > 0; }));
  EXPECT_TRUE(main.assetManager.IsAssetLoaded("12"));
  EXPECT_TRUE(main.packSystem.GetPack(12)->IsPackFilled(main.assetManager));
  EXPECT_NE(ADV::Save().GetString("pack_12").find("imageName"), std::string::npos);  // and saved
}

TEST_F(ContentDelivery, FourFailedAttemptsOfAnAssetEndInTheRetryPopup) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  server_->AddFault({Fault::Kind::Status, "/bundles/9", 503});
  const uint64_t before = server_->RequestCount("/bundles/9") - server_->RequestCount("/bundles/9.manifest");
  main.packSystem.SetPack(9);
  main.packSystem.BuyPack(true);
  ASSERT_TRUE(g->RunUntil([&] { return main.gameStateManager.GetCurrentPopUpState() == GameState::PopUpRetry; }));
  const uint64_t asset = server_->RequestCount("/bundles/9") - server_->RequestCount("/bundles/9.manifest") - before;
  EXPECT_EQ(asset, 4u);
  EXPECT_FALSE(fs::exists(ContentDir() / "9"));
  // It says why, and its Retry asks for the pack again.
  auto* retry = main.uiManager->Get<PopUpRetryView>();
  EXPECT_EQ(retry->Failure(), DownloadFailure::ServerError);
  EXPECT_EQ(TextOf(*g, "UI/PopUpCanvas/PopUpRetryView/Panel/Message"), ADV::Copy().GetCopy("STR_DL_FAILED_SERVER"));
  server_->ClearFaults();
  bool hit = false;
  std::string error;
  ASSERT_TRUE(g->host->Tap("UI/PopUpCanvas/PopUpRetryView/Panel/Retry", &hit, &error)) << error;
  EXPECT_TRUE(hit);
  ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(9)->GetQuestionLength() > 0; }));
  EXPECT_TRUE(fs::exists(ContentDir() / "9"));
}

// A pack bought from its popup whose download fails: the popup's failed panel says why, in the
// player's words, and its button downloads the pack again.
TEST_F(ContentDelivery, APackThatCannotDownloadSaysWhyAndItsRetryBringsIt) {
  struct Case {
    const char* what;
    Fault fault;
    DownloadFailure why;
  } cases[] = {
      {"the server answers 503", {Fault::Kind::Status, "/bundles/9", 503}, DownloadFailure::ServerError},
      {"the transfer breaks off", {Fault::Kind::Truncate, "/bundles/9", 100}, DownloadFailure::Offline},
      {"the file arrives damaged", {Fault::Kind::Alter, "/bundles/9", 10}, DownloadFailure::BadFile},
  };
  const std::string failed = "UI/PopUpCanvas/PopUpPackView/Panel/PopUpDownloadFailed/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_->ClearFaults();
    server_->AddFault(c.fault);
    auto g = Game();
    ASSERT_TRUE(g->BootToGame());
    Main& main = g->main();
    auto* popup = main.uiManager->Get<PopUpPackView>();
    main.packSystem.SetPack(9);
    main.packSystem.OpenPack();
    ASSERT_EQ(popup->Mode(), GameState::PopUpGetNow);
    popup->DownloadAndBuyPack();
    ASSERT_TRUE(
        g->RunUntil([&] { return main.gameStateManager.GetCurrentPopUpState() == GameState::PopUpDownloadFailed; }));
    EXPECT_EQ(popup->ShownFailure(), c.why);
    EXPECT_EQ(TextOf(*g, failed + "Description"), ADV::Copy().GetCopy(DownloadFailureCopyKey(c.why)));
    EXPECT_TRUE(g->host->FindNode(failed + "Retry")->ActiveInHierarchy());
    EXPECT_FALSE(popup->IsDownloading());
    EXPECT_FALSE(fs::exists(ContentDir() / "9"));

    server_->ClearFaults();
    bool hit = false;
    std::string error;
    ASSERT_TRUE(g->host->Tap(failed + "Retry", &hit, &error)) << error;
    EXPECT_TRUE(hit);
    ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(9)->GetQuestionLength() > 0; }));
    EXPECT_NE(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpDownloadFailed);
  }
}

// Offline is no answer at all from the content server: the home screen says so with a badge and
// plays from the device; an error status or a broken transfer is an answer.
TEST_F(ContentDelivery, OnlyNoAnswerAtAllIsOffline) {
  struct Case {
    const char* what;
    std::optional<Fault> fault;
    bool serverDown;
    bool offline;
  } cases[] = {
      {"nobody listens", std::nullopt, true, true},
      {"every answer is 503", Fault{Fault::Kind::Status, "", 503}, false, false},
      {"the catalogue breaks off", Fault{Fault::Kind::Truncate, "/vexo/", 100}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_->ClearFaults();
    if (c.fault) server_->AddFault(*c.fault);
    auto g = Game([&](pellumo::app::HostOptions& o) {
      if (c.serverDown) {
        o.contentUrl = "http://127.0.0.1:1/vexo/android/live/apiAmazon2.txt";
        o.timeUrl = "http://127.0.0.1:1/time";
      }
    });
    ASSERT_TRUE(g->BootToGame());
    Main& main = g->main();
    ASSERT_TRUE(g->RunUntil([&] { return main.downloadManager->IsBootUpRequestFinished(); }));
    g->host->Frame();
    EXPECT_EQ(main.gameStateManager.currentState, GameState::Home);
    EXPECT_EQ(main.downloadManager->IsOffline(), c.offline);
    EXPECT_EQ(main.uiManager->Get<HomeView>()->OfflineBadgeShown(), c.offline);
    EXPECT_GE(main.packSystem.packs.size(), 6u);
  }
}

TEST_F(ContentDelivery, TheOfflineBadgeGoesOnceTheServerAnswersAgain) {
  // A server that was there and is gone: the game starts against its address.
  std::string error;
  auto later = DevServer::Start({(Out() / "www").string(), 0, {}}, &error);
  ASSERT_NE(later, nullptr) << error;
  const int port = later->Port();
  const std::string base = later->BaseUrl();
  later.reset();
  auto g = Game([&](pellumo::app::HostOptions& o) {
    o.contentUrl = base + "/vexo/android/live/apiAmazon2.txt";
    o.timeUrl = base + "/time";
  });
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  HomeView* home = main.uiManager->Get<HomeView>();
  ASSERT_TRUE(g->RunUntil([&] { return home->OfflineBadgeShown(); }, 120));
  EXPECT_EQ(TextOf(*g, "UI/MainCanvas/HomeView/OfflineBadge/Label"), ADV::Copy().GetCopy("STR_HOME_OFFLINE"));
  // Still gone at the next probe: the badge stays.
  g->host->Wait(static_cast<float>(DownloadManager::kOfflineProbeSeconds) + 1);
  EXPECT_TRUE(home->OfflineBadgeShown());

  later = DevServer::Start({(Out() / "www").string(), port, {}}, &error);
  ASSERT_NE(later, nullptr) << error;
  ASSERT_TRUE(g->RunUntil([&] { return !home->OfflineBadgeShown(); }, 60 * 25));
  EXPECT_FALSE(main.downloadManager->IsOffline());
  EXPECT_GE(later->RequestCount("/time"), 1u);
}

// The boot bar counts the bytes of the catalogue as they arrive, not only finished files: the
// time answer is its first tenth and the catalogue the next half.
TEST_F(ContentDelivery, TheBootBarMovesWithTheCatalogueBytes) {
  const auto size = static_cast<double>(fs::file_size(Out() / "www/vexo/android/live/apiAmazon2.txt"));
  // About three seconds for the catalogue.
  server_->AddFault({Fault::Kind::Slow, "/vexo/", 4000});
  auto g = Game();
  Main& main = g->main();
  float last = 0;
  std::set<int> midway;  // the bar's percents while part of the catalogue is in
  for (int i = 0; i < 1200 && !main.gameReady; ++i) {
    g->host->Frame();
    const float bar = main.bootUpView->Progress();
    EXPECT_GE(bar, last) << "frame " << i;
    last = bar;
    for (const Request& r : main.downloadManager->Requests()) {
      if (!r.isActive || r.type != RequestType::BootupData || !r.webRequest) continue;
      const double got = static_cast<double>(r.webRequest->BytesDownloaded());
      if (got <= 0 || got >= size) continue;
      EXPECT_NEAR(bar, 0.1 + 0.5 * got / size, 0.03) << "frame " << i << ", " << got << " bytes";
      midway.insert(static_cast<int>(bar * 100));
    }
  }
  ASSERT_TRUE(main.gameReady);
  EXPECT_GE(midway.size(), 5u);
  EXPECT_EQ(main.downloadManager->BootProgress(), 1.0f);
}

TEST_F(ContentDelivery, FailuresAtBootKeepWhatIsOnDisk) {
  struct Case {
    const char* what;
    std::optional<Fault> fault;
    bool serverDown;
  } cases[] = {
      {"server down", std::nullopt, true},
      {"truncated icons", Fault{Fault::Kind::Truncate, "/bundles/icons", 100}, false},
      {"altered icons (wrong CRC)", Fault{Fault::Kind::Alter, "/bundles/icons", 10}, false},
      {"catalogue unavailable", Fault{Fault::Kind::Status, "/vexo/", 500}, false},
  };
  const std::string shippedIcons = ReadFile(Out() / "streaming/icons");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_->ClearFaults();
    if (c.fault) server_->AddFault(*c.fault);
    auto g = Game([&](pellumo::app::HostOptions& o) {
      if (c.serverDown) {
        o.contentUrl = "http://127.0.0.1:1/vexo/android/live/apiAmazon2.txt";
        o.timeUrl = "http://127.0.0.1:1/time";
      }
    });
    ASSERT_TRUE(g->BootToGame());
    EXPECT_EQ(g->main().gameStateManager.currentState, GameState::Home);
    // The copy shipped with the app is intact, and nothing half-written is left beside it.
    EXPECT_EQ(ReadFile(ContentDir() / "icons"), shippedIcons);
    for (const fs::path& folder : {DataDir(), ContentDir()})
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_FALSE(platform::IsAtomicTempName(e.path().filename().string())) << e.path();
    EXPECT_GE(g->main().packSystem.packs.size(), 6u);  // the shipped catalogue is in force
  }
}

TEST(DownloadFileNames, OnlyPlainNamesAreWritten) {
  struct Case {
    const char* url;
    std::optional<std::string> name;
  } cases[] = {
      {"http://h/bundles/7", "7"},
      {"http://h/bundles/icons.manifest?v=3", "icons.manifest"},
      {"http://h/bundles/a%20b", "a b"},
      {"http://h/bundles/%2e%2e%2f", std::nullopt},
      {"http://h/bundles/..%2f", std::nullopt},
      {"http://h/bundles/", std::nullopt},
      {"http://h/bundles//", std::nullopt},
      {"http://h/bundles/%00", std::nullopt},
      {"http://h/bundles/x%00y", std::nullopt},
      {"http://h/bundles/%2e%2e", std::nullopt},
      {"http://h/bundles/.", std::nullopt},
      {"http://h/bundles/a%5cb", std::nullopt},
      {"http://h/bundles/bad%zz", std::nullopt},
      {"http://h", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DownloadManager::FileNameFor(c.url), c.name) << c.url;
}

TEST_F(ContentDelivery, TheDriverBuysAPackAndListsItsDownload) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  pellumo::app::Driver d(*g->host);
  server_->AddFault({Fault::Kind::Delay, "/bundles/14", 400});
  const std::string bought = d.Execute("buy 14");
  EXPECT_NE(bought.find(R"({"ok":true,"pack":14})"), std::string::npos) << bought;
  const std::string downloads = d.Execute("downloads");
  EXPECT_NE(downloads.find(R"("type":"Asset","url":")" + Url("/bundles/14") + R"(","attempts":1)"), std::string::npos)
      << downloads;
  EXPECT_NE(downloads.find(R"("type":"AssetManifest")"), std::string::npos);
  ASSERT_TRUE(g->RunUntil([&] { return g->main().packSystem.GetPack(14)->GetQuestionLength() > 0; }));
  EXPECT_NE(d.Execute("state").find(R"("pack":14,"level":1)"), std::string::npos);
  EXPECT_NE(d.Execute("downloads").find(R"("downloads":[])"), std::string::npos);
  EXPECT_EQ(d.Execute("buy 999").rfind(R"({"ok":false)", 0), 0u);
  EXPECT_EQ(d.Execute("buy x").rfind(R"({"ok":false)", 0), 0u);
}

// The executable's driver against the server: the first run reaches Home on the downloaded
// catalogue, and a downloadable pack bought through it arrives with its questions.
TEST_F(ContentDelivery, TheDriverProcessBootsOnTheServerAndInstallsABoughtPack) {
  testsupport::TempDir run;
  const std::string commands = run.File("commands.txt");
  std::ofstream(commands) << "wait 10\nstate\nbuy 11\nwait 10\nstate\npref pack_11\nquit\n";
  const std::string cmd = std::string(PELLUMO_BINARY) + " --headless --drive --data-dir " + run.File("data") +
                          " --streaming-dir " + (Out() / "streaming").string() + " --content-url " +
                          Url("/vexo/android/live/apiAmazon2.txt") + " --time-url " + Url("/time") +
                          " --api-url file://" + run.File("no-api") + " < " + commands + " 2>" + run.File("log.txt");
  const uint64_t catalogue = server_->RequestCount("/vexo/");
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> lines(1);
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += static_cast<char>(c);
  }
  ASSERT_EQ(pclose(p), 0);
  lines.pop_back();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_NE(lines[1].find(R"("state":"Home")"), std::string::npos) << lines[1];
  EXPECT_EQ(server_->RequestCount("/vexo/"), catalogue + 1);  // the downloaded catalogue
  EXPECT_NE(lines[4].find(R"("pack":11,"level":1)"), std::string::npos) << lines[4];
  // The saved record holds the pack's questions, read from its checked bundle.
  EXPECT_NE(lines[5].find(R"(\"isPurchased\":true)"), std::string::npos) << lines[5].substr(0, 200);
  EXPECT_NE(lines[5].find(R"(\"imageName\":)"), std::string::npos);
  EXPECT_TRUE(fs::exists(run.Path() / "data/content/11"));
  const std::string bundle = ReadFile(run.Path() / "data/content/11");
  const std::vector<uint8_t> bytes(bundle.begin(), bundle.end());
  auto catalogueDoc = ADVFramework::Json::FromJson<BootupData>(ReadFile(Out() / "streaming/bootupData.txt"));
  ASSERT_TRUE(catalogueDoc);
  std::string expected;
  for (const auto& h : catalogueDoc->packHeaders)
    if (h.packId == 11) expected = h.bundle.assetCRC;
  EXPECT_EQ(platform::Crc32Hex(bytes), expected);
}

// Neither time service answering (the content server's /time and the API's), each check asks
// each of them once: the boot's, and one made later. A late answer to a check is worth nothing,
// so nothing is tried again until the next check.
TEST_F(ContentDelivery, EachTimeCheckAsksBothTimeServicesOnceWhenNeitherAnswers) {
  server_->AddFault({Fault::Kind::Status, "/time", 503});
  server_->AddFault({Fault::Kind::Status, "/api/", 503});
  const uint64_t contentBefore = server_->RequestCount("/time");
  const uint64_t apiBefore = server_->RequestCount("/api/time");
  auto g = Game([](pellumo::app::HostOptions& o) { o.apiUrl = Url("/api"); });
  ASSERT_TRUE(g->BootToGame());
  g->host->Wait(4);  // long past the API's first backoff
  EXPECT_EQ(server_->RequestCount("/time") - contentBefore, 1u);
  EXPECT_EQ(server_->RequestCount("/api/time") - apiBefore, 1u);
  EXPECT_FALSE(g->main().timeManager.HasOnlineTime());

  g->main().CheckOnlineTime();
  g->host->Wait(PopUpLoadingView::kOnlineTimeTimeout + 1);
  EXPECT_EQ(server_->RequestCount("/time") - contentBefore, 2u);
  EXPECT_EQ(server_->RequestCount("/api/time") - apiBefore, 2u);
  // The check's wait is over: its popup has closed.
  EXPECT_NE(g->main().gameStateManager.GetCurrentPopUpState(), GameState::PopUpLoading);
}
