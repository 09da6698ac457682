// The frames around a change of screen, drawn at 750×1334 on the software renderer as the
// window draws them (the game's frame, the pictures handed over and prepared, the scene drawn): the worst
// frame of each change, the median of the runs.
//
// - boot to Home: from the host's start until Home has stood still for a second, on a renderer
//   that has drawn nothing yet (every picture and text is new to it);
// - the sticker book opened from Home, until its entrance is over;
// - back to Home from the book.
// A returning player, offline, on the sample content.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <vector>

#include "GameHost.h"
#include "core/GameState.h"
#include "core/Main.h"
#include "framework/render/SceneRenderer.h"
#include "home/records/TutorialState.h"
#include "platform/desktop/SdlRenderer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Worst {
  std::vector<double> boot, book, back;
};

// One run: a game booted in a folder of its own, drawn frame by frame offscreen.
class ScreenRun {
 public:
  explicit ScreenRun(benchmark::State& state) : state_(state) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("pellumo-bench-screens-" + std::to_string(rd()));
  }
  ~ScreenRun() {
    if (host_) host_->Quit();
    scene_.reset();
    renderer_.reset();
    host_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ScreenRun(const ScreenRun&) = delete;
  ScreenRun& operator=(const ScreenRun&) = delete;

  // A first boot to Home, past the tutorial, so that the measured boot is a returning one.
  bool Prepare() {
    if (!Start()) return false;
    for (int i = 0; i < 600 && !host_->GetMain().gameReady; ++i) host_->Frame();
    if (!host_->GetMain().gameReady) return Fail("the game did not reach Home");
    host_->GetMain().userData.tutorialState = TutorialState::None;
    host_->GetMain().SaveUserData();
    host_->Quit();
    host_.reset();
    return true;
  }

  bool Measure(Worst& worst) {
    if (!Start()) return false;
    std::string error;
    platform::desktop::SdlRendererOptions options;
    options.assetsDir = PELLUMO_ASSETS_DIR;
    pellumo::app::GameHost* host = host_.get();
    options.imageSource = [host](const std::string& key) { return host->GetMain().assetManager.SpriteForKey(key); };
    renderer_ = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
    if (!renderer_) return Fail(error);
    scene_ = std::make_unique<ADVFramework::SceneRenderer>(*renderer_);
    double boot = 0;
    for (int i = 0; i < 600 && !host_->GetMain().gameReady; ++i) boot = std::max(boot, Frame());
    if (!host_->GetMain().gameReady) return Fail("the game did not reach Home");
    boot = std::max(boot, Frames(60));
    host_->GetMain().gameStateManager.ChangeState(GameState::StickerBook);
    const double book = Frames(90);
    host_->GetMain().gameStateManager.ChangeState(GameState::Home);
    const double back = Frames(90);
    worst.boot.push_back(boot);
    worst.book.push_back(book);
    worst.back.push_back(back);
    return true;
  }

 private:
  bool Start() {
    pellumo::app::HostOptions o;
    o.dataDir = (dir_ / "data").string();
    o.assetsDir = PELLUMO_ASSETS_DIR;
    o.streamingDir = PELLUMO_STREAMING_DIR;
    o.contentUrl = "file://" + (dir_ / "no-server/apiAmazon2.txt").string();
    o.timeUrl = "file://" + (dir_ / "no-server/time").string();
    std::string error;
    host_ = pellumo::app::GameHost::Start(o, &error);
    return host_ ? true : Fail(error);
  }

  bool Fail(const std::string& why) {
    state_.SkipWithError(why.c_str());
    return false;
  }

  static double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  }

  // One frame as the window runs it; its length in ms.
  double Frame() {
    const auto t0 = Clock::now();
    host_->Frame();
    if (renderer_) {
      pellumo::app::HandGameImages(*renderer_, &had_);
      host_->PrepareViewPictures(*scene_, prepared_);
      scene_->Render(host_->Root());
    }
    return Ms(t0, Clock::now());
  }

  // The worst of `n` frames.
  double Frames(int n) {
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, Frame());
    return worst;
  }

  benchmark::State& state_;
  fs::path dir_;
  std::unique_ptr<pellumo::app::GameHost> host_;
  std::unique_ptr<platform::desktop::SdlRenderer> renderer_;
  std::unique_ptr<ADVFramework::SceneRenderer> scene_;
  std::set<std::string> had_;
  pellumo::app::PreparedPictures prepared_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ScreenChanges(benchmark::State& state) {
  Worst worst;
  for (auto _ : state) {
    state.PauseTiming();
    ScreenRun run(state);
    const bool ready = run.Prepare();
    state.ResumeTiming();
    if (!ready || !run.Measure(worst)) return;
  }
  state.counters["boot_to_home_worst_ms"] = Median(worst.boot);
  state.counters["book_open_worst_ms"] = Median(worst.book);
  state.counters["back_home_worst_ms"] = Median(worst.back);
}
BENCHMARK(BM_ScreenChanges)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
