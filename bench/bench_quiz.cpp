// One frame of the question screen at 60 fps, on the game booted headless on the shipped
// sample content (offline, no ads) with a question in mid-answer: the game's own frame (input,
// behaviours, frame tasks, animators, layout) alone, and the same with drawing at 750×1334
// offscreen (the software renderer). The screen is kept busy as a player keeps it: every half
// second a letter goes in or comes back out, so keys and slots animate during the measure.
// Reports the median and the 99th percentile of the frames, the peak memory, and how many of the
// measured frames drew the whole target, a part of it, or nothing. The whole draw of the screen
// is also measured on its own, beside a copy of the frame's pixels (the floor any software
// drawing of a full frame has), in the same iterations.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <vector>

#include "Driver.h"
#include "FrameKinds.h"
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
  bench::FrameKinds kinds;
  TimeFrames(state, [&] {
    screen.Play(frame++);
    screen.host->Frame();
    pellumo::app::HandGameImages(*renderer, &images);
    kinds.Count(scene.Render(screen.host->Root()), *renderer);
  });
  kinds.Report(state);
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
  bench::FrameKinds kinds;
  TimeFrames(state, [&] {
    screen.host->Frame();
    pellumo::app::HandGameImages(*renderer, &images);
    kinds.Count(scene.Render(screen.host->Root()), *renderer);
  });
  state.counters["frames_drawn"] = kinds.whole + kinds.partial;
  kinds.Report(state);
}
BENCHMARK(BM_QuestionScreenFrame_Unchanged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The question screen's list drawn whole, every iteration, by the renderer alone (no game
// frame, no list built), and a memcpy of the frame's pixels in the same iteration: the draw's
// median, the copy's, and the median of their ratio (whole_vs_memcpy). Every measured draw is
// checked to have drawn the whole target.
void BM_QuestionScreenWholeDraw(benchmark::State& state) {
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
  renderer->WaitForPrepared();
  scene.Render(screen.host->Root());
  scene.Invalidate();
  scene.Render(screen.host->Root());  // every picture and text made, as in a running game
  const ADVFramework::Rect canvas = screen.host->Root().WorldRect();
  const platform::DrawList& list = scene.LastFrame();
  const size_t bytes = static_cast<size_t>(renderer->PixelWidth()) * renderer->PixelHeight() * 4;
  std::vector<uint8_t> from(bytes, 0x5a), to(bytes);
  std::vector<double> drawMs, copyMs, ratios;
  using Clock = std::chrono::steady_clock;
  bench::FrameKinds kinds;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    renderer->Draw(list, canvas.w, canvas.h);
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    kinds.Count(true, *renderer);
    const double draw = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double copy = std::chrono::duration<double, std::milli>(t2 - t1).count();
    drawMs.push_back(draw);
    copyMs.push_back(copy);
    ratios.push_back(draw / copy);
  }
  if (kinds.partial) state.SkipWithError("a draw of the same list was not whole");
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["commands"] = static_cast<double>(list.Size());
  state.counters["whole_ms"] = median(drawMs);
  state.counters["memcpy_ms"] = median(copyMs);
  state.counters["whole_vs_memcpy"] = median(ratios);
  kinds.Report(state);
}
BENCHMARK(BM_QuestionScreenWholeDraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
