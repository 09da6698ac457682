// Opening the save store, by its size: 1,000 and 20,000 records beside a store of 10, each
// opened in the same iterations (their order alternates), so the ratio is taken on one machine
// state. A record is a pack of 10 questions (1.7 kB of JSON), as the save benchmark fills with.
// The stores are closed files on a warm page cache: the time is SQLite's and ours, not the disk's.
//
// Time is the open's (manual time); open_p50_us beside floor_p50_us (10 records) and their ratio;
// memory is the peak resident set while opening, less the resident set before it (the peak is
// reset through /proc/self/clear_refs first), median of the iterations, beside the 10-record one.
// An open also reads one record, as the boot does first: a store that reads lazily pays its read.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRecords.h"
#include "platform/desktop/SqlitePreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using platform::desktop::SqlitePreferenceStore;

// A closed store of `records` packs and a "userData" record, made once per process.
struct ClosedStore {
  fs::path dir;
  std::string path;
  std::string error;
  ~ClosedStore() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const ClosedStore& StoreOf(int records) {
  static std::map<int, std::unique_ptr<ClosedStore>> stores;
  auto& slot = stores[records];
  if (slot) return *slot;
  slot = std::make_unique<ClosedStore>();
  slot->dir = fs::temp_directory_path() / ("pellumo-bench-open-" + std::to_string(std::random_device{}()));
  fs::create_directories(slot->dir);
  slot->path = (slot->dir / "prefs.db").string();
  auto store = SqlitePreferenceStore::Open(slot->path, &slot->error);
  if (!store) return *slot;
  const std::string filler = ADVFramework::Json::ToJson(bench::MakePack(0, 10));
  std::vector<platform::PreferenceChange> batch;
  batch.push_back({platform::PreferenceChange::Kind::Text, "userData", R"({"coins":600})", 0});
  for (int i = 0; i < records; ++i)
    batch.push_back({platform::PreferenceChange::Kind::Text, "pack_" + std::to_string(1000 + i), filler, 0});
  if (!store->Commit(batch)) slot->error = "filling the store failed";
  return *slot;
}

// Kilobytes from a line of /proc/self/status ("VmRSS:", "VmHWM:").
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = field;
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

struct OpenCost {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

OpenCost OpenOnce(const std::string& path) {
  OpenCost cost;
  malloc_trim(0);  // what the last open freed must not hide this one's growth
  const bool peakReset = ResetPeak();
  const long before = StatusKb("VmRSS:");
  std::string error;
  const auto t = std::chrono::steady_clock::now();
  auto store = SqlitePreferenceStore::Open(path, &error);
  cost.ok = store && store->GetString("userData").has_value();
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  cost.peakKb = peakReset ? StatusKb("VmHWM:") - before : -1;
  return cost;
}

template <class T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_StoreOpen(benchmark::State& state) {
  const ClosedStore& measured = StoreOf(static_cast<int>(state.range(0)));
  const ClosedStore& floor = StoreOf(10);
  for (const ClosedStore* s : {&measured, &floor})
    if (!s->error.empty()) {
      state.SkipWithError(s->error.c_str());
      return;
    }
  std::vector<double> times, floorTimes;
  std::vector<long> peaks, floorPeaks;
  bool measuredFirst = true;
  for (auto _ : state) {
    OpenCost m, f;
    if (measuredFirst) {
      m = OpenOnce(measured.path);
      f = OpenOnce(floor.path);
    } else {
      f = OpenOnce(floor.path);
      m = OpenOnce(measured.path);
    }
    measuredFirst = !measuredFirst;
    if (!m.ok || !f.ok) {
      state.SkipWithError("a store did not open or read");
      return;
    }
    state.SetIterationTime(m.seconds);
    times.push_back(m.seconds);
    floorTimes.push_back(f.seconds);
    peaks.push_back(m.peakKb);
    floorPeaks.push_back(f.peakKb);
  }
  const double t = Median(times), tf = Median(floorTimes);
  const long p = Median(peaks), pf = Median(floorPeaks);
  state.counters["open_p50_us"] = t * 1e6;
  state.counters["floor_p50_us"] = tf * 1e6;
  state.counters["ratio"] = tf > 0 ? t / tf : 0;
  state.counters["peak_kb"] = static_cast<double>(p);
  state.counters["floor_peak_kb"] = static_cast<double>(pf);
  state.counters["peak_ratio"] = pf > 0 ? static_cast<double>(p) / static_cast<double>(pf) : 0;
  std::error_code ec;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(measured.path, ec)) / 1e6;
  state.SetLabel("beside a store of 10 records");
}
BENCHMARK(BM_StoreOpen)->Arg(10)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(40);

}  // namespace
