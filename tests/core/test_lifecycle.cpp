// The root object's life through the real game on the headless platform: start-up, the boot,
// pause, resume and quit, saving, a version change, the native callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analytics/SwrveHandler.h"
#include "config/AppConfig.h"
#include "config/CopyManager.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"
#include "framework/widgets/Text.h"
#include "platform/PreferenceStore.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "popups/BootUpView.h"
#include "support/GameHarness.h"
#include "support/Signing.h"

using testsupport::GameHarness;

namespace {

// A key that was never written reads as empty text, so the test's own check reports the gap and
// nothing throws here.
std::string Stored(GameHarness& g, const std::string& key) { return g.host->Store().GetString(key).value_or(""); }

// Reads the record in the store, not the live main.userData, which lets a test tell what was saved
// from what is only in memory. If the text does not parse, the failure is recorded and a default
// record is returned, so the test goes on without touching an empty optional.
UserData StoredUser(GameHarness& g) {
  auto user = ADVFramework::Json::FromJson<UserData>(Stored(g, "userData"));
  EXPECT_TRUE(user.has_value());
  return user.value_or(UserData{});
}

// Captures the game's log lines for one test.
struct LogCapture {
  ADVFramework::MemoryLogSink sink{5000};
  // Initialised before the constructor's body runs, so it still holds the sink that was in place
  // before the swap.
  ADVFramework::ILogSink* previous = &ADVFramework::Logger::Sink();
  LogCapture() { ADVFramework::Logger::SetSink(&sink); }
  // Runs before the members are destroyed, so the logger has left the local sink by the time that
  // sink goes away.
  ~LogCapture() { ADVFramework::Logger::SetSink(previous); }
  // Returns, in logging order, what follows the first occurrence of the prefix in each line that
  // contains it. The prefix may stand anywhere in the line: one holding "Main start: load" gives
  // "load".
  std::vector<std::string> Matching(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& e : sink.Entries())
      if (e.line.find(prefix) != std::string::npos) out.push_back(e.line.substr(e.line.find(prefix) + prefix.size()));
    return out;
  }
};

}  // namespace

TEST(GameLifecycle, StartsInOrderAndBootsAFirstRunToHome) {
  // Must come before the harness: the start-up steps are logged while the harness is being
  // constructed. It is also destroyed after the harness, so lines logged during teardown still
  // have a sink.
  LogCapture log;
  GameHarness g;
  Main& main = g.main();
  EXPECT_TRUE(main.initialized);
  EXPECT_EQ(main.GetNode().Name(), "Main");
  // Comparing whole vectors checks order and count together: a step that is missing, repeated or
  // out of turn fails.
  EXPECT_EQ(log.Matching("Main start: "),
            (std::vector<std::string>{"framework", "load", "debug", "tracking", "engagement", "services", "managers"}));
  // Nothing is entered before the catalogue has been read.
  EXPECT_EQ(main.gameStateManager.currentState, GameState::None);
  EXPECT_FALSE(main.gameReady);

  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(main.gameStateManager.currentState, GameState::Home);
  EXPECT_EQ(main.gameStateManager.PopUpCount(), 0);
  EXPECT_EQ(main.uiManager->Views().size(), 22u);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(main.uiManager->Errors().empty()) << main.uiManager->Errors().front();
  EXPECT_EQ(main.userData.coin, 600);
  EXPECT_EQ(main.userData.tutorialState, TutorialState::InitialState);
  EXPECT_TRUE(main.userData.isSetRVCurrentDate);
  EXPECT_EQ(main.ownedPackOrder.packId.size(), 0u);
}

TEST(GameLifecycle, PauseSavesThePlayerAndASecondRunReadsItBack) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  g.main().userData.coin = 777;
  // The live record already says 777 while the store still says 600, so the 777 read back below
  // can only have been written by the pause.
  EXPECT_EQ(StoredUser(g).coin, 600);
  g.host->Pause();
  UserData saved = StoredUser(g);
  EXPECT_EQ(saved.coin, 777);
  EXPECT_EQ(saved.tutorialState, TutorialState::InitialState);
  EXPECT_TRUE(g.host->Store().HasKey("trackingData"));
  EXPECT_TRUE(g.host->Store().HasKey("ownedPackOrder"));
  EXPECT_EQ(g.host->Native()->Scheduled().size(), 6u);  // the reminders

  g.Restart();
  EXPECT_EQ(g.main().userData.coin, 777);
  EXPECT_FALSE(g.main().userData.updateUser);
}

TEST(GameLifecycle, ANewAppVersionSetsUpdateUserAndLastVersionInTheSameLoad) {
  GameHarness g([](auto& o) { o.appVersion = "1.0.0"; });
  ASSERT_TRUE(g.BootToGame());
  // Leaves a stored player from the 1.0.0 run, against which the 1.1.0 run can notice the change.
  g.host->Pause();
  g.Restart([](auto& o) { o.appVersion = "1.1.0"; });
  // Read right after the load, before the boot consumes the flag.
  EXPECT_TRUE(g.main().userData.updateUser);
  EXPECT_EQ(g.main().userData.lastVersion, "1.1.0");
}

// Two separate gates are tested. With a native alert showing, a pause still reaches the offerwall
// but saves nothing; with initialized false, neither pause nor quit gets even that far.
TEST(GameLifecycle, PauseAndQuitBeforeStartupEndAreIgnoredAndAProcessPauseSavesNothing) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  // An alert in progress: leaving the foreground for it is no suspension.
  main.gameSupport->nativeWrapper->ShowNativeAlert("Title", "Text", "OK");
  // A marker value: as long as the store says 600, no save has happened.
  main.userData.coin = 5;
  g.host->Pause();
  EXPECT_EQ(StoredUser(g).coin, 600);
  EXPECT_EQ(g.host->Offerwall().PauseReports(), 1);  // the ads are told first, always
  g.host->Native()->CloseAlert();
  // The closed alert is reported back to the game in a frame, so the flag is checked only after
  // one has run.
  g.host->Frame();
  EXPECT_FALSE(main.gameSupport->nativeWrapper->nativeAlertShowing);

  // Puts Main back by hand into its state before start-up ended. The report count staying at 1
  // shows that the pause returned before telling the ads.
  main.initialized = false;
  g.host->Pause();
  main.OnApplicationQuit();
  EXPECT_EQ(g.host->Offerwall().PauseReports(), 1);
  EXPECT_EQ(StoredUser(g).coin, 600);
  main.initialized = true;
}

TEST(GameLifecycle, ResumeDuringTheBootAsksNothingAndAfterItShowsTheLoadingPopup) {
  GameHarness g;
  Main& main = g.main();
  g.host->Resume();
  EXPECT_EQ(main.gameStateManager.PopUpCount(), 0);
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(main.gameStateManager.PopUpCount(), 0);

  g.host->Resume();
  EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpLoading);
  g.host->Resume();  // already on top: not pushed twice
  EXPECT_EQ(main.gameStateManager.PopUpCount(), 1);
  // No time service answers here: the popup closes itself after 5 seconds.
  g.host->Wait(4.5);
  EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpLoading);
  // 4.5 + 0.6 = 5.1 seconds after the resumes, just past the limit, so the checks on either side
  // bracket the moment of closing.
  g.host->Wait(0.6);
  EXPECT_EQ(main.gameStateManager.PopUpCount(), 0);
}

TEST(GameLifecycle, TheLoadingPopupClosesAsSoonAsTheOnlineTimeArrives) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  g.host->Resume();
  ASSERT_EQ(g.main().gameStateManager.GetCurrentPopUpState(), GameState::PopUpLoading);
  // One second is well inside the popup's five-second limit, so the close below can only come from
  // the time being set.
  g.host->Wait(1);
  g.main().timeManager.SetTime(1800000000);
  g.host->Frames(2);
  EXPECT_EQ(g.main().gameStateManager.PopUpCount(), 0);
}

// The first row is the telling one: "1.2" and "1.2.0" would be equal as numbers, yet the texts
// differ and the update is forced. An empty catalogue version forces nothing, and with the check
// switched off even "1.3.0" is ignored.
TEST(GameLifecycle, ForceUpdateComparesVersionsAsText) {
  struct Case {
    std::string app, catalogue;
    bool check;
    GameState expected;
  } cases[] = {
      {"1.2.0", "1.2", true, GameState::PopUpForceUpdate},
      {"1.2.0", "1.2.0", true, GameState::Home},
      {"1.2.0", "", true, GameState::Home},
      {"1.2.0", "1.3.0", false, GameState::Home},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app + " vs " + c.catalogue);
    // The options callback runs before the game is built, so the signed catalogue is on disk by
    // the time the boot looks for it.
    GameHarness g([&](auto& o) {
      o.appVersion = c.app;
      std::filesystem::create_directories(o.streamingDir);
      BootupData doc;
      // A marker: ContentVersion() returning "7" below proves that the boot read this file.
      doc.version = "7";
      doc.androidVersion = c.catalogue;
      // The stream is a temporary, closed and flushed at the end of this statement, before the
      // game can open the file.
      std::ofstream(o.streamingDir + "/bootupData.txt") << testsupport::SignedCatalogueText(doc);
    });
    // Set between start-up and boot. The catalogue is read only once frames run, so the version
    // check sees this value.
    g.main().gameConfig->generalConfig.shouldCheckUpdate = c.check;
    ASSERT_TRUE(g.BootToGame());
    EXPECT_EQ(g.main().gameStateManager.currentState, c.expected);
    EXPECT_EQ(g.main().ContentVersion(), "7");
    // The boot view stays behind the force-update popup; the home screen is never entered.
    const bool forced = c.expected == GameState::PopUpForceUpdate;
    EXPECT_EQ(g.main().bootUpView->IsShown(), forced);
    EXPECT_TRUE(g.main().gameReady);
  }
}

TEST(GameLifecycle, InternetReportsRaiseTheEventAndOnlyCountOnceStarted) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  std::vector<bool> seen;
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::FromCallable(&seen, [&](bool v) { seen.push_back(v); }));
  g.host->SetInternet(false);
  g.host->Frame();
  EXPECT_FALSE(main.internetAvailable);
  main.initialized = false;
  main.OnInternetAvailabilityChanged("1");  // before start-up ends: the old value is raised
  main.initialized = true;
  EXPECT_FALSE(main.internetAvailable);
  // The first false is the report from SetInternet. The second is the early "1", which raised the
  // event with the unchanged old value.
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  main.OnInternetAvailabilityChanged("1");
  EXPECT_TRUE(main.internetAvailable);
  EXPECT_EQ(main.gameStateManager.GetCurrentPopUpState(), GameState::PopUpLoading);  // online time re-checked
}

TEST(GameLifecycle, NativeCallbacksReachMainByName) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  // Queued calls wait for the next frame, which delivers each to the Main callback of that name
  // with its text as the argument.
  g.host->Native()->Queue("OnReceiveURLScheme", "vexo://openPack:5");
  g.host->Native()->Queue("OnShareSuccess", "done");
  g.host->Frame();
  EXPECT_EQ(g.main().UrlScheme(), "vexo://openPack:5");
  EXPECT_EQ(g.main().gameSupport->shareHandler->SuccessCount(), 1);
  // An unknown name is answered with false and is not an error.
  EXPECT_FALSE(g.main().SendMessage("NoSuchCallback", "1"));
}

TEST(GameLifecycle, TheFreeCoinsCooldownTicksOnlyAfterTheBootAboutOnceASecond) {
  GameHarness g([](auto& o) { o.adFill = 0; });  // a loaded video would raise the event too
  Main& main = g.main();
  main.userData.currentDelayRewardedVideo = 3.5f;
  g.host->Frames(1);  // the catalogue is read in the second frame
  EXPECT_FLOAT_EQ(main.userData.currentDelayRewardedVideo, 3.5f);
  ASSERT_TRUE(g.BootToGame());
  int events = 0;
  GameEvents::add_onFreeCoinsVideoEvent(
      GameEvents::onFreeCoinsVideoEventHandler::FromCallable(&events, [&] { ++events; }));
  g.host->Wait(0.95);
  EXPECT_FLOAT_EQ(main.userData.currentDelayRewardedVideo, 3.5f);  // not yet more than 1 s
  g.host->Wait(0.1);
  // The cool-down falls by the whole time gathered once that exceeds one second. At 60 frames a
  // second, 60 frames make exactly 1 s, which is not enough; the 61st makes 61/60 = 1.0167 s,
  // leaving about 2.483.
  EXPECT_NEAR(main.userData.currentDelayRewardedVideo, 3.5f - 1.0167f, 0.02f);
  g.host->Wait(4);
  // Three ticks leave about 0.45 and the fourth would go below zero, so the value is held at
  // exactly 0. The event is raised at that point and not again by later ticks.
  EXPECT_EQ(main.userData.currentDelayRewardedVideo, 0.0f);
  EXPECT_EQ(events, 1);
}

// Main takes the clock's offline seconds: the cool-down falls by them, the event fires when it
// ends, and the record is saved with the offline time used up.
TEST(GameLifecycle, TheOnlineTimeCreditsTimeSpentOfflineToTheCoolDownAndSaves) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  int events = 0;
  GameEvents::add_onFreeCoinsVideoEvent(
      GameEvents::onFreeCoinsVideoEventHandler::FromCallable(&events, [&] { ++events; }));
  main.userData.currentDelayRewardedVideo = 7200;
  // offlineTime is a moment, not a duration: the clock's new time minus it gives 3000 seconds
  // away, and 7200 - 3000 = 4200 remain.
  main.userData.offlineTime = 1'800'000'000 - 3000;
  main.timeManager.SetTime(1'800'000'000);
  EXPECT_FLOAT_EQ(main.userData.currentDelayRewardedVideo, 4200);
  EXPECT_EQ(events, 0);
  auto saved = ADVFramework::Json::FromJson<UserData>(*g.host->Store().GetString("userData"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->offlineTime, 0);
  EXPECT_FLOAT_EQ(saved->currentDelayRewardedVideo, 4200);

  // Set again because the first credit cleared it. Now 5000 seconds away exceed the 4200 left, so
  // the cool-down stops at 0 and the event fires.
  main.userData.offlineTime = 1'800'000'000 - 5000;
  main.timeManager.SetTime(1'800'000'000);
  EXPECT_EQ(main.userData.currentDelayRewardedVideo, 0.0f);
  EXPECT_EQ(events, 1);
}

TEST(GameLifecycle, CloudSaveWithFewerPacksIsMergedNeverWipingLocalProgress) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());
  Main& main = g.main();
  Pack a;
  a.packId = 1;
  a.currentLevel = 9;
  a.shareCount = 2;
  Pack b;
  b.packId = 3;
  b.currentLevel = 4;
  // Pack 1 exists only here, and pack 3 is at level 4 here but at 12 in the cloud copy. Together
  // they cover a pack the cloud lacks and one it has taken further.
  main.packSystem.packs = {a, b};
  main.stickerSystem.stickers = {Sticker{5, true, false, "01-01-2027"}};
  main.AddCoin(-50, nullptr);
  // Read after the spending, so the expected sum starts from what this device really holds: 600 -
  // 50 = 550, and 592 once the cloud's 42 are added.
  const int coinsHere = main.userData.coin;
  ASSERT_GT(coinsHere, 0);
  // A fresh install's upload: a few coins of its own, one pack taken further, one new sticker.
  UserData cloud;
  cloud.deviceId = "other";
  cloud.lastVersion = "0.1";
  cloud.AddCoin(42);
  PackWrapper fewer;
  Pack cloudPack;
  cloudPack.packId = 3;
  cloudPack.currentLevel = 12;
  fewer.ownedPacks = {cloudPack};
  main.OnCloudSaveDownloaded(cloud, fewer, StickerWrapper{{Sticker{6, true, true, "02-01-2027"}}});
  EXPECT_EQ(main.userData.coin, coinsHere + 42);  // both devices' coins, each once
  EXPECT_EQ(main.userData.lastVersion, "1.0.0");  // its own version is kept
  EXPECT_NE(main.userData.deviceId, "other");
  // This device's packs in their order, each as far as either copy took it.
  ASSERT_EQ(main.packSystem.packs.size(), 2u);
  EXPECT_EQ(main.packSystem.packs[0].packId, 1);
  EXPECT_EQ(main.packSystem.packs[0].currentLevel, 9);
  EXPECT_EQ(main.packSystem.packs[0].shareCount, 2);
  EXPECT_EQ(main.packSystem.packs[1].currentLevel, 12);
  ASSERT_EQ(main.stickerSystem.stickers.size(), 2u);
  EXPECT_TRUE(main.stickerSystem.stickers[0].isUnlocked);
  EXPECT_EQ(main.stickerSystem.stickers[1].stickerId, 6);
  // Each pack has its own record, keyed by its id. Reading them back shows that the merge was
  // saved and not only applied in memory.
  auto kept = ADVFramework::Json::FromJson<Pack>(Stored(g, "pack_1"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->currentLevel, 9);
  EXPECT_EQ(kept->shareCount, 2);
  EXPECT_EQ(ADVFramework::Json::FromJson<Pack>(Stored(g, "pack_3"))->currentLevel, 12);
  auto stored = ADVFramework::Json::FromJson<UserData>(Stored(g, "userData"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->coin, coinsHere + 42);

  // Reset re-runs the boot and enters home again; views are recreated.
  main.Reset(true);
  EXPECT_EQ(main.gameStateManager.currentState, GameState::None);
  // The old boot's finished request must be cleared; otherwise the wait below could reach home
  // without a new boot.
  ASSERT_FALSE(main.downloadManager->IsBootUpRequestFinished());
  ASSERT_TRUE(g.RunUntil([&] { return main.gameStateManager.currentState == GameState::Home; }));
  EXPECT_EQ(main.gameStateManager.currentState, GameState::Home);
  EXPECT_EQ(main.uiManager->Views().size(), 22u);
  EXPECT_EQ(main.gameSupport->swrveHandler->PushPermissionPrompts(), 1);
  EXPECT_FALSE(main.afterCloudSave);
}

TEST(GameLifecycle, ACopyOverrideFileReplacesTheBuiltInTexts) {
  // Written from the options callback so that the override is in the data folder before the game
  // starts and loads its texts.
  GameHarness g([](pellumo::app::HostOptions& o) {
    std::filesystem::create_directories(o.dataDir + "/Copy");
    std::ofstream(o.dataDir + "/Copy/copy_ENG.json")
        << R"({"contents":[{"id":"STR_PU_QUIT","copy":"Leave so soon?"}]})";
  });
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(ADV::Copy().GetCopy("STR_PU_QUIT"), "Leave so soon?");
  // The whole table is replaced: a key only the built-in file holds shows itself.
  EXPECT_EQ(ADV::Copy().GetCopy("STR_PU_NOSKIP"), "STR_PU_NOSKIP");
  g.host->Back();
  g.host->Frame();
  ASSERT_EQ(g.states().GetCurrentPopUpState(), GameState::PopUpQuit);
  bool shown = false;
  // A std::function, because the lambda calls itself by name to walk the popup's whole subtree;
  // nodes without a Text behaviour give null and are passed over.
  std::function<void(const ADVFramework::Node&)> find = [&](const ADVFramework::Node& n) {
    if (auto* t = n.GetBehaviour<ADVFramework::Text>(); t && t->text == "Leave so soon?") shown = true;
    for (const auto& c : n.Children()) find(*c);
  };
  find(*g.host->FindNode("UI/PopUpCanvas/PopUpExitGame"));
  EXPECT_TRUE(shown);
}
