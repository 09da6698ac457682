// The one file write of the game: real files in temp folders, real failures (a folder that can't
// be written, a file where a folder should be, a file size limit, a folder in the target's place).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/AtomicFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Temporary files left in a folder, anywhere below it.
std::vector<std::string> Temps(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (platform::IsAtomicTempName(e.path().filename().string())) found.push_back(e.path().string());
  return found;
}

// Writes beyond `bytes` fail with EFBIG for the guard's life (root included).
struct FileSizeLimit {
  rlimit old{};
  void (*oldHandler)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
};

}  // namespace

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string big(256 << 10, 'n');
  struct Case {
    const char* what;
    // Makes the folder `dir` so that writing `target` fails; returns what `witness` must still hold.
    std::function<void(const fs::path& dir, fs::path* target, fs::path* witness)> prepare;
    bool permissionBits = false;  // fails only for a user that permission bits stop
    bool sizeLimit = false;
  } cases[] = {
      {"a folder that can't be written",
       [](const fs::path& dir, fs::path* target, fs::path* witness) {
         *target = *witness = dir / "icons";
         Put(*target, "old");
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
       },
       true},
      {"its parent is a file",
       [](const fs::path& dir, fs::path* target, fs::path* witness) {
         *witness = dir / "icons";
         Put(*witness, "old");
         *target = dir / "icons" / "7";
       }},
      {"the disk takes no more bytes",
       [](const fs::path& dir, fs::path* target, fs::path* witness) {
         *target = *witness = dir / "icons";
         Put(*target, "old");
       },
       false, true},
      {"a folder is in its place",
       [](const fs::path& dir, fs::path* target, fs::path* witness) {
         *target = dir / "icons";
         fs::create_directories(*target);
         *witness = *target / "old";
         Put(*witness, "old");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.permissionBits && geteuid() == 0) {
      std::cout << "[  NOTE    ] '" << c.what << "' left out: running as root, permission bits stop no write\n";
      continue;
    }
    testsupport::TempDir tmp;
    const fs::path dir = tmp.Path() / "content";
    fs::create_directories(dir);
    fs::path target, witness;
    c.prepare(dir, &target, &witness);
    std::string error;
    bool ok;
    {
      std::optional<FileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(4096);
      ok = platform::WriteFileAtomically(target.string(), Bytes(big), &error);
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(witness), "old");
    EXPECT_EQ(Temps(tmp.Path()), std::vector<std::string>{});
    // The copy of a shipped file fails the same way.
    Put(tmp.Path() / "shipped", big);
    if (c.permissionBits) fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    {
      std::optional<FileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(4096);
      ok = platform::CopyFileAtomically((tmp.Path() / "shipped").string(), target.string(), &error);
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Read(witness), "old");
    EXPECT_EQ(Temps(tmp.Path()), std::vector<std::string>{});
  }
}

TEST(AtomicFile, ReplacesWholeAndTwoWritersOfOneTargetNeverShareATemporary) {
  testsupport::TempDir tmp;
  const fs::path target = tmp.Path() / "7";
  Put(target, "old");
  platform::AtomicFileWriter a(target.string()), b(target.string());
  ASSERT_TRUE(a.IsOpen() && b.IsOpen()) << a.Error() << b.Error();
  EXPECT_NE(a.TempPath(), b.TempPath());
  EXPECT_EQ(fs::path(a.TempPath()).parent_path(), tmp.Path());  // same folder: the rename never crosses file systems
  EXPECT_TRUE(platform::IsAtomicTempName(fs::path(a.TempPath()).filename().string()));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(a.Write("AAAA", 4));
    ASSERT_TRUE(b.Write("BBBBBB", 6));
  }
  EXPECT_EQ(Read(target), "old");  // nothing shows before the commit
  ASSERT_TRUE(a.Commit()) << a.Error();
  EXPECT_EQ(Read(target), "AAAAAAAAAAAA");
  ASSERT_TRUE(b.Commit()) << b.Error();
  EXPECT_EQ(Read(target), "BBBBBBBBBBBBBBBBBB");
  {
    platform::AtomicFileWriter dropped(target.string());
    ASSERT_TRUE(dropped.Write("CC", 2));
  }
  EXPECT_EQ(Read(target), "BBBBBBBBBBBBBBBBBB");
  EXPECT_EQ(Temps(tmp.Path()), std::vector<std::string>{});

  // Threads writing one target at once: every write succeeds, and the file is always one of them whole.
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (char fill : {'p', 'q', 'r', 's'})
    writers.emplace_back([&, fill] {
      const std::vector<uint8_t> body(100000 + fill, static_cast<uint8_t>(fill));
      for (int i = 0; i < 10; ++i)
        if (std::string error; !platform::WriteFileAtomically(target.string(), body, &error)) ++failures;
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string last = Read(target);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last, std::string(100000 + static_cast<unsigned char>(last[0]), last[0]));
  EXPECT_EQ(Temps(tmp.Path()), std::vector<std::string>{});

  // A copy replaces the same way; a missing source changes nothing.
  Put(tmp.Path() / "shipped", "shipped bytes");
  std::string error;
  ASSERT_TRUE(platform::CopyFileAtomically((tmp.Path() / "shipped").string(), target.string(), &error)) << error;
  EXPECT_EQ(Read(target), "shipped bytes");
  EXPECT_FALSE(platform::CopyFileAtomically((tmp.Path() / "missing").string(), target.string(), &error));
  EXPECT_EQ(Read(target), "shipped bytes");
  EXPECT_EQ(Temps(tmp.Path()), std::vector<std::string>{});
}

// A shipped folder and a content folder for a batch: file i is `bytes + i * step` bytes of one
// letter; its target holds "old" when i is even, and a folder in its place when i is `blocked`.
struct BatchFolders {
  testsupport::TempDir tmp;
  const fs::path shipped = tmp.Path() / "shipped";
  const fs::path content = tmp.Path() / "content";
  BatchFolders() {
    fs::create_directories(shipped);
    fs::create_directories(content);
  }
  void Stage(platform::AtomicFileBatch& batch, int files, std::size_t bytes, std::size_t step, int blocked = -1) {
    for (int i = 0; i < files; ++i) {
      const std::string name = std::to_string(i);
      Put(shipped / name, std::string(bytes + i * step, static_cast<char>('a' + i)));
      if (i == blocked) {
        fs::create_directories(content / name);
        Put(content / name / "old", "old");
      } else if (i % 2 == 0) {
        Put(content / name, "old");
      }
      std::string error;
      ASSERT_TRUE(batch.StageCopy((shipped / name).string(), (content / name).string(), &error)) << error;
    }
  }
  // Every target but the blocked one holds its shipped file; the blocked one's folder is as it was.
  void ExpectReplaced(int files, int blocked) const {
    for (int i = 0; i < files; ++i) {
      SCOPED_TRACE(i);
      const std::string name = std::to_string(i);
      if (i == blocked) EXPECT_EQ(Read(content / name / "old"), "old");
      else EXPECT_EQ(Read(content / name), Read(shipped / name));
    }
  }
};

TEST(AtomicFile, ABatchReplacesEveryTargetItCanAndNamesTheOneItCannot) {
  // As many files as a first run's shipped copy puts in one batch; one target has a folder in its
  // place, so its rename fails after all the syncs went out together.
  BatchFolders f;
  const fs::path& content = f.content;
  constexpr int kFiles = 16;
  constexpr int kBlocked = 9;
  platform::AtomicFileBatch batch;
  ASSERT_NO_FATAL_FAILURE(f.Stage(batch, kFiles, 1000, 997, kBlocked));
  EXPECT_EQ(batch.Size(), static_cast<std::size_t>(kFiles));
  // Nothing is replaced before the commit.
  EXPECT_EQ(Read(content / "0"), "old");
  EXPECT_FALSE(fs::exists(content / "1"));

  const auto failed = batch.Commit();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].first, (content / std::to_string(kBlocked)).string());
  EXPECT_FALSE(failed[0].second.empty());
  f.ExpectReplaced(kFiles, kBlocked);
  EXPECT_EQ(Temps(f.tmp.Path()), std::vector<std::string>{});
  EXPECT_EQ(batch.Size(), 0u);
}

TEST(AtomicFile, ABatchDroppedUncommittedChangesNoTargetAndLeavesNoTemporary) {
  // The copies run on their own threads from the moment they are staged: dropping the batch waits
  // for them and takes every temporary file away.
  BatchFolders f;
  {
    platform::AtomicFileBatch batch;
    ASSERT_NO_FATAL_FAILURE(f.Stage(batch, 8, 200000, 1));
  }
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const std::string name = std::to_string(i);
    if (i % 2 == 0) EXPECT_EQ(Read(f.content / name), "old");
    else EXPECT_FALSE(fs::exists(f.content / name));
  }
  EXPECT_EQ(Temps(f.tmp.Path()), std::vector<std::string>{});
}

TEST(AtomicFile, PlacedFilesAreInPlaceAtOnceAndSealedWithNoTemporaryLeft) {
  // Place puts each whole copy over its target before its sync ends; Seal waits for the syncs.
  // One target has a folder in its place: Place names it, Seal takes its temporary away.
  BatchFolders f;
  constexpr int kFiles = 12;
  constexpr int kBlocked = 5;
  platform::AtomicFileBatch batch;
  ASSERT_NO_FATAL_FAILURE(f.Stage(batch, kFiles, 50000, 997, kBlocked));
  EXPECT_EQ(batch.Unplaced(), static_cast<std::size_t>(kFiles));
  const auto placed = batch.Place();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, (f.content / std::to_string(kBlocked)).string());
  EXPECT_EQ(batch.Unplaced(), 0u);
  f.ExpectReplaced(kFiles, kBlocked);
  EXPECT_EQ(Temps(f.content).size(), 1u);  // the blocked one's, until Seal
  EXPECT_TRUE(batch.Place().empty());      // nothing placed twice, nothing told twice

  EXPECT_TRUE(batch.Seal().empty());
  EXPECT_EQ(Temps(f.tmp.Path()), std::vector<std::string>{});
  f.ExpectReplaced(kFiles, kBlocked);
  EXPECT_EQ(batch.Size(), 0u);
}
