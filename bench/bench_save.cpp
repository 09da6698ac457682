// A durable save of one pack record (40 questions) into the SQLite preference store, with 10 and
// with 2,000 other keys already stored: the cost must not grow with the store.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "BenchRecords.h"
#include "data/SaveDataManager.h"
#include "platform/desktop/SqlitePreferenceStore.h"

namespace {

void BM_DurableSetData(benchmark::State& state) {
  const int others = static_cast<int>(state.range(0));
  auto dir = std::filesystem::temp_directory_path() / ("pellumo-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  std::string error;
  auto store = platform::desktop::SqlitePreferenceStore::Open((dir / "prefs.db").string(), &error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  ADVFramework::Utilities::SaveDataManager save(*store);
  const bench::Pack filler = bench::MakePack(0, 10);
  for (int i = 0; i < others; ++i) save.SetData("pack_" + std::to_string(1000 + i), filler);
  const bench::Pack pack = bench::MakePack(7, 40);
  for (auto _ : state) {
    if (!save.SetData("pack_7", pack)) state.SkipWithError("write failed");
  }
  state.counters["record_bytes"] = static_cast<double>(ADVFramework::Json::ToJson(pack).size());
  store.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DurableSetData)->Arg(10)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
