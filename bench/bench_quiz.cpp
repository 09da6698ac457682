// One frame of the question screen at 60 fps, on the game booted headless on the shipped
// sample content (offline, no ads) with a question in mid-answer: the game's own frame (input,
// behaviours, frame tasks, animators, layout) alone, and the same with drawing at 750×1334
// offscreen (the software renderer). The screen is kept busy as a player keeps it: every half
// second a letter goes in or comes back out, so keys and slots animate during the measure.
// Reports the median and the 99th percentile of the frames, and the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <vector>

#include "Driver.h"
#include "GameHost.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "framework/render/SceneRenderer.h"
#include "platform/desktop/SdlRenderer.h"
#include "quiz/AnswerViewController.h"

namespace {

namespace fs = std::filesystem;

struct QuestionScreen {
  fs::path dir;
  std::unique_ptr<pellumo::app::GameHost> host;
  std::unique_ptr<pellumo::app::Driver> driver;
  AnswerViewController* board = nullptr;

  explicit QuestionScreen(benchmark::State& state) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("pellumo-bench-quiz-" + std::to_string(rd()));
    pellumo::app::HostOptions o;
    o.dataDir = (dir / "data").string();
    o.assetsDir = PELLUMO_ASSETS_DIR;
    o.streamingDir = PELLUMO_STREAMING_DIR;
    o.contentUrl = "file://" + (dir / "no-server/apiAmazon2.txt").string();
    o.timeUrl = "file://" + (dir / "no-server/time").string();
    o.adFill = 0;
    std::string error;
    host = pellumo::app::GameHost::Start(o, &error);
    if (!host) {
      state.SkipWithError(error.c_str());
      return;
    }
    driver = std::make_unique<pellumo::app::Driver>(*host);
    driver->Execute("wait 2");
    // Food (HOT DOG, two words on one row) is taken with videos, and this run has no ads: the
    // QA shortcut takes it (its bundle is on disk), then the player's way to its questions.
    driver->Execute("buy 5");
    const std::string played = driver->Execute("play 5");
    if (played.find("\"ok\":true") == std::string::npos) {
      state.SkipWithError(played.c_str());
      host.reset();
      return;
    }
    driver->Execute("wait 1");
    driver->Execute("type HO");
    driver->Execute("wait 1");
    board = host->GetMain().uiManager->Get<AnswerViewController>();
  }
  ~QuestionScreen() {
    if (host) host->Quit();
    host.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Every 30 frames a letter goes in, or the last one comes back out.
  void Play(int frame) {
    if (frame % 30 != 0) return;
    if ((frame / 30) % 2 == 0) board->OnTyped('T');
    else board->OnRemoveKey();
  }
};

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

void BM_QuestionScreenFrame_Logic(benchmark::State& state) {
  QuestionScreen screen(state);
  if (!screen.host) return;
  int frame = 0;
  TimeFrames(state, [&] {
    screen.Play(frame++);
    screen.host->Frame();
  });
}
BENCHMARK(BM_QuestionScreenFrame_Logic)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QuestionScreenFrame_Drawn(benchmark::State& state) {
  QuestionScreen screen(state);
  if (!screen.host) return;
  std::string error;
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::set<std::string> images;
  ADVFramework::SceneRenderer scene(*renderer);
  pellumo::app::HandGameImages(*renderer, &images);
  scene.Render(screen.host->Root());  // glyph and texture caches warm, as in a running game
  int frame = 0;
  TimeFrames(state, [&] {
    screen.Play(frame++);
    screen.host->Frame();
    pellumo::app::HandGameImages(*renderer, &images);
    scene.Render(screen.host->Root());
  });
}
BENCHMARK(BM_QuestionScreenFrame_Drawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The question screen left alone with its word half typed: the game's frame and the renderer
// finding that nothing visible changed (frames_drawn counts the frames it did draw).
void BM_QuestionScreenFrame_Unchanged(benchmark::State& state) {
  QuestionScreen screen(state);
  if (!screen.host) return;
  std::string error;
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::set<std::string> images;
  ADVFramework::SceneRenderer scene(*renderer);
  pellumo::app::HandGameImages(*renderer, &images);
  screen.host->Wait(2);  // the last letter's animation over
  scene.Render(screen.host->Root());
  int drawn = 0;
  TimeFrames(state, [&] {
    screen.host->Frame();
    pellumo::app::HandGameImages(*renderer, &images);
    drawn += scene.Render(screen.host->Root());
  });
  state.counters["frames_drawn"] = drawn;
}
BENCHMARK(BM_QuestionScreenFrame_Unchanged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
