// Another process holds the save store locked: the game's frames keep their pace (no save
// waits for the lock), the player is told once that saving waits, and what was played meanwhile
// lands, together, once the lock goes; a pause waits a while for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/FirstScene.h"
#include "data/SaveDataManager.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "popups/SaveNotice.h"
#include "support/HomeFixture.h"

using hometest::HomeGame;

namespace {

// A second process, forked before the game starts, that opens a write transaction on the store
// and leaves it open when told (as another program holding the store's exclusive write lock),
// and lets it go when told or when it is killed. (A connection in exclusive locking mode cannot
// take the store while the game has it open: the game's own shared lock keeps it out.)
class LockHolder {
 public:
  LockHolder() {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      Serve(toChild[0], fromChild[1]);
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    to_ = toChild[1];
    from_ = fromChild[0];
  }
  ~LockHolder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(to_);
    close(from_);
  }

  bool Lock(const std::string& path) {
    const std::string line = "W" + path + "\n";
    return write(to_, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && Answer() == 'l';
  }
  bool Release() { return write(to_, "R\n", 2) == 2 && Answer() == 'r'; }

 private:
  char Answer() {
    char c = 0;
    return read(from_, &c, 1) == 1 ? c : 0;
  }
  static void Serve(int in, int out) {
    sqlite3* db = nullptr;
    std::string line;
    for (char c; read(in, &c, 1) == 1;) {
      if (c != '\n') {
        line += c;
        continue;
      }
      char reply = '?';
      if (line[0] == 'W' && sqlite3_open(line.c_str() + 1, &db) == SQLITE_OK) {
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE; CREATE TABLE IF NOT EXISTS other(x);", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
          reply = 'l';
      } else if (line[0] == 'R' && db) {
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
        reply = 'r';
      }
      line.clear();
      if (write(out, &reply, 1) != 1) return;
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

TEST(LockedStore, FramesKeepTheirPaceAndTheSavesLandOnceTheLockGoes) {
  LockHolder other;  // forked while this process runs nothing else
  HomeGame game(hometest::Catalogue({{1, hometest::Initial | hometest::Free}, {4, 0, PackCurrency::Coin, 150}}));
  Main& main = game.main();
  auto& store = dynamic_cast<platform::desktop::SqlitePreferenceStore&>(game.g.host->Store());
  const std::string savedUser = store.GetString("userData").value_or("");
  const int coins = main.userData.coin;
  ASSERT_TRUE(other.Lock(store.Path()));

  // The player buys a pack and is paid for something while the store is locked: every frame
  // stays short (each save waited out a 2 s timeout per record before; a buy took 42 s).
  using Clock = std::chrono::steady_clock;
  double longest = 0;
  auto frame = [&](const std::function<void()>& play) {
    const auto start = Clock::now();
    if (play) play();
    game.g.host->Frame();
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
  };
  frame([&] { ASSERT_TRUE(main.packSystem.TakePack(4, 150).Allowed()); });
  frame([&] { main.AddCoin(25, nullptr); });
  for (int i = 0; i < 90; ++i) frame({});  // a second and a half: retries come and fail at once
  EXPECT_LT(longest, 0.5) << "a frame waited for the lock";
  EXPECT_EQ(ADV::Save().Problem(), platform::StoreProblem::Locked);
  EXPECT_GT(ADV::Save().PendingCount(), 0u);
  EXPECT_EQ(store.GetString("userData"), savedUser) << "nothing reached the locked store";
  SaveNotice& notice = *game.g.host->Scene().saveNotice;
  EXPECT_TRUE(notice.Showing());
  EXPECT_EQ(notice.TimesShown(), 1);
  EXPECT_EQ(notice.MessageKey(), "STR_SAVE_LOCKED");
  EXPECT_EQ(main.userData.coin, coins - 150 + 25);  // the game plays on what it holds

  // The lock goes: within the next try (a second) everything lands, with nothing more played.
  ASSERT_TRUE(other.Release());
  ASSERT_TRUE(game.g.RunUntil([] { return ADV::Save().PendingCount() == 0; }, 90));
  EXPECT_EQ(ADV::Save().Problem(), platform::StoreProblem::None);
  EXPECT_FALSE(notice.Showing());

  // Killed (no quit): the next start finds the pack and the coins.
  game.Reboot();
  EXPECT_EQ(game.main().userData.coin, coins - 150 + 25);
  EXPECT_TRUE(game.main().packSystem.GetPack(4)->isPurchased);
}

// Leaving the foreground, no frame is drawn and the app may be ended: its saves wait up to 2 s
// for the lock, and land when it goes meanwhile.
TEST(LockedStore, APauseWaitsAWhileForTheLock) {
  LockHolder other;
  HomeGame game(hometest::Catalogue({{1, hometest::Initial | hometest::Free}}));
  Main& main = game.main();
  auto& store = dynamic_cast<platform::desktop::SqlitePreferenceStore&>(game.g.host->Store());
  ASSERT_TRUE(other.Lock(store.Path()));
  main.AddCoin(30, nullptr);
  ASSERT_GT(ADV::Save().PendingCount(), 0u);
  // The other program lets go half a second into the pause's wait.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.Release();
  });
  game.g.host->Pause();
  release.join();
  EXPECT_EQ(ADV::Save().PendingCount(), 0u);
  EXPECT_EQ(store.GetString("userData"), ADV::Save().GetString("userData"));
}

}  // namespace
