// What the content server can do to the game and what it must not: hostile catalogue addresses,
// a server that hangs, answers that arrive after the player moved on, two downloads of one file,
// writes that fail, and an install from before the content folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "framework/json/Record.h"
#include "platform/AtomicFile.h"
#include "platform/Checksum.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/ZipBundleLoader.h"
#include "platform/headless/ManualClock.h"
#include "support/ContentFixture.h"
#include "support/ErrorCapture.h"

namespace {

namespace fs = std::filesystem;
using contenttest::ReadFile;
using pellumo::tools::DevServer;
using pellumo::tools::Fault;
using testsupport::GameHarness;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Binary mode keeps the bytes exactly as given, which the CRC comparisons rely on. The stream is a
// temporary, so the file is closed before the function returns.
void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Temporary files of atomic writes anywhere under the folder. An empty answer means that each such
// write was either finished or cleared away.
std::vector<std::string> Temps(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (platform::IsAtomicTempName(e.path().filename().string())) found.push_back(e.path().string());
  return found;
}

bool AnyMentions(const std::vector<std::string>& messages, const std::string& part) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

// Lines of the error log file in the data folder with that category and text.
std::vector<std::string> ErrorLogLines(const fs::path& dataDir, const std::string& category, const std::string& part) {
  // A log file that doesn't exist gives no lines and so an empty answer, which a test expecting a
  // report sees as a failure.
  std::vector<std::string> found;
  std::ifstream in(dataDir / "logs" / platform::kErrorLogName);
  for (std::string line; std::getline(in, line);)
    if (line.find(" [" + category + "] ") != std::string::npos && line.find(part) != std::string::npos)
      found.push_back(line);
  return found;
}

// Adds to the shared delivery fixture the means to compare the game with its sources: the shipped
// catalogue, catalogues made for one test, and the questions read straight from the server's
// files.
class ContentSafety : public contenttest::ContentDelivery {
 protected:
  static BootupData Shipped() {
    auto doc = ADVFramework::Json::FromJson<BootupData>(ReadFile(Out() / "streaming/bootupData.txt"));
    EXPECT_TRUE(doc);
    // A failed read is recorded above, and an empty catalogue is returned so that the caller
    // doesn't dereference nothing.
    return doc.value_or(BootupData{});
  }
  // Serves a catalogue at `path`; its address.
  static std::string Serve(const std::string& path, const BootupData& doc) {
    // The text is signed after the test has made its changes, so the signature covers the altered
    // addresses and versions.
    Put(Out() / ("www" + path), testsupport::SignedCatalogueText(doc));
    return Url(path);
  }
  // The questions a pack's bundle on the server holds, read apart from the game.
  static std::string QuestionsOf(int64_t packId) {
    platform::desktop::ZipBundleLoader loader;
    std::string error;
    auto bundle = loader.LoadFromFile("x", (Out() / "www/bundles" / std::to_string(packId)).string(), &error);
    EXPECT_TRUE(bundle) << error;
    // Each step passes on an empty optional when the one before it failed, so one bad bundle ends
    // in a recorded failure and an empty string, not a crash.
    auto text = bundle ? bundle->ReadText("questions.txt", &error) : std::nullopt;
    auto questions = text ? ADVFramework::Json::FromJson<QuestionArray>(*text) : std::nullopt;
    EXPECT_TRUE(questions && !questions->data.empty());
    // Parsed and written out again, so that it compares with QuestionsIn by content and not by the
    // spacing of the server's text.
    return questions ? ADVFramework::Json::ToJson(*questions) : "";
  }
  static std::string QuestionsIn(const Pack* pack) { return pack ? ADVFramework::Json::ToJson(pack->questions) : ""; }
  static bool IsRequested(Main& main, const std::string& url) {
    const auto& rs = main.downloadManager->Requests();
    // Requests that have ended may still be in the list, so the active flag counts as well as the
    // address.
    return std::any_of(rs.begin(), rs.end(), [&](const Request& r) { return r.isActive && r.data == url; });
  }
};

}  // namespace

TEST_F(ContentSafety, SwitchingPacksWhileABundleDownloadsFillsEachPackWithItsOwnQuestions) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  // Pack 7's answer is held back so that pack 9's, asked for later, comes first.
  server_->AddFault({Fault::Kind::Delay, "/bundles/7", 1500});
  main.packSystem.SetPack(7);
  main.packSystem.BuyPack(true);
  // A few frames let pack 7's request get under way before the player moves on.
  g->host->Frames(3);
  // The player goes to another pack, whose bundle arrives first.
  main.packSystem.SetPack(9);
  main.packSystem.BuyPack(true);
  ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(9)->GetQuestionLength() > 0; }, 600));
  // The first pack's bundle is loading when the records are replaced (as a catalogue or a cloud
  // restore replaces them): its questions go to the new record.
  ASSERT_TRUE(g->RunUntil([&] { return main.assetManager.IsAssetLoaded("7"); }, 600));
  // This falls between two steps: bundle 7 is loaded, but its questions are not yet in a record.
  // The check below proves the new record starts empty, so the questions seen later were put there
  // afterwards. GetPack is called again each time because the old records are gone.
  main.packSystem.InitWithData(main.downloadManager->bootupData.packHeaders, false);
  ASSERT_EQ(main.packSystem.GetPack(7)->GetQuestionLength(), 0);
  ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(7)->GetQuestionLength() > 0; }, 600));
  g->host->Frames(3);
  for (int64_t id : {7, 9}) {
    SCOPED_TRACE(id);
    // Each pack is compared with its own bundle, in memory and in the save, so questions swapped
    // between 7 and 9 would show in either place.
    EXPECT_EQ(QuestionsIn(main.packSystem.GetPack(id)), QuestionsOf(id));
    EXPECT_TRUE(main.packSystem.GetPack(id)->IsPackFilled(main.assetManager));
    auto saved = ADV::Save().GetData<Pack>(PackSystem::GetSerializedPackName(id));
    ASSERT_TRUE(saved);
    EXPECT_EQ(QuestionsIn(&*saved), QuestionsOf(id));
  }
  // The late arrival of pack 7 must not take the player back to it.
  EXPECT_EQ(main.packSystem.currentPack()->packId, 9);
}

TEST_F(ContentSafety, HostileCatalogueAddressesAreRefusedAndTouchNothing) {
  // An unusual text that can be searched for in any file the game might have written.
  const std::string payload = "NOT CONTENT " + std::string(3000, '!');
  // The catalogue will give the payload's true CRC, so a refusal can't be put down to a mismatch:
  // it has to come from the address.
  const std::string crc = platform::Crc32Hex(Bytes(payload));
  // The server has a file for each of these names, so a request that was let through could find
  // something to fetch. "%2e%2e" is the escaped form of "..", here used literally as a file name.
  for (const char* name : {"prefs.db", "prefs.db-wal", "3", "%2e%2e"}) Put(Out() / "www/evil" / name, payload);
  testsupport::TempDir outside;
  Put(outside.Path() / "secret", payload);
  struct Case {
    const char* what;
    std::string url;
    bool packBundle;  // pack 7's bundle address, else the icons'
  } cases[] = {
      {"the save store", Url("/evil/prefs.db"), false},
      {"the store's journal", Url("/evil/prefs.db-wal"), false},
      {"another pack's bundle", Url("/evil/3"), true},
      {"the parent folder", Url("/evil/%2e%2e"), false},
      {"a local file", "file://" + outside.File("secret"), false},
      {"standard input", "file:///dev/stdin", false},
  };
  const std::string shippedIcons = ReadFile(Out() / "streaming/icons");
  const std::string shipped3 = ReadFile(Out() / "streaming/3");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BootupData doc = Shipped();
    // Points into `doc`, so the changes below alter the catalogue that is then served. It stays on
    // the icons unless the case asks for pack 7.
    Bundle* bundle = &doc.icons;
    if (c.packBundle)
      for (auto& h : doc.packHeaders)
        if (h.packId == 7) bundle = &h.bundle;
    bundle->assetURL = c.url;
    bundle->assetCRC = crc;
    // Each case gets an address of its own, hostile1.txt to hostile6.txt, so no case can be given
    // the catalogue of the one before.
    const std::string catalogue = Serve("/vexo/hostile" + std::to_string(++n) + ".txt", doc);
    // Made before the game, because the icons are refused during the boot and the message would
    // otherwise be missed.
    testsupport::ErrorCapture errors;
    auto g = Game([&](pellumo::app::HostOptions& o) { o.contentUrl = catalogue; });
    ASSERT_TRUE(g->BootToGame());
    Main& main = g->main();
    if (c.packBundle) {
      // A pack's bundle is asked for on purchase, not at boot, so this case has to buy the pack.
      // The refusal then reaches the player as the retry pop-up.
      main.packSystem.SetPack(7);
      main.packSystem.BuyPack(true);
      EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpRetry);
    }
    g->host->Wait(0.5);
    EXPECT_TRUE(AnyMentions(errors.messages, "refused " + c.url))
        << (errors.messages.empty() ? "" : errors.messages[0]);
    EXPECT_FALSE(IsRequested(main, c.url));
    // The bytes are nowhere in the data folder, and what was there is as it was.
    for (const auto& e : fs::recursive_directory_iterator(DataDir()))
      if (e.is_regular_file()) {
        EXPECT_EQ(ReadFile(e.path()).find("NOT CONTENT"), std::string::npos) << e.path();
      }
    // The names that the addresses aimed at, or stood in for, still hold the shipped bytes.
    EXPECT_EQ(ReadFile(ContentDir() / "icons"), shippedIcons);
    EXPECT_EQ(ReadFile(ContentDir() / "3"), shipped3);
    // When pack 7 carries the bad address the icons are good and their CRC is saved. When the
    // icons carry it, nothing may be saved for them.
    EXPECT_EQ(ADV::Save().GetString(GameParameter::ICONS_CRC_KEY), c.packBundle ? doc.icons.assetCRC : "");
    // A second start with the same catalogue opens the save store again, which would fail to show
    // the user's data had the store been overwritten.
    g->Restart([&](pellumo::app::HostOptions& o) { o.contentUrl = catalogue; });
    ASSERT_TRUE(g->BootToGame());
    EXPECT_TRUE(ADV::Save().HasKey(GameParameter::USER_DATA_KEY));  // the store survived
  }
}

TEST_F(ContentSafety, AHangingServerNeverHoldsTheBootPastItsDeadline) {
  struct Case {
    const char* what;
    const char* hang;
    bool firstRun;
    RequestType stillRunning;
  } cases[] = {
      {"first run, the catalogue hangs", "/vexo/", true, RequestType::BootupData},
      {"a later start, the time service hangs", "/time", false, RequestType::OnlineTime},
  };
  // The number of packs the game must have when it boots without the server's answer.
  const size_t shippedPacks = Shipped().packHeaders.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // A server of its own: a hanging answer holds a connection until the server stops.
    auto server = DevServer::Start({(Out() / "www").string(), 0, {}}, &error);
    ASSERT_NE(server, nullptr) << error;
    auto on = [&](pellumo::app::HostOptions& o) {
      o.contentUrl = server->BaseUrl() + "/vexo/android/live/apiAmazon2.txt";
      o.timeUrl = server->BaseUrl() + "/time";
    };
    auto g = Game(on);
    if (!c.firstRun) {
      ASSERT_TRUE(g->BootToGame());
      // The first boot is healthy, and only then does the server begin to hang; set earlier, the
      // fault would make the first run the slow one.
      server->AddFault({Fault::Kind::Hang, c.hang, 0});
      g->Restart([&](pellumo::app::HostOptions& o) {
        o.streamingDir = (Out() / "streaming").string();
        on(o);
      });
    } else {
      // On a first run there is no earlier boot to protect, so the fault is in place before the
      // game asks for anything.
      server->AddFault({Fault::Kind::Hang, c.hang, 0});
    }
    // Measured on the host's own clock, as the difference from this point, so the time spent on
    // the earlier boot doesn't count.
    const double start = g->host->Clock()->SecondsSinceStartup();
    ASSERT_TRUE(g->BootToGame());
    const double boot = g->host->Clock()->SecondsSinceStartup() - start;
    // The two bounds leave half a second either side of the deadline: a longer boot was held up,
    // and a shorter one never waited.
    EXPECT_LE(boot, DownloadManager::kBootDeadlineSeconds + 0.5);
    EXPECT_GE(boot, DownloadManager::kBootDeadlineSeconds - 0.5);  // it did wait for the server until then
    Main& main = g->main();
    EXPECT_EQ(main.gameStateManager.currentState, GameState::Home);
    // The home screen is reached with the full set of shipped packs and the icons, not with an
    // empty catalogue.
    EXPECT_EQ(main.packSystem.packs.size(), shippedPacks);
    EXPECT_TRUE(main.assetManager.IsAssetLoaded("icons"));
    // The request goes on behind the home screen.
    const auto& rs = main.downloadManager->Requests();
    EXPECT_TRUE(
        std::any_of(rs.begin(), rs.end(), [&](const Request& r) { return r.isActive && r.type == c.stillRunning; }));
    // The game ends here, while the server it still has a request open with is alive; the server
    // goes at the end of the pass.
    g.reset();
  }
}

TEST_F(ContentSafety, ACatalogueThatArrivesAfterTheBootIsTakenAtTheNextStart) {
  BootupData late = Shipped();
  // The version is the only difference from the shipped catalogue, so it alone tells which of the
  // two is in use.
  late.version = "2";
  const std::string catalogue = Serve("/vexo/late.txt", late);
  // Held back for longer than the boot waits. The check that the booted version isn't "2" confirms
  // it.
  server_->AddFault({Fault::Kind::Delay, "/vexo/late.txt", 6500});
  auto g = Game([&](pellumo::app::HostOptions& o) { o.contentUrl = catalogue; });
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  const std::string bootVersion = main.ContentVersion();
  ASSERT_NE(bootVersion, "2");
  const size_t packs = main.packSystem.packs.size();
  ASSERT_TRUE(g->RunUntil(
      [&] {
        // The save store is polled, not the running game, since the store is where a late
        // catalogue first appears.
        auto stored = ADV::Save().GetData<BootupData>(GameParameter::BOOTUP_DATA_KEY);
        return stored && stored->version == "2";
      },
      600));
  // Kept, not swapped in under the running game.
  EXPECT_EQ(main.ContentVersion(), bootVersion);
  EXPECT_EQ(main.packSystem.packs.size(), packs);
  g->Restart([](pellumo::app::HostOptions& o) {
    o.streamingDir = (Out() / "streaming").string();
    // Nothing is expected to answer at port 1, so version "2" can now come only from what was
    // stored on the earlier run.
    o.contentUrl = "http://127.0.0.1:1/vexo/late.txt";
    o.timeUrl = "http://127.0.0.1:1/time";
  });
  ASSERT_TRUE(g->BootToGame());
  EXPECT_EQ(g->main().ContentVersion(), "2");
}

TEST_F(ContentSafety, TwoRequestsForOneAddressAtOnceBothEndWell) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  const PackHeaderData* header = main.packSystem.GetPackHeader(12);
  ASSERT_NE(header, nullptr);
  // The delay keeps the first request open while the second is made; without it the first might
  // end before the two could overlap.
  server_->AddFault({Fault::Kind::Delay, "/bundles/12", 300});
  testsupport::ErrorCapture errors;
  main.packSystem.SetPack(12);
  main.packSystem.BuyPack(true);
  // The purchase has already asked for this bundle. The direct call asks again, and the count of 2
  // below shows that the requests are not merged, so both will write the same file.
  main.downloadManager->Download(header->bundle, RequestType::Asset, false, 12);
  EXPECT_EQ(std::count_if(main.downloadManager->Requests().begin(), main.downloadManager->Requests().end(),
                          [&](const Request& r) { return r.isActive && r.data == header->bundle.assetURL; }),
            2);
  // Waits until neither request is active, not just until the first has finished.
  ASSERT_TRUE(g->RunUntil([&] { return !IsRequested(main, header->bundle.assetURL); }, 600));
  g->host->Frames(3);
  EXPECT_EQ(errors.messages, std::vector<std::string>{});
  // Both files are checked against the catalogue's CRCs, since two writers of one name could leave
  // mixed or cut-off contents.
  EXPECT_EQ(platform::Crc32Hex(Bytes(ReadFile(ContentDir() / "12"))), header->bundle.assetCRC);
  EXPECT_EQ(platform::Crc32Hex(Bytes(ReadFile(ContentDir() / "12.manifest"))), header->bundle.manifestCRC);
  EXPECT_EQ(QuestionsIn(main.packSystem.GetPack(12)), QuestionsOf(12));
  EXPECT_EQ(Temps(DataDir()), std::vector<std::string>{});
}

// In the release configuration, which discards the game's own log lines: the reports reach the
// error log file all the same.
TEST_F(ContentSafety, WriteAndCrcFailuresAreReportedAndTheCrcWaitsForItsFile) {
  // The icons on disk are an older build's (here another bundle), so the catalogue's are fetched.
  const std::string olderIcons = ReadFile(Out() / "streaming/3");
  struct Case {
    const char* what;
    std::optional<Fault> fault;
    bool iconsIsAFolder;
    const char* reported;
  } cases[] = {
      {"the icons fail their CRC", Fault{Fault::Kind::Alter, "/bundles/icons", 10}, false, "CRC mismatch"},
      {"the icons can't be written", std::nullopt, true, "cannot rename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The server outlives each pass, so a fault left from the case before would spoil this one's
    // healthy first boot.
    server_->ClearFaults();
    auto g = Game();
    ASSERT_TRUE(g->BootToGame());
    // The next start finds the icons changed.
    ADV::Save().SetString(GameParameter::ICONS_CRC_KEY, "");
    // Added after the healthy boot, so it meets only the fetch made by the next start.
    if (c.fault) server_->AddFault(*c.fault);
    fs::path dataDir = DataDir();
    // The files are changed while no game is running, and Start then boots on the same data
    // folder.
    g->host->Quit();
    fs::remove(dataDir / "content/icons");
    // A file can't be renamed onto a folder, so the download itself is good and the write fails at
    // its last step.
    if (c.iconsIsAFolder) Put(dataDir / "content/icons/keep", "kept");
    else Put(dataDir / "content/icons", olderIcons);
    // Begins after the first boot, so it holds only what the second start reports.
    testsupport::ErrorCapture errors;
    g->Start([](pellumo::app::HostOptions& o) {
      o.streamingDir = (Out() / "streaming").string();
      o.contentUrl = Url("/vexo/android/live/apiAmazon2.txt");
      o.timeUrl = Url("/time");
      o.release = true;
    });
    ASSERT_TRUE(g->BootToGame());
    g->host->Wait(0.5);
    EXPECT_TRUE(AnyMentions(errors.messages, c.reported)) << (errors.messages.empty() ? "" : errors.messages[0]);
    // The report has to be in the log file as well as in the captured messages, under the category
    // Content.
    EXPECT_FALSE(ErrorLogLines(dataDir, "Content", c.reported).empty());
    // The CRC stays empty because its file was never put in place. Saved too early, it would make
    // the next start take the old icons for the new ones and never fetch them.
    EXPECT_EQ(ADV::Save().GetString(GameParameter::ICONS_CRC_KEY), "");
    // What was there before the failed write is kept: the folder with its file, or the older icons
    // byte for byte.
    if (c.iconsIsAFolder) EXPECT_EQ(ReadFile(ContentDir() / "icons/keep"), "kept");
    else EXPECT_EQ(ReadFile(ContentDir() / "icons"), olderIcons);
    EXPECT_EQ(Temps(DataDir()), std::vector<std::string>{});
  }
}

TEST_F(ContentSafety, AnOlderInstallMovesItsFilesIntoTheContentFolderOnce) {
  auto g = Game();
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  // A bought pack gives the install a downloaded bundle, whose move can be followed by its
  // contents and by the server's count.
  main.packSystem.SetPack(11);
  main.packSystem.BuyPack(true);
  ASSERT_TRUE(g->RunUntil([&] { return main.packSystem.GetPack(11)->GetQuestionLength() > 0; }, 600));
  const fs::path data = DataDir();
  g->host->Quit();
  // The layout before the content folder: everything at the top, beside the store.
  std::vector<std::string> names;
  // The names are gathered first because renaming entries while walking the same folder could
  // upset the walk.
  for (const auto& e : fs::directory_iterator(data / "content")) names.push_back(e.path().filename().string());
  for (const std::string& name : names) fs::rename(data / "content" / name, data / name);
  // This removes only an empty folder and throws otherwise, so it also proves that everything was
  // moved out.
  fs::remove(data / "content");
  // Stands for a download that was cut off under the old layout. It is to be deleted, not moved
  // with the rest.
  Put(data / "11.download", "half a download");
  const std::string bundle11 = ReadFile(data / "11");
  // The count before the restart; the end of the test compares it to show that the bundle wasn't
  // asked for again.
  const uint64_t requests11 = server_->RequestCount("/bundles/11");

  g->Start([](pellumo::app::HostOptions& o) {
    o.streamingDir = (Out() / "streaming").string();
    o.contentUrl = Url("/vexo/android/live/apiAmazon2.txt");
    o.timeUrl = Url("/time");
  });
  ASSERT_TRUE(g->BootToGame());
  // Each file must be gone from the top as well as present in the content folder: a move, not a
  // copy.
  for (const std::string& name : names) {
    EXPECT_FALSE(fs::exists(data / name)) << name;
    EXPECT_TRUE(fs::exists(data / "content" / name)) << name;
  }
  EXPECT_FALSE(fs::exists(data / "11.download"));
  // The save store isn't content, so it stays at the top of the data folder.
  EXPECT_TRUE(fs::exists(data / "prefs.db"));
  EXPECT_EQ(ReadFile(data / "content/11"), bundle11);
  // The bought pack plays from the moved bundle: nothing was downloaded again.
  EXPECT_TRUE(g->main().assetManager.IsAssetLoaded("11"));
  EXPECT_TRUE(g->main().packSystem.GetPack(11)->IsPackFilled(g->main().assetManager));
  EXPECT_EQ(server_->RequestCount("/bundles/11"), requests11);
}
