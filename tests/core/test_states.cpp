// The state machine's popup stack and the back-key convention, through the real views.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "core/UIManager.h"
#include "home/HomeView.h"
#include "home/PopUpPackView.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "platform/headless/SilentAudio.h"
#include "support/GameHarness.h"

using testsupport::GameHarness;

namespace {

struct Booted : ::testing::Test {
  GameHarness g;
  void SetUp() override { ASSERT_TRUE(g.BootToGame()); }
  GameStateManager& gsm() { return g.states(); }
  UIManager& ui() { return *g.main().uiManager; }
};

}  // namespace

TEST_F(Booted, ANinthPushIsIgnoredAndALaterPopClosesTheEighth) {
  const GameState popups[] = {GameState::PopUpGeneric,    GameState::PopUpRate,         GameState::PopUpTimeOut,
                              GameState::PopUpNoInternet, GameState::PopUpNotification, GameState::PopUpRetry,
                              GameState::PopUpAllowNotif, GameState::PopUpCloudFB};
  for (GameState s : popups) gsm().PushStatePopUp(s);
  ASSERT_EQ(gsm().PopUpCount(), 8);
  gsm().PushStatePopUp(GameState::PopUpQuit);
  EXPECT_EQ(gsm().PopUpCount(), 8);
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpCloudFB);
  EXPECT_FALSE(g.host->FindNode("UI/PopUpCanvas/PopUpExitGame")->ActiveSelf());
  gsm().PopStatePopUp();
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpAllowNotif);
}

TEST_F(Booted, EnterSeesTheCountWithoutTheNewPopupAndExitWithoutTheOldOne) {
  std::vector<std::pair<GameState, int>> seen;
  gsm().onTransition = [&](GameState s, bool enter) {
    seen.push_back({s, enter ? gsm().PopUpCount() : -gsm().PopUpCount() - 1});
  };
  gsm().PushStatePopUp(GameState::PopUpGeneric);
  gsm().PushStatePopUp(GameState::PopUpRate);
  gsm().PopStatePopUp();
  // Enter: the count before the push; exit (stored as -count-1): the count after the pop.
  EXPECT_EQ(seen, (std::vector<std::pair<GameState, int>>{
                      {GameState::PopUpGeneric, 0}, {GameState::PopUpRate, 1}, {GameState::PopUpRate, -2}}));
  gsm().onTransition = nullptr;
}

TEST_F(Booted, ThePackPopupChangesModeWithoutHidingAndHidesOnTheLastPop) {
  PopUpPackView& pack = *ui().Get<PopUpPackView>();
  gsm().PushStatePopUp(GameState::PopUpPlay);
  EXPECT_TRUE(pack.IsShown());
  EXPECT_EQ(pack.PopUpState(), GameState::PopUpPlay);
  int hides = 0;
  gsm().onTransition = [&](GameState, bool enter) { hides += enter ? 0 : 1; };
  gsm().ChangeState(GameState::PopUpDownloadProgress);
  gsm().onTransition = nullptr;
  EXPECT_EQ(hides, 1);          // the old mode's exit ran ...
  EXPECT_TRUE(pack.IsShown());  // ... but the popup stayed
  EXPECT_EQ(pack.PopUpState(), GameState::PopUpDownloadProgress);
  EXPECT_EQ(gsm().currentState, GameState::Home);
  EXPECT_EQ(gsm().PopUpCount(), 1);
  gsm().PopStatePopUp();
  EXPECT_FALSE(pack.IsShown());
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::None);
  EXPECT_EQ(gsm().PopUps()[0], GameState::PopUpDownloadProgress);  // the old entry stays in the array
  gsm().PopStatePopUp();                                           // an empty stack: nothing
  EXPECT_EQ(gsm().PopUpCount(), 0);
}

TEST_F(Booted, ChangingTheScreenUnderAPopupLeavesThePopupOpen) {
  gsm().PushStatePopUp(GameState::PopUpLoading);
  gsm().ChangeState(GameState::StickerBook);
  EXPECT_EQ(gsm().currentState, GameState::StickerBook);
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpLoading);
  // Home stays below until the book is up, then goes.
  EXPECT_TRUE(ui().Get<HomeView>()->IsShown());
  g.host->Frames(30);
  EXPECT_FALSE(ui().Get<HomeView>()->IsShown());
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpLoading);
  gsm().ChangeState(GameState::RewardSticker);  // no view: only the stored state changes
  EXPECT_EQ(gsm().currentState, GameState::RewardSticker);
}

TEST_F(Booted, APackPopupPushedAboveAnotherPopupOnlyChangesMode) {
  PopUpPackView& pack = *ui().Get<PopUpPackView>();
  gsm().PushStatePopUp(GameState::PopUpGeneric);
  int shows = 0;
  gsm().onTransition = [&](GameState s, bool enter) { shows += enter && s == GameState::PopUpGetNow; };
  gsm().PushStatePopUp(GameState::PopUpGetNow);
  gsm().onTransition = nullptr;
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(pack.PopUpState(), GameState::PopUpGetNow);
  EXPECT_TRUE(pack.IsShown());
  gsm().PopStatePopUp();
  // One popup is still open below it, so the pack popup is not hidden.
  EXPECT_TRUE(pack.IsShown());
}

TEST(GameStates, StoragePermissionIsAskedOnTheFirstThreeHomeEntriesOnly) {
  GameHarness g;
  ASSERT_TRUE(g.BootToGame());  // the first entry
  for (int i = 0; i < 4; ++i) {
    g.states().ChangeState(GameState::StickerBook);
    g.states().ChangeState(GameState::Home);
  }
  EXPECT_EQ(g.host->Native()->PermissionRequests(), 3);
  EXPECT_EQ(g.main().userData.requestStorageCount, 3);
  g.host->Pause();
  g.Restart();
  ASSERT_TRUE(g.BootToGame());
  EXPECT_EQ(g.host->Native()->PermissionRequests(), 0);  // never again, in later runs too

  g.host->Native()->SetPermission(platform::DevicePermission::Storage, true);
  g.main().userData.requestStorageCount = 0;
  g.states().ChangeState(GameState::Home);
  EXPECT_EQ(g.host->Native()->PermissionRequests(), 0);  // granted: nothing to ask
}

TEST_F(Booted, TheBackKeyReachesTheTopmostViewOnly) {
  g.host->Back();
  g.host->Frame();
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpQuit);  // home asks whether to leave
  gsm().PushStatePopUp(GameState::PopUpGeneric);
  g.host->Back();
  g.host->Frame();
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpQuit);  // only the generic popup closed
  EXPECT_EQ(gsm().PopUpCount(), 1);
  // While input is off nothing reacts.
  GameEvents::OnEventSystemChanged(false);
  g.host->Back();
  g.host->Frame();
  EXPECT_EQ(gsm().PopUpCount(), 1);
  GameEvents::OnEventSystemChanged(true);
  g.host->Back();
  g.host->Frame();
  EXPECT_EQ(gsm().PopUpCount(), 0);
  EXPECT_EQ(gsm().currentState, GameState::Home);
}

TEST_F(Booted, TapsReachTheTopmostButtonAndNoneWhileInputIsOff) {
  bool hit = false;
  std::string error;
  ASSERT_TRUE(g.host->Tap("UI/MainCanvas/HomeView/TitleBar/Settings", &hit, &error)) << error;
  g.host->Frame();
  EXPECT_TRUE(hit);
  EXPECT_EQ(gsm().GetCurrentPopUpState(), GameState::PopUpSettings);
  // The settings popup covers the home screen: its buttons are not reachable.
  ASSERT_TRUE(g.host->Tap("UI/MainCanvas/HomeView/TitleBar/Settings", &hit, &error));
  EXPECT_FALSE(hit);
  EXPECT_EQ(gsm().currentState, GameState::Home);
  GameEvents::OnEventSystemChanged(false);
  EXPECT_FALSE(GameParameter::isInteractable);
  ASSERT_TRUE(g.host->Tap("UI/PopUpCanvas/PopUpSettingView/Panel/Close", &hit, &error));
  EXPECT_FALSE(hit);
  GameEvents::OnEventSystemChanged(true);
  EXPECT_FALSE(g.host->Tap("UI/NoSuchNode", &hit, &error));
  EXPECT_NE(error.find("NoSuchNode"), std::string::npos);
}

TEST_F(Booted, ButtonsAndPopupsSoundUnlessTheSoundIsOff) {
  auto* audio = g.host->Audio();
  audio->ClearPlayed();
  bool hit = false;
  std::string error;
  ASSERT_TRUE(g.host->Tap("UI/MainCanvas/HomeView/TitleBar/Settings", &hit, &error));
  g.host->Frame();
  std::vector<std::string> names;
  for (const auto& p : audio->PlayedEffects()) names.push_back(p.name);
  std::sort(names.begin(), names.end());  // both in the same frame
  EXPECT_EQ(names, (std::vector<std::string>{"button", "popup"}));
  // The settings popup's sound switch silences everything from the next sound on.
  ASSERT_TRUE(g.host->Tap("UI/PopUpCanvas/PopUpSettingView/Panel/Sound/Toggle", &hit, &error));
  ASSERT_TRUE(g.main().userData.soundOff);
  audio->ClearPlayed();
  ASSERT_TRUE(g.host->Tap("UI/PopUpCanvas/PopUpSettingView/Panel/Close", &hit, &error));
  gsm().PushStatePopUp(GameState::PopUpGeneric);
  EXPECT_TRUE(audio->PlayedEffects().empty());
}

// Each state shows its own view on its canvas (none for the states without one), and that view
// knows the state as its own; leaving the state hides it again.
TEST_F(Booted, EveryStateShowsItsOwnViewOnly) {
  struct Case {
    GameState state;
    const char* view;  // path of the view's node; "" for a state without a view
  } cases[] = {
      {GameState::None, ""},
      {GameState::Loading, ""},
      {GameState::Gameplay, "UI/MainCanvas/AnswerViewController"},
      {GameState::RewardSticker, ""},
      {GameState::DailyVideo, ""},
      {GameState::CrossPromo, "UI/PopUpCanvas/PopUpCrossPromoView"},
      {GameState::MyPack, "UI/MainCanvas/MyPacksView"},
      {GameState::StickerBook, "UI/MainCanvas/StickerBookView"},
      {GameState::PopUpPlay, "UI/PopUpCanvas/PopUpPackView"},
      {GameState::PopUpGetNow, "UI/PopUpCanvas/PopUpPackView"},
      {GameState::PopUpDownloadProgress, "UI/PopUpCanvas/PopUpPackView"},
      {GameState::PopUpDownloadFailed, "UI/PopUpCanvas/PopUpPackView"},
      {GameState::PopUpCompleted, "UI/PopUpCanvas/PopUpPackView"},
      {GameState::PopUpStickerReward, "UI/PopUpCanvas/PopUpStickerRewardView"},
      {GameState::PopUpStickerDesc, "UI/PopUpCanvas/PopUpStickerDescView"},
      {GameState::StatePopUpPackMarker, ""},
      {GameState::PopUpRetry, "UI/PopUpCanvas/PopUpRetryView"},
      {GameState::PopUpStickerMissing, ""},
      {GameState::PopUpStickerOwned, ""},
      {GameState::PopUpSettings, "UI/PopUpCanvas/PopUpSettingView"},
      {GameState::PopUpFBConnect, "UI/PopUpCanvas/PopUpFBConnectView"},
      {GameState::PopUpForceUpdate, "UI/PopUpCanvas/PopUpForceUpdateView"},
      {GameState::PopUpNotEnoughCoin, "UI/PopUpCanvas/PopUpNotEnoughCoinView"},
      {GameState::PopUpNoInternet, "UI/PopUpCanvas/PopUpNoInternetView"},
      {GameState::PopUpTimeOut, "UI/PopUpCanvas/PopUpTimeOutView"},
      {GameState::PopUpRate, "UI/PopUpCanvas/PopUpRateView"},
      {GameState::PopUpGeneric, "UI/PopUpCanvas/PopUpGenericView"},
      {GameState::PopUpNotification, "UI/PopUpCanvas/PopUpNotificationView"},
      {GameState::PopUpLoading, "UI/PopUpCanvas/PopUpLoadingView"},
      {GameState::PopUpQuit, "UI/PopUpCanvas/PopUpExitGame"},
      {GameState::PopUpAllowNotif, "UI/PopUpCanvas/PopUpAllowNotification"},
      {GameState::PopUpCloudFB, "UI/PopUpCanvas/PopUpConnectFBView"},
  };
  ASSERT_EQ(ui().Views().size(), 22u);
  auto shown = [&] {
    std::vector<std::string> paths;
    for (GameView* v : ui().Views())
      if (v->IsShown()) paths.push_back(v->GetNode().Path());
    return paths;
  };
  const std::string home = "UI/MainCanvas/HomeView";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(GameStateName(c.state)));
    const bool popUp = IsPopUpState(c.state);
    if (popUp) gsm().PushStatePopUp(c.state);
    else gsm().ChangeState(c.state);
    std::vector<std::string> expected;
    // The screen stays below a popup; leaving home for a state with no view leaves it shown.
    if (popUp || !*c.view) expected.push_back(home);
    if (*c.view) expected.push_back(c.view);
    if (!popUp && *c.view) {
      // Home stays below a new screen until that screen is up and says so.
      std::vector<std::string> both = expected;
      both.insert(both.begin(), home);
      EXPECT_EQ(shown(), both);
      GameEvents::OnHideHomePage();
    }
    EXPECT_EQ(shown(), expected);
    if (*c.view) {
      GameView* view = ui().ViewFor(c.state);
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->GetNode().Path(), c.view);
      EXPECT_EQ(popUp ? view->PopUpState() : view->ScreenState(), c.state);
      EXPECT_EQ(popUp ? view->ScreenState() : view->PopUpState(), GameState::None);
    }
    if (popUp) gsm().PopStatePopUp();
    else gsm().ChangeState(GameState::Home);
    EXPECT_EQ(shown(), std::vector<std::string>{home});
  }
}
