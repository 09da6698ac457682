// The game on a disk that fails: saves injected to fail through the fault VFS are told to the
// player once, with a small notice, retried at the next change, and nothing saved is lost; a disk
// full at start still reaches Home on what is saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ADV.h"
#include "core/FirstScene.h"
#include "core/Main.h"
#include "data/SaveDataManager.h"
#include "popups/SaveNotice.h"
#include "support/ErrorCapture.h"
#include "support/FaultVfs.h"
#include "support/GameHarness.h"

using testsupport::FaultVfs;
using testsupport::GameHarness;

namespace {

void ThroughFaults(pellumo::app::HostOptions& o) { o.storeVfs = FaultVfs::kName; }

SaveNotice& Notice(GameHarness& g) { return *g.host->Scene().saveNotice; }

struct GameFault {
  const char* name;
  FaultVfs::Fault fault;
  const char* messageKey;
  friend void PrintTo(const GameFault& c, std::ostream* os) { *os << c.name; }
};

class GameSaveFaults : public ::testing::TestWithParam<GameFault> {
 protected:
  void SetUp() override { FaultVfs::Get().Clear(); }
  void TearDown() override { FaultVfs::Get().Clear(); }
};

TEST_P(GameSaveFaults, TheNoticeIsShownOnceAndTheNextChangeSavesWhatWasMissed) {
  GameHarness g(ThroughFaults);
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  const int saved = main.userData.coin;
  ASSERT_FALSE(Notice(g).Showing());

  testsupport::ErrorCapture errors;
  FaultVfs::Get().Arm(GetParam().fault);
  for (int i = 0; i < 5; ++i) {
    main.AddCoin(5, nullptr);
    g.host->Frames(2);
  }
  EXPECT_GT(FaultVfs::Get().Injected(), 0);
  EXPECT_TRUE(Notice(g).Showing());
  EXPECT_EQ(Notice(g).TimesShown(), 1);
  EXPECT_EQ(Notice(g).MessageKey(), GetParam().messageKey);
  EXPECT_GT(ADV::Save().PendingCount(), 0u);
  // A few seconds and it is gone; more failing saves do not bring it back.
  g.host->Wait(SaveNotice::kShowSeconds + 1);
  EXPECT_FALSE(Notice(g).Showing());
  main.AddCoin(5, nullptr);
  g.host->Frames(2);
  EXPECT_EQ(Notice(g).TimesShown(), 1);
  EXPECT_LE(errors.messages.size(), 2u) << "one line for the run of failures";
  // The game plays on what it holds.
  EXPECT_EQ(main.userData.coin, saved + 30);

  FaultVfs::Get().Clear();  // the disk takes writes again
  main.AddCoin(1, nullptr);
  g.host->Frame();
  EXPECT_EQ(ADV::Save().PendingCount(), 0u);
  EXPECT_FALSE(Notice(g).Showing());

  // Killed (no save on quit): what the change after the failures saved is all there.
  g.Start(ThroughFaults);
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(g.main().userData.coin, saved + 31);
}

using Op = FaultVfs::Op;
INSTANTIATE_TEST_SUITE_P(Injected, GameSaveFaults,
                         ::testing::Values(GameFault{"EveryWrite", {Op::Write, 1, true}, "STR_SAVE_DISK_FULL"},
                                           GameFault{"EverySync", {Op::Sync, 1, true}, "STR_SAVE_FAILED"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// One failed write is mended by the next write of the same save (the game saves several records
// at once): nothing waits, and the player is not bothered.
TEST(GameSaveFaultsOnce, ASingleFailureIsMendedByTheNextWrite) {
  FaultVfs::Get().Clear();
  GameHarness g(ThroughFaults);
  ASSERT_TRUE(g.BootToGame());
  testsupport::ErrorCapture errors;
  FaultVfs::Get().Arm({Op::Write, 1, false});
  g.main().AddCoin(5, nullptr);
  g.host->Frames(2);
  EXPECT_EQ(FaultVfs::Get().Injected(), 1);
  EXPECT_EQ(ADV::Save().PendingCount(), 0u);
  EXPECT_EQ(Notice(g).TimesShown(), 0);
  EXPECT_EQ(g.host->Store().GetString("userData"), ADV::Save().GetString("userData"));
  FaultVfs::Get().Clear();
}

// The disk is full when the game starts: it says "disk full" in the log and on screen, reaches
// Home on what is saved, and keeps it.
TEST(GameSaveFaultsAtStart, AFullDiskAtStartReachesHomeOnWhatIsSaved) {
  FaultVfs::Get().Clear();
  GameHarness g(ThroughFaults);
  ASSERT_TRUE(g.BootToGame());
  g.main().AddCoin(40, nullptr);
  const int saved = g.main().userData.coin;
  g.host->Quit();

  testsupport::ErrorCapture errors;
  FaultVfs::Get().Arm({Op::ShmMap, 1, true});
  FaultVfs::Get().Arm({Op::Write, 1, true});
  g.Start(ThroughFaults);
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(g.states().currentState, GameState::Home);
  EXPECT_EQ(g.main().userData.coin, saved);
  bool said = false;
  for (const auto& m : errors.messages) said = said || m.find(": disk full") != std::string::npos;
  EXPECT_TRUE(said);
  g.main().AddCoin(1, nullptr);
  g.host->Frame();
  EXPECT_TRUE(Notice(g).Showing());
  EXPECT_EQ(Notice(g).MessageKey(), "STR_SAVE_DISK_FULL");
  g.host->Quit();
  FaultVfs::Get().Clear();

  g.Start();
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(g.main().userData.coin, saved);  // nothing saved was lost
}

}  // namespace

// A store that cannot be used (a folder where the store should be) no longer stops the start: it
// is set aside, kept, and the game reaches Home afresh, saying so once.
TEST(GameSaveFaultsAtStart, AnUnusableStoreIsSetAsideAndTheGameStartsAfresh) {
  FaultVfs::Get().Clear();
  testsupport::ErrorCapture errors;
  GameHarness g([](pellumo::app::HostOptions& o) { std::filesystem::create_directories(o.dataDir + "/prefs.db/old"); });
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(g.states().currentState, GameState::Home);
  const std::string aside = g.host->Store().SetAsidePath();
  ASSERT_NE(aside, "");
  EXPECT_TRUE(std::filesystem::is_directory(aside + "/old")) << "the old store is kept as it was";
  g.host->Frame();
  EXPECT_TRUE(Notice(g).Showing());
  EXPECT_EQ(Notice(g).MessageKey(), SaveNotice::kSetAsideKey);
  EXPECT_EQ(Notice(g).TimesShown(), 1);
  // The new store saves; the next start uses it and says nothing.
  g.main().AddCoin(7, nullptr);
  const int coins = g.main().userData.coin;
  g.Restart();
  ASSERT_TRUE(g.BootToGame());
  g.host->Frame();
  EXPECT_EQ(g.main().userData.coin, coins);
  EXPECT_FALSE(Notice(g).Showing());
}
