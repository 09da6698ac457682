// What the game takes from the content server only when it can trust it: a catalogue signed with
// the catalogue key and not older than the one it holds, within the content limits, and bundles
// within them too. Each refusal leaves the game on Home with what it had, nothing of it stored.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <random>

#include "ContentBuilder.h"
#include "config/AppConfig.h"
#include "content/ContentLimits.h"
#include "content/DownloadManager.h"
#include "content/SignedCatalogue.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "framework/json/Record.h"
#include "platform/Checksum.h"
#include "platform/Signature.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "support/ContentFixture.h"
#include "support/ErrorCapture.h"

namespace {

namespace fs = std::filesystem;
using contenttest::ReadFile;

void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Crc(const std::string& s) {
  return platform::Crc32Hex(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class CatalogueTrust : public contenttest::ContentDelivery {
 protected:
  static BootupData Shipped() {
    auto doc = ADVFramework::Json::FromJson<BootupData>(ReadFile(Out() / "streaming/bootupData.txt"));
    EXPECT_TRUE(doc);
    return doc.value_or(BootupData{});
  }
  // Serves that text as the catalogue at `path`; a game that boots on it.
  std::unique_ptr<testsupport::GameHarness> GameOn(const std::string& path, const std::string& text) {
    Put(Out() / ("www" + path), text);
    return Game([url = Url(path)](pellumo::app::HostOptions& o) { o.contentUrl = url; });
  }
  static std::optional<BootupData> Stored() { return ADV::Save().GetData<BootupData>(GameParameter::BOOTUP_DATA_KEY); }
};

struct Refusal {
  const char* name;
  std::function<std::string(BootupData)> text;  // the served text, from the shipped catalogue
  const char* said;                             // in the error line
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class CatalogueRefusals : public CatalogueTrust, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CatalogueRefusals, RefusedAndTheGamePlaysOnWhatItHas) {
  testsupport::ErrorCapture errors;
  auto g = GameOn("/vexo/refused.txt", GetParam().text(Shipped()));
  ASSERT_TRUE(g->BootToGame());
  EXPECT_EQ(g->states().currentState, GameState::Home);
  const std::string shippedVersion = Shipped().version;
  EXPECT_EQ(g->main().ContentVersion(), shippedVersion);
  EXPECT_EQ(g->main().packSystem.packs.size(), Shipped().packHeaders.size());
  // A first run saves its catalogue once the shipped copy is durable, which may be after Home.
  g->main().downloadManager->FinishShippedCopy();
  ASSERT_TRUE(Stored());
  EXPECT_EQ(ADVFramework::Json::ToJson(*Stored()), ADVFramework::Json::ToJson(Shipped()));
  EXPECT_TRUE(Mentions(errors.messages, "catalogue refused")) << (errors.messages.empty() ? "" : errors.messages[0]);
  EXPECT_TRUE(Mentions(errors.messages, GetParam().said));
}

INSTANTIATE_TEST_SUITE_P(Served, CatalogueRefusals,
                         ::testing::Values(
                             // Signed, then one pack's price changed on the way.
                             Refusal{"Forged",
                                     [](BootupData doc) {
                                       doc.version = "9";
                                       std::string text = testsupport::SignedCatalogueText(doc);
                                       const auto at = text.find("\"price\":");
                                       text.replace(at, 9, "\"price\":9");
                                       return text;
                                     },
                                     "signature does not hold"},
                             Refusal{"SignedWithAnotherKey",
                                     [](BootupData doc) {
                                       doc.version = "9";
                                       return SignedCatalogue::Sign(ADVFramework::Json::ToJson(doc),
                                                                    platform::MakeSigningKeyPair().secretKeyHex);
                                     },
                                     "signature does not hold"},
                             Refusal{"NotSigned",
                                     [](BootupData doc) {
                                       doc.version = "9";
                                       return ADVFramework::Json::ToJson(doc);
                                     },
                                     "not signed"},
                             Refusal{"OverALimit",
                                     [](BootupData doc) {
                                       doc.version = "9";
                                       doc.packHeaders.resize(ContentLimits::CATALOGUE_PACKS.value + 1,
                                                              doc.packHeaders[0]);
                                       return testsupport::SignedCatalogueText(doc);
                                     },
                                     "(CATALOGUE_PACKS)"},
                             Refusal{"NoContentVersion",
                                     [](BootupData doc) {
                                       doc.version = "9b";
                                       return testsupport::SignedCatalogueText(doc);
                                     },
                                     "not a whole number"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A validly signed catalogue older than the one the game holds is a replay: refused.
TEST_F(CatalogueTrust, ARolledBackCatalogueIsRefused) {
  BootupData newer = Shipped();
  newer.version = "5";
  auto g = GameOn("/vexo/rollback.txt", testsupport::SignedCatalogueText(newer));
  ASSERT_TRUE(g->BootToGame());
  ASSERT_EQ(g->main().ContentVersion(), "5");
  g->host->Quit();

  BootupData older = Shipped();
  older.version = "4";
  older.packHeaders.pop_back();
  Put(Out() / "www/vexo/rollback.txt", testsupport::SignedCatalogueText(older));
  testsupport::ErrorCapture errors;
  g->Start([url = Url("/vexo/rollback.txt")](pellumo::app::HostOptions& o) {
    o.streamingDir = (Out() / "streaming").string();
    o.contentUrl = url;
    o.timeUrl = Url("/time");
  });
  ASSERT_TRUE(g->BootToGame());
  // The boot waits for the catalogue request; it must have ended before this says anything.
  ASSERT_TRUE(g->RunUntil([&] { return Mentions(errors.messages, "catalogue refused"); }, 600));
  EXPECT_EQ(g->states().currentState, GameState::Home);
  EXPECT_EQ(g->main().ContentVersion(), "5");
  EXPECT_EQ(Stored()->version, "5");
  EXPECT_EQ(g->main().packSystem.packs.size(), newer.packHeaders.size());
  EXPECT_TRUE(Mentions(errors.messages, "content version 4 is older than the version 5"));
}

// The floor of content versions is kept in two places, the stored catalogue and a small file
// beside the content, and the higher of the two holds: losing either (the save store set aside
// or deleted, say) does not let a replayed older catalogue in.
struct FloorLoss {
  const char* name;
  std::function<void(const fs::path& data)> lose;
  bool fileMended = true;  // the file says the floor again afterwards
  friend void PrintTo(const FloorLoss& f, std::ostream* os) { *os << f.name; }
};

class VersionFloor : public CatalogueTrust, public ::testing::WithParamInterface<FloorLoss> {};

TEST_P(VersionFloor, AReplayedOlderCatalogueIsRefusedWhicheverPlaceIsLost) {
  BootupData newer = Shipped();
  newer.version = "5";
  auto g = GameOn("/vexo/floor.txt", testsupport::SignedCatalogueText(newer));
  ASSERT_TRUE(g->BootToGame());
  ASSERT_EQ(g->main().ContentVersion(), "5");
  g->host->Quit();
  const fs::path data = DataDir();
  EXPECT_EQ(ReadFile(data / "content" / DownloadManager::VERSION_FLOOR_FILE), "5\n");
  g->host.reset();
  GetParam().lose(data);

  BootupData older = Shipped();
  older.version = "4";
  older.packHeaders.pop_back();
  Put(Out() / "www/vexo/floor.txt", testsupport::SignedCatalogueText(older));
  testsupport::ErrorCapture errors;
  g->Start([url = Url("/vexo/floor.txt")](pellumo::app::HostOptions& o) {
    o.streamingDir = (Out() / "streaming").string();
    o.contentUrl = url;
    o.timeUrl = Url("/time");
  });
  ASSERT_TRUE(g->BootToGame());
  ASSERT_TRUE(g->RunUntil([&] { return Mentions(errors.messages, "catalogue refused"); }, 600));
  EXPECT_TRUE(Mentions(errors.messages, "content version 4 is older than the version 5"));
  EXPECT_NE(g->main().ContentVersion(), "4");
  g->main().downloadManager->FinishShippedCopy();
  ASSERT_TRUE(Stored());
  EXPECT_NE(Stored()->version, "4");
  // The file holds the floor again (where it can be written).
  g->host->Quit();
  if (GetParam().fileMended) {
    EXPECT_EQ(ReadFile(data / "content" / DownloadManager::VERSION_FLOOR_FILE), "5\n");
  }
}

void SetStoredCatalogueVersion(const fs::path& data, const std::string& version) {
  std::string error;
  auto store = platform::desktop::SqlitePreferenceStore::Open((data / "prefs.db").string(), &error);
  ASSERT_TRUE(store) << error;
  auto doc = ADVFramework::Json::FromJson<BootupData>(
      store->GetString(std::string(GameParameter::BOOTUP_DATA_KEY)).value_or(""));
  ASSERT_TRUE(doc);
  doc->version = version;
  ASSERT_TRUE(store->SetString(std::string(GameParameter::BOOTUP_DATA_KEY), ADVFramework::Json::ToJson(*doc)));
}

INSTANTIATE_TEST_SUITE_P(
    Losses, VersionFloor,
    ::testing::Values(
        FloorLoss{"TheSaveStoreIsLost",
                  [](const fs::path& data) {
                    for (const char* f : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) fs::remove(data / f);
                  }},
        FloorLoss{"TheFloorFileIsLost",
                  [](const fs::path& data) { fs::remove(data / "content" / DownloadManager::VERSION_FLOOR_FILE); }},
        FloorLoss{"TheStoreHoldsAnOlderCatalogue", [](const fs::path& data) { SetStoredCatalogueVersion(data, "3"); }},
        FloorLoss{"TheFloorFileIsBehind",
                  [](const fs::path& data) { Put(data / "content" / DownloadManager::VERSION_FLOOR_FILE, "3\n"); }},
        FloorLoss{"TheFloorFileIsAFolderAndTheStoreHolds",
                  [](const fs::path& data) {
                    fs::remove(data / "content" / DownloadManager::VERSION_FLOOR_FILE);
                    fs::create_directories(data / "content" / DownloadManager::VERSION_FLOOR_FILE / "x");
                  },
                  false}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The catalogue shipped in the app is checked too: a forged one is not read, and the game plays
// on the one it downloads.
TEST_F(CatalogueTrust, AForgedShippedCatalogueIsRefused) {
  testsupport::TempDir streaming;
  fs::copy(Out() / "streaming", streaming.Path(), fs::copy_options::recursive);
  BootupData forged = Shipped();
  forged.packHeaders[0].price = 1;
  std::string text =
      SignedCatalogue::Attach(ADVFramework::Json::ToJson(forged),
                              SignedCatalogue::Split(ReadFile(Out() / "streaming/bootupData.txt"))->signature);
  Put(streaming.Path() / "bootupData.txt", text);
  testsupport::ErrorCapture errors;
  auto g = Game([&](pellumo::app::HostOptions& o) { o.streamingDir = streaming.Path().string(); });
  ASSERT_TRUE(g->BootToGame());
  EXPECT_TRUE(Mentions(errors.messages, "shipped catalogue refused"));
  EXPECT_EQ(g->states().currentState, GameState::Home);
  EXPECT_EQ(g->main().packSystem.GetPackHeader(Shipped().packHeaders[0].packId)->price, Shipped().packHeaders[0].price);
}

// The development key pair is whole, and the settings check with its public half.
TEST_F(CatalogueTrust, TheBuiltCatalogueHoldsForTheSettingsKey) {
  const std::string key = ADVFramework::Config::AppConfig::Instance().GetCatalogueKey();
  EXPECT_EQ(key, platform::PublicKeyOf(testsupport::DevSigningKey()));
  std::string why;
  EXPECT_TRUE(SignedCatalogue::Verify(ReadFile(Out() / "streaming/bootupData.txt"), key, &why)) << why;
  EXPECT_EQ(ReadFile(Out() / "streaming/bootupData.txt"), ReadFile(Out() / pellumo::content::kCataloguePath));
}

// A pack's bundle over the content limits, as the attack's: 34 MB of questions that deflate to
// a few hundred kilobytes. It is refused before it is written, the limit is named in the log, and
// the pack's record never holds those questions.
TEST_F(CatalogueTrust, ABundleOverTheLimitsIsNeverStored) {
  std::string questions = "{\"data\":[";
  std::mt19937 random(7);
  while (questions.size() < (34u << 20)) {
    questions += R"({"isEasy":false,"packId":12,"answer":"CAT","garbage":"XYZ","imageName":"cat","shareId":")";
    if (random() % 8 == 0) questions += std::to_string(random() % 1000);
    questions += R"(","isAnswered":false,"revealedLetterUsed":0},)";
  }
  questions.back() = ']';
  questions += "}";
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(buffer);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
  zip_file_add(za, "questions.txt", zip_source_buffer(za, questions.data(), questions.size(), 0), 0);
  zip_close(za);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  std::string zipBytes(static_cast<size_t>(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, zipBytes.data(), zipBytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  // Under the archive's own ratio check, so that it is the content limit that refuses it.
  ASSERT_LT(questions.size(), zipBytes.size() * ContentLimits::ARCHIVE_RATIO.value);
  std::cout << "questions.txt " << questions.size() << " bytes, zipped " << zipBytes.size() << " bytes\n";
  Put(Out() / "www/evil/12", zipBytes);
  Put(Out() / "www/evil/12.manifest", "{}");

  BootupData doc = Shipped();
  doc.version = "9";
  for (PackHeaderData& h : doc.packHeaders)
    if (h.packId == 12) h.bundle = {Url("/evil/12"), Crc(zipBytes), Url("/evil/12.manifest"), Crc("{}")};
  testsupport::ErrorCapture errors;
  auto g = GameOn("/vexo/evil.txt", testsupport::SignedCatalogueText(doc));
  ASSERT_TRUE(g->BootToGame());
  Main& main = g->main();
  ASSERT_EQ(main.ContentVersion(), "9");
  main.packSystem.SetPack(12);
  main.packSystem.BuyPack(true);
  ASSERT_TRUE(g->RunUntil([&] { return Mentions(errors.messages, "bundle 12 refused"); }, 600));
  EXPECT_TRUE(Mentions(errors.messages, "(QUESTIONS_BYTES)"));
  EXPECT_FALSE(fs::exists(ContentDir() / "12"));
  EXPECT_EQ(main.packSystem.GetPack(12)->GetQuestionLength(), 0);
  EXPECT_LT(ADV::Save().GetString(PackSystem::GetSerializedPackName(12)).size(), 1000u);
  EXPECT_LT(fs::file_size(DataDir() / "prefs.db") + fs::file_size(DataDir() / "prefs.db-wal"), 8u << 20);
}

}  // namespace
