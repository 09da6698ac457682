// The save store's benchmarks.
//
// A durable save of one pack record (40 questions, 6.4 kB of JSON) into the SQLite preference
// store with 10, 2,000 and 20,000 other keys stored, beside the disk's own floor: a raw 2 kB
// write + fdatasync in a file of the same folder, timed in the same iterations (their order
// alternates). The record changes on every iteration: SQLite writes nothing for a value that is
// already stored, which would time no disk write at all.
//
// Time is the save's (manual time); save_us, raw_floor_us and ratio stand side by side; the label
// names the filesystem the store is on, since the floor is that filesystem's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "BenchRecords.h"
#include "data/SaveDataManager.h"
#include "packs/Pack.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "stickers/records/StickerRecords.h"

namespace {

namespace fs = std::filesystem;

std::string FilesystemName(const fs::path& dir) {
  struct statfs s {};
  if (statfs(dir.c_str(), &s) != 0) return "unknown filesystem";
  switch (static_cast<unsigned long>(s.f_type)) {
    case EXT4_SUPER_MAGIC:
      return "ext4";
    case TMPFS_MAGIC:
      return "tmpfs (no disk: the floor is memory)";
    case XFS_SUPER_MAGIC:
      return "xfs";
    case BTRFS_SUPER_MAGIC:
      return "btrfs";
    case OVERLAYFS_SUPER_MAGIC:
      return "overlayfs";
    case F2FS_SUPER_MAGIC:
      return "f2fs";
  }
  char other[40];
  std::snprintf(other, sizeof other, "filesystem 0x%lx", static_cast<unsigned long>(s.f_type));
  return other;
}

// A store filled with `others` keys, kept for the whole process: filling 20,000 keys durably
// takes seconds, and each benchmark run of a size reuses it.
struct FilledStore {
  fs::path dir;
  std::unique_ptr<platform::desktop::SqlitePreferenceStore> store;
  std::unique_ptr<ADVFramework::Utilities::SaveDataManager> save;
  std::string error;
  ~FilledStore() {
    save.reset();
    store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

FilledStore& StoreWith(int others) {
  static std::map<int, std::unique_ptr<FilledStore>> stores;
  auto& slot = stores[others];
  if (slot) return *slot;
  slot = std::make_unique<FilledStore>();
  slot->dir = fs::temp_directory_path() / ("pellumo-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(slot->dir);
  slot->store = platform::desktop::SqlitePreferenceStore::Open((slot->dir / "prefs.db").string(), &slot->error);
  if (!slot->store) return *slot;
  slot->save = std::make_unique<ADVFramework::Utilities::SaveDataManager>(*slot->store);
  const bench::Pack filler = bench::MakePack(0, 10);
  for (int i = 0; i < others; ++i)
    if (!slot->save->SetData("pack_" + std::to_string(1000 + i), filler)) slot->error = "filling the store failed";
  return *slot;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_DurableSetData(benchmark::State& state) {
  FilledStore& filled = StoreWith(static_cast<int>(state.range(0)));
  if (!filled.error.empty()) {
    state.SkipWithError(filled.error.c_str());
    return;
  }
  // The raw floor's file, beside the store and written once, so each timed write overwrites
  // blocks that are already allocated (as the store's log does once it has grown).
  const fs::path rawPath = filled.dir / "raw-floor.bin";
  const int fd = ::open(rawPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  char block[2048];
  std::memset(block, 'r', sizeof block);
  if (fd < 0 || ::pwrite(fd, block, sizeof block, 0) != static_cast<ssize_t>(sizeof block) || ::fsync(fd) != 0) {
    state.SkipWithError("cannot prepare the raw floor's file");
    if (fd >= 0) ::close(fd);
    return;
  }

  bench::Pack pack = bench::MakePack(7, 40);
  static int level = 0;  // never repeats a stored value, across runs of the benchmark too
  double saveSeconds = 0, rawSeconds = 0;
  bool failed = false;
  auto save = [&] {
    pack.currentLevel = ++level;
    const auto t = std::chrono::steady_clock::now();
    if (!filled.save->SetData("pack_7", pack)) failed = true;
    const double s = Seconds(t);
    saveSeconds += s;
    return s;
  };
  auto raw = [&] {
    std::memcpy(block, &level, sizeof level);
    const auto t = std::chrono::steady_clock::now();
    if (::pwrite(fd, block, sizeof block, 0) != static_cast<ssize_t>(sizeof block) || ::fdatasync(fd) != 0)
      failed = true;
    rawSeconds += Seconds(t);
  };
  bool saveFirst = true;
  for (auto _ : state) {
    double s;
    if (saveFirst) {
      s = save();
      raw();
    } else {
      raw();
      s = save();
    }
    saveFirst = !saveFirst;
    state.SetIterationTime(s);
    if (failed) {
      state.SkipWithError("a write failed");
      break;
    }
  }
  ::close(fd);
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && rawSeconds > 0) {
    state.counters["save_us"] = saveSeconds / n * 1e6;
    state.counters["raw_floor_us"] = rawSeconds / n * 1e6;
    state.counters["ratio"] = saveSeconds / rawSeconds;
  }
  state.counters["record_bytes"] = static_cast<double>(ADVFramework::Json::ToJson(pack).size());
  state.SetLabel(FilesystemName(filled.dir));
}
BENCHMARK(BM_DurableSetData)->Arg(10)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

namespace {

// Every pack saved, as Main::SaveAllPack does (a cloud restore runs it twice): 2,000 owned packs
// of 20 questions and a sticker each, 4,000 records, every one changed so each is written. Arg 0:
// one transaction per record, as the store did before; arg 1: the whole save one transaction.
// Time is one whole save; records_per_s counts the records written.
void BM_SaveAllPack(benchmark::State& state) {
  const bool together = state.range(0) == 1;
  const int packs = 2000;
  fs::path dir = fs::temp_directory_path() / ("pellumo-bench-all-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  std::string error;
  auto store = platform::desktop::SqlitePreferenceStore::Open((dir / "prefs.db").string(), &error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  ADVFramework::Utilities::SaveDataManager save(*store);
  std::vector<::Pack> records(packs);
  std::vector<::Sticker> stickers(packs);
  for (int i = 0; i < packs; ++i) {
    records[i].packId = i + 1;
    records[i].isPurchased = true;
    for (int q = 0; q < 20; ++q) {
      Question question;
      question.answer = "ANSWER" + std::to_string(q);
      question.garbage = "QWERTY";
      question.imageName = "picture_" + std::to_string(q);
      records[i].questions.data.push_back(question);
    }
    stickers[i].stickerId = 10 * (i + 1) + 1;
  }
  int round = 0;
  bool failed = false;
  for (auto _ : state) {
    ++round;
    const int64_t commits = store->Commits();
    std::optional<ADVFramework::Utilities::SaveDataManager::Transaction> transaction;
    if (together) transaction.emplace(save);
    for (int i = 0; i < packs; ++i) {
      records[i].currentLevel = round;
      stickers[i].isNew = round % 2 == 0;
      stickers[i].timeUnlocked = std::to_string(round);
      failed |= !save.SetData("pack_" + std::to_string(i + 1), records[i]);
      failed |= !save.SetData("sticker_" + std::to_string(stickers[i].stickerId) + "_pack_" + std::to_string(i + 1),
                              stickers[i]);
    }
    if (transaction) failed |= !transaction->Commit();
    state.counters["commits"] = static_cast<double>(store->Commits() - commits);
    if (failed) {
      state.SkipWithError("a save failed");
      break;
    }
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(2 * packs) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(together ? "one transaction, " : "a transaction per record, ") + FilesystemName(dir));
  store.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SaveAllPack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
