// The content path: reading a large catalogue and merging it with the saved pack records, the
// CRC-32 that checks every download (beside memcpy of the same bytes), and the boot to Home
// against the real sample content served on loopback.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ContentBuilder.h"
#include "DevServer.h"
#include "GameHost.h"
#include "content/BootupData.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"
#include "platform/Checksum.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPacks = 1000;
constexpr int kStickersPerPack = 10;
constexpr int kSavedPacks = 100;
constexpr int64_t kFirstPackId = 1000;  // clear of the ids the boot itself may save
constexpr int kMaxBootFrames = 6000;    // 100 s of game time: far beyond any boot

// A folder under the system temp folder, removed with its contents at scope end.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("pellumo-bench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string Hex8(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

// Raw engine output only: distributions differ between standard libraries, the engine does not.
BootupData MakeBigCatalogue() {
  static constexpr std::array<const char*, 16> kThemes = {"Animals", "Food",  "Sports", "Cities", "Movies",  "Music",
                                                          "Space",   "Ocean", "Jobs",   "Tools",  "Weather", "Travel",
                                                          "Fruit",   "Birds", "Games",  "Flags"};
  static constexpr std::array<const char*, 8> kWords = {"Classic", "Deluxe", "Junior", "Master",
                                                        "Party",   "Quick",  "Retro",  "World"};
  std::mt19937 rng(20240611u);
  const std::string cdn = "https://cdn.pellumo.example/vexo/android/live/bundles/";
  BootupData b;
  b.version = "417";
  b.iosVersion = "2.3.0";
  b.androidVersion = "2.3.0";
  b.packHeaders.reserve(kPacks);
  b.stickerHeaders.reserve(kPacks * kStickersPerPack);
  for (int i = 0; i < kPacks; ++i) {
    PackHeaderData h;
    h.packId = kFirstPackId + i;
    const uint32_t r = rng();
    h.flags = static_cast<int>(r & 7u);  // Popular / New / Free in every combination
    if (i < 2) h.flags |= static_cast<int>(PackFlags::InitialPack);
    h.currency = static_cast<int>((r >> 3) % 4);
    h.price = (h.flags & static_cast<int>(PackFlags::Free)) ? 0 : 50 + static_cast<int>((r >> 5) % 20) * 25;
    h.book = 1 + i / 40;
    const std::string theme = kThemes[i % kThemes.size()];
    h.packName = theme + " " + kWords[(r >> 10) % kWords.size()] + " " + std::to_string(i / kThemes.size() + 1);
    h.iconName = "icon_" + std::to_string(h.packId);
    for (int k = 0; k < kStickersPerPack; ++k) {
      const int stickerId = static_cast<int>(h.packId) * 100 + k;
      h.stickerIds.push_back(stickerId);
      h.stickerPosition.push_back(2 + k * 2 + static_cast<int>(rng() % 2));
      StickerHeaderData s;
      s.packId = h.packId;
      s.stickerId = stickerId;
      s.imageName = "sticker_" + std::to_string(stickerId);
      s.stickerName = theme + " Sticker " + std::to_string(k + 1);
      s.shareId = "stk" + Hex8(rng());
      b.stickerHeaders.push_back(std::move(s));
    }
    for (int k = 0; k < 3; ++k) h.previewIcons.push_back("q" + std::to_string(h.packId) + "_" + std::to_string(k));
    // Every 25th pack is a collection of the four after it.
    if (i % 25 == 0 && i + 4 < kPacks)
      for (int c = 1; c <= 4; ++c) h.children.push_back(h.packId + c);
    h.bundle.assetURL = cdn + std::to_string(h.packId);
    h.bundle.assetCRC = Hex8(rng());
    h.bundle.manifestURL = h.bundle.assetURL + ".manifest";
    h.bundle.manifestCRC = Hex8(rng());
    b.packHeaders.push_back(std::move(h));
  }
  b.icons = {cdn + "icons", Hex8(rng()), cdn + "icons.manifest", Hex8(rng())};
  b.crossPromos = {cdn + "promos", Hex8(rng()), cdn + "promos.manifest", Hex8(rng())};
  return b;
}

const std::string& BigCatalogueText() {
  static const std::string text = ADVFramework::Json::ToJson(MakeBigCatalogue());
  return text;
}

// A pack the player bought and played part of, filled with its questions as the bundle gives them.
Pack MakeSavedPack(int64_t packId, int n) {
  Pack p;
  p.packId = packId;
  p.isPurchased = n % 5 != 0;  // some collections stay unowned, so both hiding rules run
  p.isOpened = true;
  p.purchaseDate = 1700000000 + n * 3600;
  p.currentLevel = 1 + n % 20;
  p.unlockedStickerCount = n % 10;
  for (int q = 0; q < 20; ++q) {
    Question question;
    question.packId = packId;
    question.answer = "answer" + std::to_string(q);
    question.garbage = "QWERTYUIOPAS";
    question.imageName = "q" + std::to_string(packId) + "_" + std::to_string(q);
    question.shareId = "shr" + std::to_string(packId * 100 + q);
    question.isAnswered = q < p.currentLevel - 1;
    question.isEasy = q % 3 == 0;
    p.questions.data.push_back(std::move(question));
  }
  return p;
}

// Frames until the game entered Home (or gave up); the frames it took.
int BootToHome(pellumo::app::GameHost& host) {
  int frames = 0;
  while (!host.GetMain().gameReady && frames < kMaxBootFrames) {
    host.Frame();
    ++frames;
  }
  return frames;
}

void BM_CatalogueParse(benchmark::State& state) {
  const std::string& text = BigCatalogueText();
  for (auto _ : state) {
    auto b = ADVFramework::Json::FromJson<BootupData>(text);
    benchmark::DoNotOptimize(b);
    if (!b || b->packHeaders.size() != kPacks) state.SkipWithError("catalogue did not read back");
  }
  state.SetItemsProcessed(state.iterations() * (kPacks + kPacks * kStickersPerPack));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CatalogueParse)->Unit(benchmark::kMillisecond);

void BM_CatalogueMerge(benchmark::State& state) {
  const std::string& text = BigCatalogueText();
  const auto catalogue = ADVFramework::Json::FromJson<BootupData>(text);
  if (!catalogue) {
    state.SkipWithError("catalogue did not read back");
    return;
  }
  ScratchDir dir;
  fs::create_directories(dir.Path() / "streaming");
  pellumo::app::HostOptions o;
  o.dataDir = (dir.Path() / "data").string();
  o.assetsDir = PELLUMO_ASSETS_DIR;
  o.streamingDir = (dir.Path() / "streaming").string();
  // No server: requests fail at once and the boot goes on offline.
  o.contentUrl = "file://" + (dir.Path() / "none").string();
  o.timeUrl = "file://" + (dir.Path() / "none").string();
  std::string error;
  auto host = pellumo::app::GameHost::Start(o, &error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return;
  }
  BootToHome(*host);
  if (!host->GetMain().gameReady) {
    state.SkipWithError("the game did not reach Home");
    return;
  }
  // Every tenth pack has a saved record, so the merge reads some and makes the rest fresh.
  for (int n = 0; n < kSavedPacks; ++n) {
    const int64_t id = kFirstPackId + n * (kPacks / kSavedPacks);
    if (!ADV::Save().SetData(PackSystem::GetSerializedPackName(id), MakeSavedPack(id, n))) {
      state.SkipWithError("saving a pack record failed");
      return;
    }
  }
  PackSystem& packs = host->GetMain().packSystem;
  for (auto _ : state) {
    packs.InitWithData(catalogue->packHeaders, false);
    benchmark::DoNotOptimize(packs.packs.data());
  }
  if (packs.packs.size() != static_cast<size_t>(kPacks)) state.SkipWithError("merge lost packs");
  size_t purchased = 0;
  for (const Pack& p : packs.packs) purchased += p.isPurchased;
  state.SetItemsProcessed(state.iterations() * kPacks);
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["saved_records"] = kSavedPacks;
  state.counters["purchased"] = static_cast<double>(purchased);
  state.counters["hidden_packs"] = static_cast<double>(packs.ignoredPacks.size());
}
BENCHMARK(BM_CatalogueMerge)->Unit(benchmark::kMillisecond);

constexpr size_t kBlockBytes = 8u << 20;

std::vector<uint8_t> RandomBlock() {
  std::vector<uint8_t> v(kBlockBytes);
  std::mt19937 rng(7u);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

void BM_Crc32_8MiB(benchmark::State& state) {
  const std::vector<uint8_t> block = RandomBlock();
  for (auto _ : state) {
    uint32_t crc = platform::Crc32(block);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_Crc32_8MiB)->Unit(benchmark::kMillisecond);

// The floor for any pass over the same bytes: read once, written once.
void BM_Memcpy_8MiB(benchmark::State& state) {
  const std::vector<uint8_t> block = RandomBlock();
  std::vector<uint8_t> copy(kBlockBytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), block.data(), kBlockBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_Memcpy_8MiB)->Unit(benchmark::kMillisecond);

// The sample content, built once and served on an ephemeral loopback port for the whole run.
struct ServedContent {
  ScratchDir dir;
  std::unique_ptr<pellumo::tools::DevServer> server;
  std::string error;

  ServedContent() {
    fs::create_directories(dir.Path() / "out/www");
    server = pellumo::tools::DevServer::Start({(dir.Path() / "out/www").string(), 0, {}}, &error);
    std::string key;  // the development key, which the game's development settings check with
    if (server &&
        (!pellumo::content::ReadKeyFile(fs::path(PELLUMO_SOURCE_DIR) / "config/catalogue.dev.key", &key, &error) ||
         !pellumo::content::BuildContent(fs::path(PELLUMO_SOURCE_DIR) / "content", dir.Path() / "out",
                                         server->BaseUrl(), key, &error)))
      server.reset();
  }
  pellumo::app::HostOptions Options(const fs::path& dataDir) const {
    pellumo::app::HostOptions o;
    o.dataDir = dataDir.string();
    o.assetsDir = PELLUMO_ASSETS_DIR;
    o.streamingDir = (dir.Path() / "out/streaming").string();
    o.contentUrl = server->BaseUrl() + "/vexo/android/live/apiAmazon2.txt";
    o.timeUrl = server->BaseUrl() + "/time";
    return o;
  }
};

ServedContent* Served(benchmark::State& state) {
  static ServedContent content;
  if (!content.server) {
    state.SkipWithError(("sample content not served: " + content.error).c_str());
    return nullptr;
  }
  return &content;
}

// One boot timed from Start to Home; the host is destroyed outside the timing, since only one
// may exist in the process at a time.
bool TimedBoot(benchmark::State& state, const pellumo::app::HostOptions& o, double* frames) {
  std::string error;
  const auto t0 = std::chrono::steady_clock::now();
  auto host = pellumo::app::GameHost::Start(o, &error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return false;
  }
  const int n = BootToHome(*host);
  const auto t1 = std::chrono::steady_clock::now();
  if (!host->GetMain().gameReady) {
    state.SkipWithError("the game did not reach Home");
    return false;
  }
  state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  *frames += n;
  return true;
}

void BM_BootToHome_FirstRun(benchmark::State& state) {
  ServedContent* content = Served(state);
  if (!content) return;
  double frames = 0;
  int run = 0;
  for (auto _ : state) {
    const fs::path data = content->dir.Path() / ("first-" + std::to_string(run++));
    if (!TimedBoot(state, content->Options(data), &frames)) break;
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BootToHome_FirstRun)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_BootToHome_Warm(benchmark::State& state) {
  ServedContent* content = Served(state);
  if (!content) return;
  double frames = 0;
  int run = 0;
  for (auto _ : state) {
    // The first run of this folder, untimed: the shipped files seeded, the catalogue and the
    // bundles downloaded, then quit as the app would.
    const fs::path data = content->dir.Path() / ("warm-" + std::to_string(run++));
    {
      std::string error;
      auto host = pellumo::app::GameHost::Start(content->Options(data), &error);
      if (!host) {
        state.SkipWithError(error.c_str());
        break;
      }
      BootToHome(*host);
      host->Quit();
    }
    if (!TimedBoot(state, content->Options(data), &frames)) break;
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BootToHome_Warm)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
