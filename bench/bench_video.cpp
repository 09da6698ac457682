// Video: decoding one frame of the shipped test ad clip (384×320 Theora), with its sound up to
// that frame's time, and a frame of the game at 60 fps with the rewarded test ad's clip playing,
// drawn at 750×1334 offscreen (the software renderer): the game's frame, the new picture handed
// to the renderer in place, and the frame drawn again where it changed. Reports the median and
// the 99th percentile, and the share of frames drawn in part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "GameHost.h"
#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "framework/render/SceneRenderer.h"
#include "framework/video/VideoPlayer.h"
#include "platform/desktop/OggVideoDecoder.h"
#include "platform/desktop/SdlRenderer.h"

namespace {

namespace fs = std::filesystem;

template <class F>
void TimeEach(benchmark::State& state, F&& step) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_VideoDecodeFrame(benchmark::State& state) {
  platform::desktop::OggVideoDecoder decoder;
  std::string error;
  auto clip = decoder.Open(std::string(PELLUMO_ASSETS_DIR) + "/devkit/test_ad.ogv", &error);
  if (!clip) {
    state.SkipWithError(error.c_str());
    return;
  }
  platform::VideoPicture picture;
  std::vector<int16_t> sound;
  int frame = 0;
  TimeEach(state, [&] {
    if (!clip->NextFrame(picture, &error)) {
      clip->Rewind(&error);
      frame = 0;
      clip->NextFrame(picture, &error);
    }
    ++frame;
    sound.clear();
    clip->ReadSound(frame / clip->Info().framesPerSecond, sound, &error);
  });
}
BENCHMARK(BM_VideoDecodeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VideoAdFrame_Drawn(benchmark::State& state) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("pellumo-bench-video-" + std::to_string(rd()));
  pellumo::app::HostOptions o;
  o.dataDir = (dir / "data").string();
  o.assetsDir = PELLUMO_ASSETS_DIR;
  o.streamingDir = PELLUMO_STREAMING_DIR;
  o.contentUrl = "file://" + (dir / "no-server/apiAmazon2.txt").string();
  o.timeUrl = "file://" + (dir / "no-server/time").string();
  o.adDelaySeconds = 0;
  std::string error;
  auto host = pellumo::app::GameHost::Start(o, &error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return;
  }
  host->Wait(4);  // home, and the ads loaded
  host->GetMain().gameSupport->adsHandler->ShowRewardedVideo([] {}, [] {}, [] {});
  host->Wait(0.5);
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
  const ADVFramework::VideoPlayer* clip = host->AdOverlay().ClipPlayer();
  if (!renderer || !clip || !clip->Playing()) {
    state.SkipWithError(renderer ? "the clip does not play" : error.c_str());
    return;
  }
  std::set<std::string> images;
  std::map<std::string, uint64_t> pictures;
  ADVFramework::SceneRenderer scene(*renderer);
  pellumo::app::HandGameImages(*renderer, &images);
  pellumo::app::HandVideoPictures(*renderer, &pictures);
  scene.Render(host->Root());
  int drawn = 0, partial = 0;
  TimeEach(state, [&] {
    // 600 frames are 10 s: inside the 15 s countdown, so the clip plays (and loops) throughout.
    host->Frame();
    pellumo::app::HandGameImages(*renderer, &images);
    pellumo::app::HandVideoPictures(*renderer, &pictures);
    if (scene.Render(host->Root())) {
      ++drawn;
      const std::vector<int> r = renderer->LastDrawnRegion();
      partial += r[2] * r[3] < 750 * 1334;
    }
  });
  state.counters["drawn_frames"] = drawn;
  state.counters["partial_share"] = drawn ? static_cast<double>(partial) / drawn : 0;
  host->Quit();
  host.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_VideoAdFrame_Drawn)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
