// Home on catalogues of 10, 100, 1,000 and 5,000 packs (none owned, a few new and popular),
// booted headless, offline, and drawn at 750×1334 on the software renderer as the window draws
// it. Per size:
// - a Home frame while the player scrolls the column (40 canvas units a frame, top to bottom
//   and back): median and 99th percentile, each beside the 10-pack run's (p50_vs_10, p99_vs_10);
// - idle: Home left alone at 60 frames a second for three seconds, the share of one core the
//   process used (idle_cpu_pct, idle_vs_10);
// - what Home holds: the packs the game accepted, the scene's nodes, and the heap the game took
//   from its start to Home (heap_MiB).
// With PELLUMO_BENCH_HOME_CATALOGUES=DIR set, each size's signed catalogue is also written to
// DIR/<packs>/bootupData.txt, a streaming folder for `pellumo --streaming-dir` (to look at it).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "GameHost.h"
#include "core/Main.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/widgets/ScrollView.h"
#include "home/records/TutorialState.h"
#include "platform/desktop/SdlRenderer.h"
#include "support/Signing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

BootupData Catalogue(int packs) {
  BootupData doc;
  doc.version = "7";
  for (int i = 1; i <= packs; ++i) {
    PackHeaderData h;
    h.packId = i;
    // Five new and five popular packs, as a real catalogue's front rows hold a few.
    h.flags = i <= 5 ? static_cast<int>(PackFlags::New) : i <= 10 ? static_cast<int>(PackFlags::Popular) : 0;
    h.price = 100 + i % 7 * 50;
    h.packName = "Pack " + std::to_string(i);
    h.iconName = "pack_" + std::to_string(i);
    h.stickerIds = {i * 10 + 1, i * 10 + 2};
    h.stickerPosition = {5, 10};
    h.previewIcons = {"a", "b", "c"};
    h.bundle.assetURL = "file:///nowhere/" + std::to_string(i);
    doc.packHeaders.push_back(h);
    for (int id : h.stickerIds) {
      StickerHeaderData s;
      s.packId = i;
      s.stickerId = id;
      s.stickerName = "Sticker " + std::to_string(id);
      s.imageName = "sticker_" + std::to_string(id);
      doc.stickerHeaders.push_back(s);
    }
  }
  return doc;
}

// The heap in use: what a run holds, whatever earlier runs left the process's resident size at.
double HeapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

size_t CountNodes(const ADVFramework::Node& node) {
  size_t n = 1;
  for (const auto& c : node.Children()) n += CountNodes(*c);
  return n;
}

// The 10-pack run's figures, for the others to stand beside.
std::map<std::string, double>& Floor() {
  static std::map<std::string, double> floor;
  return floor;
}

void BM_HomeAtScale(benchmark::State& state) {
  const int packs = static_cast<int>(state.range(0));
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("pellumo-bench-home-" + std::to_string(rd()));
  fs::create_directories(dir / "streaming");
  const std::string signedText = testsupport::SignedCatalogueText(Catalogue(packs));
  std::ofstream(dir / "streaming/bootupData.txt") << signedText;
  if (const char* keep = std::getenv("PELLUMO_BENCH_HOME_CATALOGUES")) {
    fs::create_directories(fs::path(keep) / std::to_string(packs));
    std::ofstream(fs::path(keep) / std::to_string(packs) / "bootupData.txt") << signedText;
  }
  pellumo::app::HostOptions o;
  o.dataDir = (dir / "data").string();
  o.assetsDir = PELLUMO_ASSETS_DIR;
  o.streamingDir = (dir / "streaming").string();
  o.contentUrl = "file://" + (dir / "no-server/apiAmazon2.txt").string();
  o.timeUrl = "file://" + (dir / "no-server/time").string();
  o.adFill = 0;
  const double heapBefore = HeapMiB();
  std::string error;
  auto host = pellumo::app::GameHost::Start(o, &error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 600 && !host->GetMain().gameReady; ++i) host->Frame();
  auto* viewport = host->FindNode("UI/MainCanvas/HomeView/ViewPortScroll");
  auto* scroll = viewport ? viewport->GetBehaviour<ADVFramework::ScrollView>() : nullptr;
  if (!host->GetMain().gameReady || !scroll) {
    state.SkipWithError("the game did not reach Home");
    return;
  }
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::set<std::string> images;
  ADVFramework::SceneRenderer scene(*renderer);
  auto frame = [&] {
    host->Frame();
    pellumo::app::HandGameImages(*renderer, &images);
    scene.Render(host->Root());
  };
  host->Wait(2);  // the entrance over
  frame();
  const double heap = HeapMiB() - heapBefore;

  // Idle: paced as the window paces it.
  const auto tick = std::chrono::microseconds(16667);
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  for (auto next = t0; Clock::now() - t0 < std::chrono::seconds(3);) {
    frame();
    next += tick;
    std::this_thread::sleep_until(next);
  }
  const double idle = 100.0 * (CpuSeconds() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();

  std::vector<double> ms;
  float direction = -40;
  for (auto _ : state) {
    const float at = scroll->NormalizedPosition().y;
    if (at <= 0.0f) direction = -40;  // at the top: the finger goes up, the column down
    if (at >= 1.0f) direction = 40;
    scroll->ScrollBy({0, direction});
    auto f0 = Clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
  }
  std::sort(ms.begin(), ms.end());
  const double p50 = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  if (packs == 10) Floor() = {{"p50", p50}, {"p99", p99}, {"idle", idle}};
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  state.counters["idle_cpu_pct"] = idle;
  if (!Floor().empty()) {
    state.counters["p50_vs_10"] = p50 / Floor()["p50"];
    state.counters["p99_vs_10"] = p99 / Floor()["p99"];
    state.counters["idle_vs_10"] = idle / Floor()["idle"];
  }
  state.counters["packs_accepted"] = static_cast<double>(host->GetMain().packSystem.packHeaders.data.size());
  state.counters["nodes"] = static_cast<double>(CountNodes(host->Root()));
  state.counters["heap_MiB"] = heap;
  host->Quit();
  host.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_HomeAtScale)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
