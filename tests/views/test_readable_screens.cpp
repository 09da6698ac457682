// Readable screens: every text against the colour behind it and every control's fill against
// what surrounds it pass WCAG AA (4.5:1 for text, 3:1 for large text and controls), checked on
// the game's own views as the game shows them, and on the UI kit's showcase.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/GameView.h"
#include "core/UIManager.h"
#include "core/ViewTable.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/render/ContrastAudit.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/ScrollView.h"
#include "game/HomeFixture.h"
#include "home/TutorialState.h"
#include "quiz/QuizFixture.h"

using namespace ADVFramework;
namespace C = ADVFramework::Contrast;

namespace {

struct Failures {
  std::set<std::string> lines;  // one each, however many screens show it
  void Add(const std::string& where, const std::vector<C::Check>& checks, int* counted) {
    for (const C::Check& c : checks) {
      ++*counted;
      if (!c.Passes()) lines.insert(where + ": " + c.Describe());
    }
  }
  std::string Text() const {
    std::string s;
    for (auto& l : lines) s += "\n  " + l;
    return s;
  }
};

DailyMissionData Mission(int day, int64_t packId, int coins) {
  DailyMissionData m;
  m.dailyMissionId = day;
  m.day = day;
  m.packId = packId;
  m.rewardedCoin = coins;
  return m;
}

// Audits `view` as it is, then with every scroll view below it moved to its middle and its
// end, so what is scrolled out of sight at first is seen too.
void AuditScrolled(Node& canvas, Node& view, const std::function<void()>& settle, const std::string& where,
                   Failures& failures, int* counted) {
  std::vector<ScrollView*> scrolls;
  std::function<void(Node&)> find = [&](Node& n) {
    if (!n.ActiveInHierarchy()) return;
    if (auto* s = n.GetBehaviour<ScrollView>()) scrolls.push_back(s);
    for (auto& c : n.Children()) find(*c);
  };
  find(view);
  failures.Add(where, C::Audit(canvas, view), counted);
  if (scrolls.empty()) return;
  for (float at : {0.5f, 1.0f, 0.0f}) {
    for (ScrollView* s : scrolls) s->SetNormalizedPosition({at, at});
    settle();
    failures.Add(where, C::Audit(canvas, view), counted);
  }
}

// Every view of the view table, in each of its modes, as the game shows it on a catalogue
// with every kind of pack tile, promos and owned packs: the home screen scrolled through, the
// settings with one switch on and one off, the daily mission, a finished pack, each popup over
// the home screen and the pack popup on every tile colour; then the question screen with its
// keys, a letter in a slot, a wrong answer, each booster panel open and a revealed letter.
TEST(ReadableScreens, EveryViewPassesWcagAA) {
  using hometest::HomeGame;
  using hometest::New;
  using hometest::Popular;
  using hometest::Free;
  CrossPromo app{1, "Word Garden", "promo_1", "https://promo.example.invalid/garden", 50};
  CrossPromo sale{3, "Sale", "", "", 0, 2, 100};
  Failures failures;
  std::map<std::string, int> checked;  // by view template
  {  // the home side, its game gone before the question screen's starts (one store a process)
    HomeGame h(hometest::Catalogue({{1, New | Free},
                                    {2, Popular, PackCurrency::Coin, 250},
                                    {3, New, PackCurrency::Video, 2},
                                    {4, Popular, PackCurrency::Share},
                                    {5, 0, PackCurrency::Invite},
                                    {6, 0, PackCurrency::Coin, 100},
                                    {7},
                                    {8}},
                                   {app, sale}, {Mission(1, 1, 50), Mission(2, 3, 80), Mission(3, 6, 120)}),
               {7, 8});
    // A returning player past the first steps (so the daily mission shows), one of whose packs
    // is finished.
    h.main().userData.tutorialState = TutorialState::UnlockedOneSticker;
    h.main().SaveUserData();
    Pack finished;
    finished.packId = 8;
    finished.isPurchased = true;
    finished.isFinished = true;
    finished.currentLevel = 1;
    finished.purchaseDate = 8;
    ADV::Save().SetData("pack_8", finished);
    h.Reboot();
    Main& main = h.main();
    main.dailyMissionSystem.Start();
    Node& canvas = h.g.host->Root();
    auto settle = [&] { h.g.host->Wait(0.2); };
    auto audit = [&](const ViewEntry& row, const std::string& where) {
      GameView* view = main.uiManager->ViewFor(row.firstState);
      ASSERT_NE(view, nullptr) << where;
      AuditScrolled(canvas, view->GetNode(), settle, where, failures, &checked[std::string(row.templateName)]);
    };

    main.gameStateManager.ChangeState(GameState::MyPack);
    main.gameStateManager.ChangeState(GameState::Home);
    h.g.host->Wait(2);
    main.userData.soundOff = false;
    main.userData.notifOff = true;  // one switch on, one off
    main.packSystem.SetPack(2);
    for (const ViewEntry& row : ViewTable()) {
      if (row.firstState == GameState::Gameplay) continue;  // below, with a question up
      for (int s = static_cast<int>(row.firstState); s <= static_cast<int>(row.lastState); ++s) {
        const GameState state = static_cast<GameState>(s);
        const std::string where = std::string(row.templateName) + " (" + std::string(GameStateName(state)) + ")";
        if (IsPopUpState(state)) {
          main.gameStateManager.PushStatePopUp(state);
          h.g.host->Wait(1.5);
          audit(row, where);
          while (main.gameStateManager.PopUpCount() > 0) main.gameStateManager.PopStatePopUp();
        } else {
          main.gameStateManager.ChangeState(state);
          h.g.host->Wait(1.5);
          audit(row, where);
          main.gameStateManager.ChangeState(GameState::Home);
        }
        h.g.host->Wait(0.5);
      }
    }

    // The pack popup's header takes the pack's tile colour: each of them once.
    const ViewEntry& packRow = *ViewEntryFor(GameState::PopUpPlay);
    for (int64_t id = 1; id <= 7; ++id) {
      main.packSystem.SetPack(id);
      main.gameStateManager.PushStatePopUp(GameState::PopUpPlay);
      h.g.host->Wait(1.5);
      audit(packRow, "popup_pack (pack " + std::to_string(id) + ")");
      main.gameStateManager.PopStatePopUp();
      h.g.host->Wait(0.5);
    }
  }

  quiztest::QuizGame game({quiztest::MakePack(1, {"DOG", "CAT"}, {1})});
  game.Play(1);
  Node& quizCanvas = game.g->host->Root();
  Node& board = game.Board().GetNode();
  int& quizChecks = checked["gameplay_view"];
  auto quizSettle = [&] { game.Settle(0.2); };
  AuditScrolled(quizCanvas, board, quizSettle, "gameplay_view (a question)", failures, &quizChecks);
  game.Do("type D");
  game.Settle(1);
  AuditScrolled(quizCanvas, board, quizSettle, "gameplay_view (a letter in)", failures, &quizChecks);
  const std::string wrong = game.Do("type GO");  // after the D: DGO
  EXPECT_NE(wrong.find("\"wrong\":true"), std::string::npos) << wrong;
  game.Settle(0.6);
  AuditScrolled(quizCanvas, board, quizSettle, "gameplay_view (a wrong answer)", failures, &quizChecks);
  game.Do("answer");  // takes the wrong letters back and fills the right ones: the next question
  game.Settle(3);
  for (const char* panel : {"LeftPanel/Reveal", "LeftPanel/Ask", "RightPanel/Skip", "RightPanel/Resolve"}) {
    game.Do(std::string("tap UI/MainCanvas/AnswerViewController/Screen/") + panel);
    game.Settle(1);
    AuditScrolled(quizCanvas, board, quizSettle, std::string("gameplay_view (") + panel + " open)", failures,
                  &quizChecks);
    game.Do(std::string("tap UI/MainCanvas/AnswerViewController/Screen/") + panel);  // closes it again
    game.Settle(1.5);
  }

  // A letter revealed by the booster (a slot of its own look).
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Reveal");
  game.Settle(1);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/RevealFlyout/UseCoins");
  game.Settle(1.5);
  AuditScrolled(quizCanvas, board, quizSettle, "gameplay_view (a letter revealed)", failures, &quizChecks);

  EXPECT_TRUE(failures.lines.empty()) << failures.lines.size() << " below WCAG AA:" << failures.Text();
  // Each view was seen with something in it to check.
  for (const ViewEntry& row : ViewTable()) EXPECT_GT(checked[std::string(row.templateName)], 0) << row.templateName;
}

// The boot view (before the game is ready) and the UI kit's showcase, which are no rows.
TEST(ReadableScreens, BootViewAndShowcasePassWcagAA) {
  Failures failures;
  int checked = 0;
  {
    testsupport::GameHarness g;
    for (int i = 0; i < 10; ++i) g.host->Frame();
    Node* boot = g.host->Root().FindDeep("BootUpView");
    ASSERT_NE(boot, nullptr);
    failures.Add("boot_view", C::Audit(g.host->Root(), *boot), &checked);
  }
  EXPECT_GT(checked, 0);

  TemplateLibrary library(std::string(PELLUMO_ASSETS_DIR) + "/ui");
  Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  std::string error;
  Node* showcase = library.Instantiate("showcase", root, &error);
  ASSERT_NE(showcase, nullptr) << error;
  FrameLoop loop(root);
  loop.onLayout = [](Node& r) { LayoutSystem::Apply(r); };
  loop.Advance(2);
  checked = 0;
  failures.Add("showcase", C::Audit(root, *showcase), &checked);
  EXPECT_GT(checked, 10);
  EXPECT_TRUE(failures.lines.empty()) << failures.lines.size() << " below WCAG AA:" << failures.Text();
}

}  // namespace
