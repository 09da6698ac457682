#pragma once
// What each measured frame drew, for the frame benchmarks: the whole target, a part of it (the
// region where the frame differed from the one shown), or nothing (the frame was unchanged).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/desktop/SdlRenderer.h"

namespace bench {

struct FrameKinds {
  int whole = 0;
  int partial = 0;
  int unchanged = 0;

  // `drew`: what SceneRenderer::Render answered for the frame just drawn on `renderer`.
  void Count(bool drew, const platform::desktop::SdlRenderer& renderer) {
    if (!drew) {
      ++unchanged;
      return;
    }
    const std::vector<int> r = renderer.LastDrawnRegion();
    const bool all =
        r.size() == 4 && r[0] == 0 && r[1] == 0 && r[2] == renderer.PixelWidth() && r[3] == renderer.PixelHeight();
    ++(all ? whole : partial);
  }
  void Report(benchmark::State& state) const {
    state.counters["frames_whole"] = whole;
    state.counters["frames_partial"] = partial;
    state.counters["frames_unchanged"] = unchanged;
  }
};

}  // namespace bench
