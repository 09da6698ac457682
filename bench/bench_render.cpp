// Drawing at 750×1334 offscreen (the software renderer): the frame time (median and 99th
// percentile over the measured frames) and the process's peak memory afterwards.
//
// - a view drawn every frame: the UI showcase, and the game's own screens booted headless
//   (home; a screen is added with a few lines: a ScreenBench that brings the game there);
// - an unchanged frame: the game's whole frame (update, tasks, animators, layout) and the
//   renderer finding that nothing visible changed.
// Each reports how many of its frames drew the whole target, a part of it, or nothing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "FrameKinds.h"
#include "GameHost.h"
#include "core/Main.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "home/records/TutorialState.h"
#include "platform/desktop/SdlRenderer.h"

namespace {

namespace fs = std::filesystem;

// Runs `frame` once per iteration and reports the median and 99th percentile.
template <class F>
void TimeFrames(benchmark::State& state, F&& frame) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<platform::desktop::SdlRenderer> Offscreen(benchmark::State& state) {
  std::string error;
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
  if (!renderer) state.SkipWithError(error.c_str());
  return renderer;
}

void BM_DrawShowcaseFrame(benchmark::State& state) {
  std::string error;
  ADVFramework::TemplateLibrary library(std::string(PELLUMO_ASSETS_DIR) + "/ui");
  ADVFramework::Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  if (!library.Instantiate("showcase", root, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ADVFramework::LayoutSystem::Apply(root);
  auto renderer = Offscreen(state);
  if (!renderer) return;
  ADVFramework::SceneRenderer scene(*renderer);
  scene.Render(root);  // glyph and texture caches warm, as in a running game
  bench::FrameKinds kinds;
  TimeFrames(state, [&] {
    scene.Invalidate();
    kinds.Count(scene.Render(root), *renderer);
  });
  kinds.Report(state);
}
BENCHMARK(BM_DrawShowcaseFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The game booted headless on the sample content (offline), in a folder of its own. A
// returning player by default: booted once before, past the home screen's tutorial (whose
// pointing tile bounces for as long as it runs, so a first visit's home is never still).
struct BootedGame {
  fs::path dir;
  std::unique_ptr<pellumo::app::GameHost> host;

  explicit BootedGame(benchmark::State& state, bool returning = true) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("pellumo-bench-" + std::to_string(rd()));
    if (!Boot(state) || !returning) return;
    host->GetMain().userData.tutorialState = TutorialState::None;
    host->GetMain().SaveUserData();
    host->Quit();
    host.reset();
    Boot(state);
  }
  bool Boot(benchmark::State& state) {
    pellumo::app::HostOptions o;
    o.dataDir = (dir / "data").string();
    o.assetsDir = PELLUMO_ASSETS_DIR;
    o.streamingDir = PELLUMO_STREAMING_DIR;
    o.contentUrl = "file://" + (dir / "no-server/apiAmazon2.txt").string();
    o.timeUrl = "file://" + (dir / "no-server/time").string();
    std::string error;
    host = pellumo::app::GameHost::Start(o, &error);
    if (!host) {
      state.SkipWithError(error.c_str());
      return false;
    }
    for (int i = 0; i < 600 && !host->GetMain().gameReady; ++i) host->Frame();
    if (!host->GetMain().gameReady) {
      state.SkipWithError("the game did not reach Home");
      host.reset();
      return false;
    }
    return true;
  }
  ~BootedGame() {
    if (host) host->Quit();
    host.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A screen of the game: `prepare` brings the booted game there (false: it could not) and
// settles it; the benchmark then draws that frame over and over.
using ScreenSetup = std::function<bool(pellumo::app::GameHost&, std::string* error)>;

bool Home(pellumo::app::GameHost& host, std::string*) {
  host.Wait(2);  // entrance animations over
  return true;
}

void DrawScreenFrame(benchmark::State& state, const ScreenSetup& prepare) {
  BootedGame game(state);
  if (!game.host) return;
  std::string error;
  if (!prepare(*game.host, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto renderer = Offscreen(state);
  if (!renderer) return;
  ADVFramework::Node& root = game.host->Root();
  ADVFramework::LayoutSystem::Apply(root);
  ADVFramework::SceneRenderer scene(*renderer);
  scene.Render(root);
  bench::FrameKinds kinds;
  TimeFrames(state, [&] {
    scene.Invalidate();
    kinds.Count(scene.Render(root), *renderer);
  });
  kinds.Report(state);
}

// A frame in which nothing visible changed: the game's frame and the renderer's check.
void UnchangedScreenFrame(benchmark::State& state, const ScreenSetup& prepare) {
  BootedGame game(state);
  if (!game.host) return;
  std::string error;
  if (!prepare(*game.host, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto renderer = Offscreen(state);
  if (!renderer) return;
  ADVFramework::Node& root = game.host->Root();
  ADVFramework::SceneRenderer scene(*renderer);
  game.host->Frame();
  scene.Render(root);
  bench::FrameKinds kinds;
  TimeFrames(state, [&] {
    game.host->Frame();
    kinds.Count(scene.Render(root), *renderer);
  });
  // A frame drawn here is one the check found changed: the screen was not still after all.
  state.counters["frames_drawn"] = kinds.whole + kinds.partial;
  kinds.Report(state);
}

void BM_DrawHomeFrame(benchmark::State& state) { DrawScreenFrame(state, Home); }
BENCHMARK(BM_DrawHomeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UnchangedHomeFrame(benchmark::State& state) { UnchangedScreenFrame(state, Home); }
BENCHMARK(BM_UnchangedHomeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
