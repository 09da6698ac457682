// JSON reading and writing of a catalogue-sized document (500 packs of 21 questions, ~1 MB),
// typed through the record serializer, beside the raw parse speed of the parser underneath.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchRecords.h"
#include "framework/json/Value.h"

namespace {

const std::string& CatalogueText() {
  static const std::string text = ADVFramework::Json::ToJson(bench::MakeCatalogue());
  return text;
}

void BM_RecordRead(benchmark::State& state) {
  const std::string& text = CatalogueText();
  for (auto _ : state) {
    auto c = ADVFramework::Json::FromJson<bench::Catalogue>(text);
    benchmark::DoNotOptimize(c);
    if (!c || c->packHeaders.size() != 500) state.SkipWithError("catalogue did not read back");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["doc_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond);

void BM_RecordWrite(benchmark::State& state) {
  const bench::Catalogue c = bench::MakeCatalogue();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = ADVFramework::Json::ToJson(c);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond);

// The parser alone: text to document, no typed reading.
void BM_RawParse(benchmark::State& state) {
  const std::string& text = CatalogueText();
  ADVFramework::Json::Document doc;
  for (auto _ : state) {
    bool ok = doc.Parse(text, nullptr);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond);

// Both, one after the other in every iteration, so that the ratio holds while the machine's
// speed drifts: typed reading's speed as a share of the raw parse's (raw time / typed time).
void BM_RecordReadAgainstRawParse(benchmark::State& state) {
  const std::string& text = CatalogueText();
  ADVFramework::Json::Document doc;
  std::vector<double> ratios;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bool ok = doc.Parse(text, nullptr);
    const auto t1 = Clock::now();
    auto c = ADVFramework::Json::FromJson<bench::Catalogue>(text);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(c);
    if (!c) state.SkipWithError("catalogue did not read back");
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["typed_vs_raw"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_RecordReadAgainstRawParse)->Unit(benchmark::kMillisecond);

}  // namespace
