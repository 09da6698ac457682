// Drawing the UI showcase at 750×1334 offscreen: the frame time (median and 99th percentile over
// the measured frames) and the process's peak memory afterwards.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/layout/LayoutSystem.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "platform/desktop/SdlRenderer.h"

namespace {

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
  platform::desktop::SdlRendererOptions options;
  options.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, options, &error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  ADVFramework::SceneRenderer scene(*renderer);
  scene.Render(root);  // glyph and texture caches warm, as in a running game
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    scene.Render(root);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DrawShowcaseFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
