#pragma once
// Every view of the view table, in each of its modes, as the game shows it, for the audits of
// what is on screen: on a catalogue with every kind of pack tile, promos and owned packs, the home
// screen scrolled through, the settings with one switch on and one off, the daily mission, a
// finished pack, each popup over the home screen and the pack popup on every tile colour; then the
// question screen with its keys, a letter in a slot, a wrong answer, each booster panel open, a
// revealed letter, and a long answer on two rows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Driver.h"
#include "core/GameView.h"
#include "core/UIManager.h"
#include "core/ViewTable.h"
#include "framework/scene/Node.h"
#include "framework/widgets/ScrollView.h"
#include "home/records/TutorialState.h"
#include "support/HomeFixture.h"
#include "support/QuizFixture.h"

namespace everyscreen {

// What is shown: `view` on `canvas`, described by `where`.
using Visit = std::function<void(const std::string& where, ADVFramework::Node& canvas, ADVFramework::Node& view)>;
using Options = std::function<void(pellumo::app::HostOptions&)>;

inline DailyMissionData Mission(int day, int64_t packId, int coins) {
  DailyMissionData m;
  m.dailyMissionId = day;
  m.day = day;
  m.packId = packId;
  m.rewardedCoin = coins;
  return m;
}

// `view` as it is, then with every scroll view below it moved to its middle and its end, so what
// is scrolled out of sight at first is seen too.
inline void Scrolled(ADVFramework::Node& canvas, ADVFramework::Node& view, const std::function<void()>& settle,
                     const std::string& where, const Visit& visit) {
  using namespace ADVFramework;
  std::vector<ScrollView*> scrolls;
  std::function<void(Node&)> find = [&](Node& n) {
    if (!n.ActiveInHierarchy()) return;
    if (auto* s = n.GetBehaviour<ScrollView>()) scrolls.push_back(s);
    for (auto& c : n.Children()) find(*c);
  };
  find(view);
  visit(where, canvas, view);
  if (scrolls.empty()) return;
  for (float at : {0.5f, 1.0f, 0.0f}) {
    for (ScrollView* s : scrolls) s->SetNormalizedPosition({at, at});
    settle();
    visit(where + (at == 0.5f   ? " scrolled half way"
                   : at == 1.0f ? " scrolled to the end"
                                : " scrolled back"),
          canvas, view);
  }
}

// Walks every screen, each given to `visit`; `more` sets the games' options (the screen's size).
// The templates of the view table each seen at least once: `seen` counts the visits by template.
inline void Walk(const Visit& visit, const Options& more, std::map<std::string, int>* seen) {
  using namespace ADVFramework;
  using hometest::Free;
  using hometest::HomeGame;
  using hometest::New;
  using hometest::Popular;
  {  // one game at a time: the framework's services are the process's
    CrossPromo app{1, "Word Garden", "promo_1", "https://promo.example.invalid/garden", 50};
    CrossPromo sale{3, "Sale", "", "", 0, 2, 100};
    HomeGame h(hometest::Catalogue({{1, New | Free},
                                    {2, Popular, PackCurrency::Coin, 250},
                                    {3, New, PackCurrency::Video, 2},
                                    {4, Popular, PackCurrency::Share},
                                    {5, 0, PackCurrency::Invite},
                                    {6, 0, PackCurrency::Coin, 100},
                                    {7},
                                    {8}},
                                   {app, sale}, {Mission(1, 1, 50), Mission(2, 3, 80), Mission(3, 6, 120)}),
               {7, 8}, {}, more);
    // A returning player past the first steps (so the daily mission shows), one of whose packs
    // is finished.
    h.main().userData.tutorialState = TutorialState::UnlockedOneSticker;
    h.main().userData.isQuestionForVideoAchieved = true;  // the free-coins button floats over home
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
    auto show = [&](const ViewEntry& row, const std::string& where) {
      GameView* view = main.uiManager->ViewFor(row.firstState);
      ASSERT_NE(view, nullptr) << where;
      ++(*seen)[std::string(row.templateName)];
      Scrolled(canvas, view->GetNode(), settle, where, visit);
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
          show(row, where);
          while (main.gameStateManager.PopUpCount() > 0) main.gameStateManager.PopStatePopUp();
        } else {
          main.gameStateManager.ChangeState(state);
          h.g.host->Wait(1.5);
          show(row, where);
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
      show(packRow, "popup_pack (pack " + std::to_string(id) + ")");
      main.gameStateManager.PopStatePopUp();
      h.g.host->Wait(0.5);
    }

    // The test ad network's full-screen ads over the game (they are the player's screen too).
    pellumo::app::Driver driver(*h.g.host);
    Node* ads = h.Find("AdOverlay");
    ASSERT_NE(ads, nullptr);
    h.g.host->Wait(3);  // the ads load
    for (const char* kind : {"interstitial", "video", "offerwall"}) {
      const std::string shown = driver.Execute(std::string("ad show ") + kind);
      EXPECT_NE(shown.find(R"("shown":true)"), std::string::npos) << kind << ": " << shown;
      h.g.host->Wait(1);
      visit(std::string("test ad (") + kind + ")", canvas, *ads);
      if (std::string(kind) == "video") driver.Execute("ad finish");
      driver.Execute("ad close");
      h.g.host->Wait(1);
    }
  }

  quiztest::QuizGame game({quiztest::MakePack(1, {"DOG", "CAT", "WATERMELON", "ICE CREAM CONE"}, {1})}, more);
  game.Play(1);
  Node& quizCanvas = game.g->host->Root();
  Node& board = game.Board().GetNode();
  auto quizSettle = [&] { game.Settle(0.2); };
  auto quiz = [&](const std::string& what) {
    ++(*seen)["gameplay_view"];
    Scrolled(quizCanvas, board, quizSettle, "gameplay_view (" + what + ")", visit);
  };
  quiz("a question");
  game.Do("type D");
  game.Settle(1);
  quiz("a letter in");
  const std::string wrong = game.Do("type GO");  // after the D: DGO
  EXPECT_NE(wrong.find("\"wrong\":true"), std::string::npos) << wrong;
  game.Settle(0.6);
  quiz("a wrong answer");
  game.Do("answer");  // takes the wrong letters back and fills the right ones: the next question
  game.Settle(3);
  // Each booster's panel (every row of the booster table) and ask friends.
  std::vector<std::string> panels;
  for (const Booster& b : AnswerViewController::Boosters()) panels.push_back(std::string(b.panel) + "/" + b.toggle);
  panels.push_back("LeftPanel/Ask");
  for (const std::string& panel : panels) {
    game.Do("tap UI/MainCanvas/AnswerViewController/Screen/" + panel);
    game.Settle(1);
    const GameState top = game.main().gameStateManager.GetCurrentPopUpState();
    if (top != GameState::None) {
      // Ask friends asks at once, in a popup over the question: that popup is what is seen.
      ++(*seen)["gameplay_view"];
      GameView* popup = game.main().uiManager->ViewFor(top);
      ASSERT_NE(popup, nullptr);
      Scrolled(quizCanvas, popup->GetNode(), quizSettle, "gameplay_view (" + panel + ": a popup)", visit);
      game.Do("back");
      game.Settle(1.5);
      EXPECT_EQ(game.PopUps().size(), 0u) << "the ask-friends popup stays after the back key";
      continue;
    }
    quiz(panel + " open");
    game.Do("tap UI/MainCanvas/AnswerViewController/Screen/" + panel);  // closes it again
    game.Settle(1.5);
  }

  // A letter revealed by the booster (a slot of its own look).
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Reveal");
  game.Settle(1);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/RevealFlyout/UseCoins");
  game.Settle(1.5);
  quiz("a letter revealed");

  // The long answers: ten letters on one row, three words on two.
  game.Do("answer");
  game.Settle(3);
  quiz("a 10-letter answer");
  game.Do("type WATER");
  game.Settle(1);
  quiz("a 10-letter answer half typed");
  game.Do("answer");
  game.Settle(3);
  quiz("three words");
  // The last answer: the pack's end card, its prompts (the sticker, notifications) put away.
  game.Do("answer");
  for (int i = 0; i < 8 && !game.PopUps().empty(); ++i) {
    game.Settle(2);
    game.Do("back");
  }
  game.Settle(3);
  ADVFramework::Node* card = game.g->host->FindNode("UI/MainCanvas/AnswerViewController/Screen/PackComplete");
  EXPECT_TRUE(card && card->ActiveInHierarchy()) << "the pack's end card is not up";
  quiz("the pack's end card");
}

}  // namespace everyscreen
