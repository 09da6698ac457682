// Readable screens: every text against the colour behind it and every control's fill against
// what surrounds it pass WCAG AA (4.5:1 for text, 3:1 for large text and controls), checked on
// the game's own views as the game shows them, and on the UI kit's showcase.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/GameEvents.h"
#include "core/GameView.h"
#include "core/UIManager.h"
#include "core/ViewTable.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/render/ContrastAudit.h"
#include "framework/scene/Node.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/ScrollView.h"
#include "home/records/TutorialState.h"
#include "support/EveryScreen.h"
#include "support/HomeFixture.h"
#include "support/QuizFixture.h"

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

// Every view of the view table, in each of its modes, as the game shows it (the screens of
// EveryScreen.h: the home screen scrolled through, each popup over it, the pack popup on every
// tile colour, the question screen with its keys, a wrong answer, each booster panel, a revealed
// letter and long answers).
TEST(ReadableScreens, EveryViewPassesWcagAA) {
  Failures failures;
  std::map<std::string, int> checked;  // by where
  std::map<std::string, int> seen;     // visits by view template
  everyscreen::Walk([&](const std::string& where, Node& canvas,
                        Node& view) { failures.Add(where, C::Audit(canvas, view), &checked[where]); },
                    {}, &seen);
  EXPECT_TRUE(failures.lines.empty()) << failures.lines.size() << " below WCAG AA:" << failures.Text();
  // Each view was seen with something in it to check.
  for (const ViewEntry& row : ViewTable()) EXPECT_GT(seen[std::string(row.templateName)], 0) << row.templateName;
  int total = 0;
  for (auto& [where, n] : checked) total += n;
  EXPECT_GT(total, 500);
}

// The boot view (before the game is ready) and the UI kit's showcase, which are no rows.
TEST(ReadableScreens, BootViewAndShowcasePassWcagAA) {
  Failures failures;
  int checked = 0;
  {
    testsupport::GameHarness g;
    // The first frame shows it: a first start now reaches Home a few frames later.
    g.host->Frame();
    ASSERT_FALSE(g.main().gameReady);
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

// What a first session meets on the way: short of coins with the video offered and with the
// reason it is not, the line after a share, and the pack's end card with a next pack and
// without one.
TEST(ReadableScreens, TheFirstSessionsPromptsAndTheEndCardPassWcagAA) {
  quiztest::QuizGame game({quiztest::MakePack(1, {"CAT", "DOG"}, {2}), quiztest::MakePack(2, {"OWL", "PIG"})},
                          [](pellumo::app::HostOptions& o) {
                            o.adFill = 1;
                            o.adDelaySeconds = 0.2;
                          });
  game.Play(1);
  game.Settle(3.5);  // a video loads
  Node& canvas = game.g->host->Root();
  Main& main = game.main();
  auto settle = [&] { game.Settle(0.2); };
  Failures failures;
  int checked = 0;
  auto audit = [&](Node& view, const std::string& where) {
    const int before = checked;
    everyscreen::Scrolled(canvas, view, settle, where,
                          [&](const std::string& w, Node& c, Node& v) { failures.Add(w, C::Audit(c, v), &checked); });
    EXPECT_GT(checked, before) << where;
  };
  Node& shortOfCoins = main.uiManager->ViewFor(GameState::PopUpNotEnoughCoin)->GetNode();
  main.userData.isQuestionForVideoAchieved = true;
  main.userData.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  game.Settle(1);
  audit(shortOfCoins, "popup_not_enough_coin (the video offered)");
  main.userData.currentDelayRewardedVideo = 600;
  GameEvents::OnFreeCoinsVideoUpdated();
  game.Settle(1);
  audit(shortOfCoins, "popup_not_enough_coin (a reason)");
  game.Do("back");
  main.userData.coin = 600;

  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.Settle(1);
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/OK");
  game.Settle(0.3);
  ASSERT_TRUE(game.Screen().NoticeShown());
  audit(game.Board().GetNode(), "gameplay_view (after a share)");
  game.Settle(3.5);

  for (int i = 0; i < 2; ++i) {
    game.Board().TypeAnswer();
    game.Settle(2.5);
    game.Do("tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close");
    game.Do("tap UI/PopUpCanvas/PopUpAllowNotification/Panel/NotNow");
    game.Settle(1.5);
  }
  ASSERT_TRUE(game.CurrentPack().isFinished);
  audit(game.Board().GetNode(), "gameplay_view (the pack's end, a next pack)");
  main.packSystem.GetPack(2)->isFinished = true;
  game.Board().Show();
  game.Settle(1.5);
  audit(game.Board().GetNode(), "gameplay_view (the pack's end, none left)");
  EXPECT_TRUE(failures.lines.empty()) << failures.lines.size() << " below WCAG AA:" << failures.Text();
}

}  // namespace
