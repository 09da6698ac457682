// A bot plays a whole pack the way a player does, with taps only, on the sample content served
// by the dev server: a new player's home screen, the pack's tile, its popup's free take, the
// tile the tutorial then points at, Play, each question typed on the keyboard, and every popup
// that comes up on the way answered with its own button. The screen's shape is the test's
// parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "core/UIManager.h"
#include "platform/headless/HeadlessScreen.h"
#include "quiz/AnswerViewController.h"
#include "quiz/QuizLayout.h"
#include "support/ContentFixture.h"

namespace {

// The screen the bot plays on, in pixels.
struct Shape {
  const char* name;
  int width, height;
  int safeTop = 0, safeBottom = 0;  // a notch and a gesture bar, in pixels
};

class BotPlaysAPack : public contenttest::ContentDelivery, public ::testing::WithParamInterface<Shape> {};

constexpr const char* kHome = "UI/MainCanvas/HomeView/";
constexpr const char* kPack = "UI/PopUpCanvas/PopUpPackView/Panel/";

// What a player's tap on the popup up now is: the button that lets the game go on.
const std::pair<GameState, const char*> kAnswers[] = {
    {GameState::PopUpStickerReward, "UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close"},
    {GameState::PopUpAllowNotif, "UI/PopUpCanvas/PopUpAllowNotification/Panel/NotNow"},
    {GameState::PopUpRate, "UI/PopUpCanvas/PopUpRateView/Panel/Later"},
};

}  // namespace

TEST_P(BotPlaysAPack, FromTheHomeTileToTheLastQuestionWithTapsOnly) {
  const Shape shape = GetParam();
  auto g = Game([&](pellumo::app::HostOptions& o) {
    o.adFill = 0;  // no ads: the popups on the way are the game's own
    o.screenWidth = shape.width, o.screenHeight = shape.height;
    o.safeTop = shape.safeTop, o.safeBottom = shape.safeBottom;
  });
  ASSERT_TRUE(g->BootToGame());
  const platform::ScreenSize screen = g->host->HeadlessDisplay()->Size();
  ASSERT_EQ(screen.width, shape.width);  // a shape the game was not given would test nothing
  ASSERT_EQ(screen.height, shape.height);
  pellumo::app::Driver d(*g->host);
  Main& main = g->main();
  auto tap = [&](const std::string& path) {
    const std::string answer = d.Execute("tap " + path);
    EXPECT_NE(answer.find(R"("hit":true)"), std::string::npos) << path << " -> " << answer;
    g->host->Wait(0.3);
  };
  auto top = [&] { return main.gameStateManager.GetCurrentPopUpState(); };

  // A new player on Home: the shipped Animals pack in the New row, taken for free.
  tap(std::string(kHome) + "ViewPortScroll/Content/NewContent/Scroll/NewParents/Pack1");
  ASSERT_EQ(top(), GameState::PopUpGetNow);
  tap(std::string(kPack) + "PopUpGetNow/BtnCoin");
  g->host->Wait(2.5);  // its second of progress, then the strip's stand-in gives way to the tile
  ASSERT_EQ(top(), GameState::None);
  tap(std::string(kHome) + "LowerPanel/MyPackParentObj/MyPackScroll/MyPackParents/Pack1");
  ASSERT_EQ(top(), GameState::PopUpPlay);
  tap(std::string(kPack) + "PopUpPlay/Play");
  ASSERT_EQ(main.gameStateManager.currentState, GameState::Gameplay);
  auto& board = *main.uiManager->Get<AnswerViewController>();
  Pack& pack = *main.packSystem.GetPack(1);
  const int questions = pack.GetQuestionLength();
  ASSERT_EQ(questions, 24);

  int popupsAnswered = 0;
  for (int q = 1; q <= questions; ++q) {
    SCOPED_TRACE("question " + std::to_string(q));
    ASSERT_EQ(pack.currentLevel, q);
    // The letters of the answer (a bot knows it), each a tap on its key.
    std::string letters;
    for (char16_t c : quiz::ToUtf16(pack.GetCurrentQuestion()->answer))
      if (quiz::IsFillable(c)) letters += static_cast<char>(c);
    const std::string typed = d.Execute("type " + letters);
    ASSERT_NE(typed.find(R"("finishing":true)"), std::string::npos) << typed;
    for (int i = 0; i < 300 && board.IsFinishing(); ++i) g->host->Frame();
    // The popups the answer brought, each answered with its own button.
    for (int i = 0; i < 4 && top() != GameState::None; ++i) {
      const GameState up = top();
      const char* button = nullptr;
      for (const auto& [state, path] : kAnswers)
        if (state == up) button = path;
      ASSERT_NE(button, nullptr) << "an unexpected popup: " << GameStateName(up);
      tap(button);
      ++popupsAnswered;
    }
    ASSERT_EQ(top(), GameState::None);
    g->host->Wait(0.5);  // the next question's keys come in
  }

  EXPECT_TRUE(pack.isFinished);
  EXPECT_NE(d.Execute("state").find(R"("finished":true)"), std::string::npos);
  for (const Question& question : pack.questions.data) EXPECT_TRUE(question.isAnswered) << question.answer;
  EXPECT_EQ(pack.unlockedStickerCount, 3);
  EXPECT_EQ(main.userData.coin, 600 + questions * main.gameConfig->rewardConfig.correctAnswerCoinReward);
  EXPECT_EQ(main.userData.answeredQuestion, questions);
  // Three stickers, the notifications asked for at the second, the rating put off at the 20th.
  EXPECT_EQ(popupsAnswered, 5);
}

// The 9:16 phone, the shape most phones have now (20:9, with a notch and a gesture bar), a tablet
// and a landscape screen.
INSTANTIATE_TEST_SUITE_P(Shapes, BotPlaysAPack,
                         ::testing::Values(Shape{"Portrait750x1334", 750, 1334}, Shape{"Tall432x960", 432, 960, 32, 20},
                                           Shape{"Tablet768x1024", 768, 1024, 20, 16},
                                           Shape{"Landscape1280x720", 1280, 720}),
                         [](const auto& tp) { return std::string(tp.param.name); });
