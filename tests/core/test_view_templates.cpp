// The game's views on their shipped templates, without the rest of the game: every template
// builds, every view binds what it needs, and the views' own logic (pack order, coin badge,
// settings, the generic message, the pack popup's modes, the loading popup's wait).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "data/SaveDataManager.h"
#include "framework/input/InputRouter.h"
#include "framework/log/Logger.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "home/HomeView.h"
#include "home/MyPacksView.h"
#include "home/PopUpCrossPromoView.h"
#include "home/PopUpPackView.h"
#include "packs/PackHeaderData.h"
#include "platform/headless/MemoryPreferenceStore.h"
#include "popups/BootUpView.h"
#include "popups/PopUpAllowNotification.h"
#include "popups/PopUpConnectFBView.h"
#include "popups/PopUpExitGame.h"
#include "popups/PopUpFBConnectView.h"
#include "popups/PopUpForceUpdateView.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpLoadingView.h"
#include "popups/PopUpNoInternetView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "popups/PopUpNotificationView.h"
#include "popups/PopUpRateView.h"
#include "popups/PopUpRetryView.h"
#include "popups/PopUpSettingView.h"
#include "popups/PopUpTimeOutView.h"
#include "quiz/AnswerViewController.h"
#include "stickers/PopUpStickerDescView.h"
#include "stickers/PopUpStickerRewardView.h"
#include "stickers/StickerBookView.h"
#include "support/TempDir.h"

using namespace ADVFramework;

namespace {

// Builds view trees under one root node and drives them through the state manager instead of a
// running game. A table pairs template names with root names and attach functions, and the tests
// that sweep all views loop over it. Tests of a single view go through a fixture that instantiates
// the template, attaches the view, initializes it and hides it. The view must then be registered
// with the UI manager before a pushed state can show it. Clicks and label reads address child
// nodes by path, and the loading popup's tests also advance a frame loop over the same root.
const std::string kUi = std::string(PELLUMO_ASSETS_DIR) + "/ui";

// One row of the sweep: the file to instantiate, the name its root node must carry, and a function
// that attaches the matching view, so a loop can create views of different types without naming
// them.
struct ViewCase {
  const char* templateName;
  const char* rootName;
  std::function<GameView*(Node&)> attach;
};

// Gives each view type a plain function of one signature, returning the base pointer, so that the
// table can store them side by side.
template <class V>
GameView* Attach(Node& node) {
  return node.AddBehaviour<V>();
}

// The table is a function-local static, built on the first call and shared by the sweeping tests.
// A new view needs a row here to be covered by them. The "popup_" prefix matters too, since the
// tap test selects its rows by it.
const std::vector<ViewCase>& Views() {
  static const std::vector<ViewCase> views = {
      {"home_view", "HomeView", Attach<HomeView>},
      {"gameplay_view", "AnswerViewController", Attach<AnswerViewController>},
      {"sticker_book_view", "StickerBookView", Attach<StickerBookView>},
      {"my_packs_view", "MyPacksView", Attach<MyPacksView>},
      {"popup_pack", "PopUpPackView", Attach<PopUpPackView>},
      {"popup_sticker_reward", "PopUpStickerRewardView", Attach<PopUpStickerRewardView>},
      {"popup_sticker_desc", "PopUpStickerDescView", Attach<PopUpStickerDescView>},
      {"popup_settings", "PopUpSettingView", Attach<PopUpSettingView>},
      {"popup_cross_promo", "PopUpCrossPromoView", Attach<PopUpCrossPromoView>},
      {"popup_time_out", "PopUpTimeOutView", Attach<PopUpTimeOutView>},
      {"popup_fb_connect", "PopUpFBConnectView", Attach<PopUpFBConnectView>},
      {"popup_force_update", "PopUpForceUpdateView", Attach<PopUpForceUpdateView>},
      {"popup_retry", "PopUpRetryView", Attach<PopUpRetryView>},
      {"popup_no_internet", "PopUpNoInternetView", Attach<PopUpNoInternetView>},
      {"popup_not_enough_coin", "PopUpNotEnoughCoinView", Attach<PopUpNotEnoughCoinView>},
      {"popup_rate", "PopUpRateView", Attach<PopUpRateView>},
      {"popup_generic", "PopUpGenericView", Attach<PopUpGenericView>},
      {"popup_notification", "PopUpNotificationView", Attach<PopUpNotificationView>},
      {"popup_loading", "PopUpLoadingView", Attach<PopUpLoadingView>},
      {"popup_quit", "PopUpExitGame", Attach<PopUpExitGame>},
      {"popup_allow_notif", "PopUpAllowNotification", Attach<PopUpAllowNotification>},
      {"popup_cloud_fb", "PopUpConnectFBView", Attach<PopUpConnectFBView>},
      {"boot_view", "BootUpView", Attach<BootUpView>},
  };
  return views;
}

// The names a QA driver can tap by path: plain words, no spaces or slashes.
void ExpectPlainNames(const Node& node, std::vector<std::string>& bad) {
  // Offending nodes are collected by path instead of failing on the spot, so the walk reaches the
  // whole tree and the caller can report where a bad name sits. An empty name counts as bad as
  // well.
  const std::string& name = node.Name();
  if (name.empty() || name.find_first_of(" /\t") != std::string::npos) bad.push_back(node.Path());
  for (const auto& child : node.Children()) ExpectPlainNames(*child, bad);
}

// A root object that is never started, the copy and save services, and a portrait canvas.
class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    // The sink captures this fixture, so the destructor has to remove it before the error list
    // goes away.
    Logger::SetErrorSink([this](std::string_view line) { errors.emplace_back(line); });
    copy.Init(temp.Path().string(), PELLUMO_ASSETS_DIR);
    // Only the copy service is supplied; the other three slots stay null, so a view tested here
    // has to manage without them.
    ADV::InstallServices({&copy, nullptr, nullptr, nullptr});
    ADV::InstallSave(&save);
    // The canvas size is what a "fill" root stretches to, and the full-screen check expects
    // exactly these numbers.
    root.SetCanvasSize({750, 1334});
    main.uiManager = &ui;
    main.gameConfig = std::make_unique<GameConfig>();  // the built-in values, as at start-up
    main.gameStateManager.Init(main);
  }
  // Undoes the global state the constructor installed: the services, the save manager, the event
  // subscriptions and the log sink are shared by the whole process and would otherwise leak into
  // the next test, pointing at dead members.
  ~ViewTest() override {
    root.CollectDestroyed();
    ADV::InstallServices({});
    ADV::InstallSave(nullptr);
    GameEvents::ClearAll();
    Logger::SetErrorSink(nullptr);
  }

  // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
  // returns a value. A failed build therefore yields null, and callers must check the result
  // before using it.
  template <class V>
  V* Create(const std::string& templateName) {
    std::string error;
    Node* node = library.Instantiate(templateName, root, &error);
    EXPECT_NE(node, nullptr) << error;
    if (!node) return nullptr;
    V* view = node->AddBehaviour<V>();
    EXPECT_TRUE(view->Initialize(main, &error)) << error;
    node->SetActive(false);  // as the UIManager leaves them: hidden until their state is entered
    return view;
  }
  // The path is relative to the view's root and must lead to a node that carries a Button. A
  // missing node is reported and gives false, so callers wrap the call in ASSERT_TRUE to stop
  // there.
  bool Click(GameView* view, const std::string& path) {
    Node* node = view->GetNode().Find(path);
    EXPECT_NE(node, nullptr) << path;
    return node && node->GetBehaviour<Button>()->Click();
  }
  // A missing node and a node without text both give "<missing>", so a wrong path shows up as a
  // readable mismatch in the comparison and not as a crash.
  std::string TextAt(GameView* view, const std::string& path) {
    Node* node = view->GetNode().Find(path);
    return node && node->GetBehaviour<Text>() ? node->GetBehaviour<Text>()->text : "<missing>";
  }

  // Declaration order matters from here down, as members are destroyed in reverse: the save
  // manager is built on the store, and the state reference binds to a member of the game object,
  // so each follows what it uses.
  testsupport::TempDir temp;
  std::vector<std::string> errors;
  Copy::CopyManager copy;
  platform::headless::MemoryPreferenceStore store;
  Utilities::SaveDataManager save{store};
  TemplateLibrary library{kUi};
  UIManager ui;
  Main main;
  GameStateManager& states = main.gameStateManager;
  Node root{"Canvas"};  // destroyed first: its views point at the root object
};

TEST_F(ViewTest, EveryTemplateBuildsAFullScreenRootNamedAfterItsView) {
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.templateName);
    std::string error;
    Node* node = library.Instantiate(c.templateName, root, &error);
    ASSERT_NE(node, nullptr) << error;
    EXPECT_EQ(node->Name(), c.rootName);
    EXPECT_EQ(node->WorldRect(), (Rect{0, 0, 750, 1334}));
    std::vector<std::string> bad;
    ExpectPlainNames(*node, bad);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(bad.empty()) << bad.front();
    node->Destroy();
    root.CollectDestroyed();
  }
}

// Nodes are left under the root until the fixture goes, so the views exist side by side. The final
// check on the log catches a view that reports success but still logged an error while binding.
TEST_F(ViewTest, EveryViewBindsItsTemplate) {
  for (const ViewCase& c : Views()) {
    SCOPED_TRACE(c.templateName);
    std::string error;
    Node* node = library.Instantiate(c.templateName, root, &error);
    ASSERT_NE(node, nullptr) << error;
    GameView* view = c.attach(*node);
    EXPECT_TRUE(view->Initialize(main, &error)) << error;
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A tap anywhere outside a popup's panel lands on the popup, never on the screen below it.
TEST_F(ViewTest, PopupsCatchTapsMeantForTheScreenBelow) {
  std::string error;
  Node* home = library.Instantiate("home_view", root, &error);
  ASSERT_NE(home, nullptr) << error;
  // Kept across the loop: the home screen stays in place while popups come and go above it, so its
  // settings button is a fixed spot to aim at.
  Node* settingsButton = home->Find("TitleBar/Settings");
  for (const ViewCase& c : Views()) {
    std::string name = c.templateName;
    // rfind with position 0 is a prefix test, so "popup_rate" is checked while "boot_view" is
    // skipped.
    if (name.rfind("popup_", 0) != 0) continue;
    SCOPED_TRACE(name);
    Node* popup = library.Instantiate(name, root, &error);
    ASSERT_NE(popup, nullptr) << error;
    for (Vec2 p : {Vec2{5, 5}, Vec2{745, 1329}, Vec2{375, 1250}}) {
      Node* hit = InputRouter::RaycastTarget(root, p);
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->Path().rfind(popup->Name(), 0), 0u) << hit->Path();
    }
    // Over the home screen's settings button only the popup's own buttons can be hit.
    Button* hit = InputRouter::HitTest(root, {settingsButton->WorldRect().x + 10, settingsButton->WorldRect().y + 10});
    // No button at all is fine here, as the popup's background may take the tap. The message
    // dereferences the hit only on failure, which needs a non-null one.
    EXPECT_TRUE(!hit || hit->GetNode().Path().rfind(popup->Name(), 0) == 0) << hit->GetNode().Path();
    // Removed before the next round, so each popup is tested over the home screen alone.
    popup->Destroy();
    root.CollectDestroyed();
  }
}

TEST_F(ViewTest, InitializeNamesEveryMissingChild) {
  // The quit popup's template with "Yes" lacking its button and "No" gone altogether.
  std::ofstream(temp.File("popup_quit.json")) << R"({
    "name": "PopUpExitGame", "rect": "fill",
    "children": [ { "name": "Panel", "children": [
      { "name": "Message", "text": { "text": "" } },
      { "name": "Yes", "children": [ { "name": "Label", "text": { "text": "Yes" } } ] } ] } ] })";
  // A second library over the temporary folder, so the damaged template is read instead of the
  // shipped one.
  TemplateLibrary broken(temp.Path());
  std::string error;
  Node* node = broken.Instantiate("popup_quit", root, &error);
  ASSERT_NE(node, nullptr) << error;
  auto* view = node->AddBehaviour<PopUpExitGame>();

  EXPECT_FALSE(view->Initialize(main, &error));
  // Binding doesn't stop at the first problem. "Yes" exists without its button, so it is marked as
  // lacking a component, while "No" and the label beneath it are listed separately. The label of
  // "Yes" is present and goes unmentioned.
  EXPECT_EQ(error, "PopUpExitGame: missing Panel/Yes (component missing), Panel/No, Panel/No/Label");
}

TEST_F(ViewTest, SettingsTogglesFlipAndSaveThePlayersChoice) {
  auto* settings = Create<PopUpSettingView>("popup_settings");
  ASSERT_NE(settings, nullptr);
  // Set before Show so that the two rows start in opposite states; the clicks below then cover
  // both directions, on to off and off to on.
  main.userData.notifOff = true;
  settings->Show();
  EXPECT_EQ(TextAt(settings, "Panel/Sound/Toggle/Label"), "On");
  EXPECT_EQ(TextAt(settings, "Panel/Notifications/Toggle/Label"), "Off");
  // A setting that is off shows it in its icon too: the bell struck through, the speaker muted.
  EXPECT_EQ(TextAt(settings, "Panel/Sound/Icon/Glyph"), "\U0001F50A");
  EXPECT_EQ(TextAt(settings, "Panel/Notifications/Icon/Glyph"), "\U0001F515");

  ASSERT_TRUE(Click(settings, "Panel/Sound/Toggle"));
  EXPECT_TRUE(main.userData.soundOff);
  EXPECT_EQ(TextAt(settings, "Panel/Sound/Toggle/Label"), "Off");
  EXPECT_EQ(TextAt(settings, "Panel/Sound/Icon/Glyph"), "\U0001F507");
  // Read back through the save manager, since the record in memory would look right even if the
  // click had saved nothing.
  auto saved = ADV::Save().GetData<UserData>("userData");
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->soundOff);

  ASSERT_TRUE(Click(settings, "Panel/Notifications/Toggle"));
  EXPECT_EQ(TextAt(settings, "Panel/Notifications/Toggle/Label"), "On");
  EXPECT_EQ(TextAt(settings, "Panel/Notifications/Icon/Glyph"), "\U0001F514");
  saved = ADV::Save().GetData<UserData>("userData");
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(saved->notifOff);
}

TEST_F(ViewTest, GenericPopupRunsItsCallbackAfterClosingAndOnlyForItsOwnMessage) {
  PopUpGenericView* generic = Create<PopUpGenericView>("popup_generic");
  ASSERT_NE(generic, nullptr);
  // Registration lets the pushed state find and show the view; Create left it hidden.
  ASSERT_TRUE(ui.Add(*generic));
  int runs = 0;
  generic->SetText("No video right now", "Got it");
  generic->onButton = [&] {
    ++runs;
    EXPECT_EQ(states.PopUpCount(), 0);  // closed before the callback runs
  };
  states.PushStatePopUp(GameState::PopUpGeneric);
  EXPECT_EQ(TextAt(generic, "Panel/OK/Label"), "Got it");
  ASSERT_TRUE(Click(generic, "Panel/OK"));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(generic->IsShown());

  generic->SetText("Another message", "OK");
  states.PushStatePopUp(GameState::PopUpGeneric);
  ASSERT_TRUE(Click(generic, "Panel/OK"));
  // The second message sets no callback of its own, and the count staying at 1 shows that the
  // first one isn't carried over.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(states.PopUpCount(), 0);
}

TEST_F(ViewTest, PackPopupTitleFollowsItsModeAcrossReplacements) {
  PopUpPackView* pack = Create<PopUpPackView>("popup_pack");
  ASSERT_NE(pack, nullptr);
  ASSERT_TRUE(ui.Add(*pack));
  states.PushStatePopUp(GameState::PopUpPlay);
  EXPECT_TRUE(pack->IsShown());
  EXPECT_EQ(TextAt(pack, "Panel/Header/Title/Label"), "Play");

  // One view serves both states, so the replacement must leave it shown under its new title, not
  // hidden by the exit from the old state.
  states.ChangeState(GameState::PopUpDownloadFailed);  // replaces the top popup
  EXPECT_TRUE(pack->IsShown());
  EXPECT_EQ(pack->PopUpState(), GameState::PopUpDownloadFailed);
  EXPECT_EQ(TextAt(pack, "Panel/Header/Title/Label"), "Download failed");

  ASSERT_TRUE(Click(pack, "Panel/Close"));
  // A single close empties the stack, which proves the earlier change replaced the popup and did
  // not add a second.
  EXPECT_EQ(states.PopUpCount(), 0);
  EXPECT_FALSE(pack->IsShown());
}

class LoadingPopupTest : public ViewTest {
 protected:
  // A failed creation leaves the pointer null, which is why each test below checks it first.
  LoadingPopupTest() {
    loading = Create<PopUpLoadingView>("popup_loading");
    if (loading) ui.Add(*loading);
    main.timeManager.Init(main);
  }
  // The mode has to be set before every opening, because hiding the popup resets it.
  void OpenCheckingTime() {
    loading->SetMode(PopUpLoadingView::Mode::CheckOnlineTime);
    states.PushStatePopUp(GameState::PopUpLoading);
  }
  PopUpLoadingView* loading = nullptr;
  FrameLoop loop{root};
};

TEST_F(LoadingPopupTest, ClosesAsSoonAsTheOnlineTimeArrives) {
  ASSERT_NE(loading, nullptr);
  OpenCheckingTime();
  loop.Advance(1.0f);
  EXPECT_EQ(states.GetCurrentPopUpState(), GameState::PopUpLoading);

  main.timeManager.SetTime(1'700'000'000);
  // Two frames at 60 per second: enough for the popup to notice the time, far short of its own
  // time limit.
  loop.Advance(2 / 60.0f);
  EXPECT_EQ(states.PopUpCount(), 0);
  EXPECT_FALSE(loading->IsShown());
}

TEST_F(LoadingPopupTest, GivesUpWaitingAfterFiveSeconds) {
  ASSERT_NE(loading, nullptr);
  OpenCheckingTime();
  // No online time is set here, so only the wait can close the popup: still open at 4.9 s, gone by
  // 5.1 s. The margin on each side absorbs frame rounding.
  loop.Advance(4.9f);
  EXPECT_EQ(states.GetCurrentPopUpState(), GameState::PopUpLoading);
  loop.Advance(0.2f);
  EXPECT_EQ(states.PopUpCount(), 0);
}

TEST_F(LoadingPopupTest, LeavesAPopupOpenedAboveItAlone) {
  ASSERT_NE(loading, nullptr);
  OpenCheckingTime();
  states.PushStatePopUp(GameState::PopUpNoInternet);
  main.timeManager.SetTime(1'700'000'000);
  loop.Advance(0.5f);
  // Closing takes the top popup off the stack, so a loading popup that acted while covered would
  // remove the wrong one. Both must still be there.
  EXPECT_EQ(states.PopUpCount(), 2);
  EXPECT_EQ(states.GetCurrentPopUpState(), GameState::PopUpNoInternet);
}

TEST_F(LoadingPopupTest, DefaultModeWaitsForWhoeverOpenedIt) {
  ASSERT_NE(loading, nullptr);
  OpenCheckingTime();
  states.PopStatePopUp();  // hiding returns it to the default mode
  states.PushStatePopUp(GameState::PopUpLoading);
  main.timeManager.SetTime(1'700'000'000);
  // Six seconds pass the five-second limit with the online time already set, so neither reason to
  // close applies in this mode.
  loop.Advance(6.0f);
  EXPECT_EQ(states.GetCurrentPopUpState(), GameState::PopUpLoading);
}

}  // namespace
