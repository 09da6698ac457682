// The question screen around the board: the booster panels (toggles, the 5-second close, the
// back key, the nudges, the video buttons), the coin counter fed by flying coins, the picture
// and the path, and asking friends with a capture of the question.
#include <gtest/gtest.h>
#include <SDL_image.h>

#include <filesystem>
#include <numeric>

#include "ads/AdsHandler.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "framework/anim/Animator.h"
#include "framework/render/ImageBank.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/SdlRenderer.h"
#include "popups/PopUpGenericView.h"
#include "quiz/EffectManager.h"
#include "quiz/QuizFixture.h"

using namespace quiztest;
using ADVFramework::Animator;
using ADVFramework::Text;

namespace {

std::string TextOf(GameplayUIView& screen, const std::string& path) {
  ADVFramework::Node* n = screen.GetNode().Find(path);
  return n && n->GetBehaviour<Text>() ? n->GetBehaviour<Text>()->text : "<missing>";
}

std::string PanelState(GameplayUIView& screen, const char* panel) {
  return screen.GetNode().Find(std::string("Screen/") + panel)->GetBehaviour<Animator>()->CurrentStateName();
}

}  // namespace

TEST(QuizPanels, ATapOpensAPanelWithItsPriceAnotherTapSwapsItAndFiveSecondsCloseIt) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.main().gameConfig->boosterConfig.skipCoinValue = 25;
  game.Play(1);
  GameplayUIView& screen = game.Screen();
  EXPECT_EQ(TextOf(screen, "Screen/RightPanel/SkipFlyout/UseCoins/Price"), "25");
  EXPECT_EQ(TextOf(screen, "Screen/LeftPanel/RevealFlyout/UseCoins/Price"), "30");
  EXPECT_EQ(TextOf(screen, "Screen/RightPanel/ResolveFlyout/UseCoins/Price"), "100");

  screen.OnRevealPressed();
  EXPECT_TRUE(screen.revealLetterShow);
  screen.OnSkipPressed();  // while the panel slides, toggles wait
  EXPECT_FALSE(screen.skipShow);
  game.Settle(0.4);
  EXPECT_EQ(PanelState(screen, "LeftPanel"), "RevealShown");
  EXPECT_FALSE(screen.isAnimating);
  screen.OnSkipPressed();  // the open reveal panel closes first
  EXPECT_TRUE(screen.skipShow);
  EXPECT_FALSE(screen.revealLetterShow);
  game.Settle(0.4);
  screen.OnInstantResolvedPressed();  // skip and resolve share the right panel
  EXPECT_TRUE(screen.instantResolveShow);
  EXPECT_FALSE(screen.skipShow);
  game.Settle(0.5);
  EXPECT_EQ(PanelState(screen, "RightPanel"), "ResolveShown");
  game.Settle(4.7);  // five seconds after it opened, it closes by itself
  EXPECT_FALSE(screen.AnyBoosterShown());

  screen.OnRevealPressed();
  game.Settle(0.4);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/AreaTouch");  // a tap anywhere else
  EXPECT_FALSE(screen.AnyBoosterShown());
}

TEST(QuizPanels, TheBackKeyClosesOpenPanelsBeforeItLeavesTheQuestion) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  GameplayUIView& screen = game.Screen();
  screen.OnInstantResolvedPressed();
  game.Settle(0.4);
  game.Do("back");
  EXPECT_FALSE(screen.instantResolveShow);
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Gameplay);
  // While a booster runs the back key is ignored.
  game.Board().OnBoosterPressed(BoosterType::RevealLetter, false);
  game.Do("back");
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Gameplay);
  game.Settle(0.6);
  game.Do("back");
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Home);
  EXPECT_EQ(game.main().Tracking().trackingData.lastQuizOrder, 1);
  // Coming back, the panels are at rest.
  game.Play(1);
  EXPECT_FALSE(game.Screen().AnyBoosterShown());
  EXPECT_EQ(PanelState(game.Screen(), "LeftPanel"), "Idle");
}

TEST(QuizPanels, EverySecondWrongAnswerNudgesAPanel) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  GameplayUIView& screen = game.Screen();
  auto nudged = [&] {
    const std::string l = PanelState(screen, "LeftPanel"), r = PanelState(screen, "RightPanel");
    return l.rfind("Nudge", 0) == 0 || r.rfind("Nudge", 0) == 0;
  };
  AnswerViewController& board = game.Board();
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    game.PressAll("ACT");
    EXPECT_EQ(screen.wrongCounter, round % 2);
    game.g->host->Frames(2);
    EXPECT_EQ(nudged(), round % 2 == 0);
    game.Settle(1);
    board.RemoveAllKeys();
    game.Settle(0.3);
  }
}

TEST(QuizPanels, VideoButtonsTakeTapsExactlyWhenAVideoIsLoaded) {
  // The video arrives 4 s after the ads start (3 s after the boot): after the play.
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, [](pellumo::app::HostOptions& o) {
    o.adFill = 1;
    o.adDelaySeconds = 4;
  });
  game.Play(1);
  EXPECT_FALSE(game.Screen().VideoButtonsInteractable());  // no video loaded yet
  game.Settle(6);  // the load is reported: the buttons follow
  EXPECT_TRUE(game.Screen().VideoButtonsInteractable());
}

TEST(QuizScreen, CoinsFlyToTheCounterWhichCountsUpToTheRealTotal) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  GameplayUIView& screen = game.Screen();
  std::vector<int> landed;
  int finished = 0;
  GameEvents::add_onAddCoinsEvent(GameEvents::onAddCoinsEventHandler::FromCallable(&landed, [&](int c) { landed.push_back(c); }));
  GameEvents::add_onParticleFinishedEvent(
      GameEvents::onParticleFinishedEventHandler::FromCallable(&finished, [&] { ++finished; }));
  EXPECT_EQ(game.main().effectManager->Target(), screen.CoinTarget());

  game.PressAll("CAT");
  EXPECT_EQ(game.main().userData.coin, 620);  // paid at once...
  game.g->host->Frames(10);
  EXPECT_EQ(TextOf(screen, "Screen/Header/CoinCounter/Amount"), "600");  // ...shown as the coins land
  EXPECT_EQ(game.main().effectManager->FlyingCoins(), EffectManager::kMaxCoins);
  game.Settle(2);
  EXPECT_EQ(landed, std::vector<int>(10, 2));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(TextOf(screen, "Screen/Header/CoinCounter/Amount"), "620");

  // Two bursts in a row, one that does not divide evenly: each ends on the real total.
  landed.clear();
  game.main().AddCoin(7, game.Board().rowParent);
  game.main().AddCoin(13, game.Board().rowParent);
  game.Settle(2);
  EXPECT_EQ(std::accumulate(landed.begin(), landed.end(), 0), 20);
  EXPECT_EQ(landed.size(), 17u);  // 7 coins of one, then 10 of one with the 3 left on the last
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(TextOf(screen, "Screen/Header/CoinCounter/Amount"), "640");

  // Spending shows at once.
  game.main().AddCoin(-40, game.Board().rowParent);
  EXPECT_EQ(TextOf(screen, "Screen/Header/CoinCounter/Amount"), "600");
  EXPECT_EQ(game.main().effectManager->FlyingCoins(), 0);

  game.Do("back");  // off the question screen the coins aim at the home screen's counter
  EXPECT_NE(game.main().effectManager->Target(), screen.CoinTarget());
  EXPECT_NE(game.main().effectManager->Target(), nullptr);
}

TEST(QuizScreen, ThePictureAndThePathFollowTheQuestion) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL", "PIG", "COW", "BEE", "EMU", "YAK", "RAT"}, {3})});
  game.Play(1);
  GameplayUIView& screen = game.Screen();
  EXPECT_EQ(screen.PictureKey(), "pack/1/q1");
  ASSERT_NE(ADV::Images(), nullptr);
  EXPECT_TRUE(ADV::Images()->Has("pack/1/q1"));
  EXPECT_EQ(TextOf(screen, "Screen/Header/Title"), "Pack 1");
  EXPECT_EQ(TextOf(screen, "Screen/Header/Level"), "Level 1 of 9");
  EXPECT_EQ(TextOf(screen, "Screen/Journey/Points/Point1/Dot/Number"), "1");
  EXPECT_TRUE(screen.GetNode().Find("Screen/Journey/Points/Point3/Gift")->ActiveSelf());  // a sticker there
  EXPECT_FALSE(screen.GetNode().Find("Screen/Journey/Points/Point2/Gift")->ActiveSelf());

  // The picture from the bundle is what the screen draws in its card.
  std::string error;
  auto drawn = game.g->host->DrawOffscreen(&error);
  ASSERT_NE(drawn, nullptr) << error;
  const ADVFramework::Rect card = screen.GetNode().Find("Screen/PictureArea/Card/Picture")->WorldRect();
  const platform::PixelBuffer pixels = drawn->ReadPixels();
  const uint8_t* centre = pixels.At(static_cast<int>(card.x + card.w / 2), static_cast<int>(card.y + card.h / 2));
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 255);

  game.PressAll("CAT");
  game.Settle(2.5);
  EXPECT_EQ(screen.PictureKey(), "pack/1/q2");
  EXPECT_EQ(TextOf(screen, "Screen/Header/Level"), "Level 2 of 9");
  // Seven points at most, the current one in the middle once the path moves on.
  game.CurrentPack().currentLevel = 6;
  game.Board().ShowNextLevel(false);
  EXPECT_EQ(TextOf(screen, "Screen/Journey/Points/Point1/Dot/Number"), "3");
  EXPECT_EQ(TextOf(screen, "Screen/Journey/Points/Point4/Dot/Number"), "6");
  EXPECT_EQ(TextOf(screen, "Screen/Journey/Points/Point7/Dot/Number"), "9");
  EXPECT_GT(screen.GetNode().Find("Screen/Journey/Points/Point4/Dot")->rect.sizeDelta.x,
            screen.GetNode().Find("Screen/Journey/Points/Point5/Dot")->rect.sizeDelta.x);
}

TEST(QuizScreen, AskFriendsSharesACaptureOfTheQuestion) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.g->host->Frame();
  const std::filesystem::path capture =
      std::filesystem::path(ADVFramework::AppManager::Platform().folders->PersistentDataPath()) / "screenshot.png";
  ASSERT_TRUE(std::filesystem::exists(capture));
  SDL_Surface* png = IMG_Load(capture.string().c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, 750);
  EXPECT_EQ(png->h, 1094);  // from the check point down, the picture, the answer and the keys
  SDL_FreeSurface(png);
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpGeneric}));
  PopUpGenericView* generic = game.main().uiManager->Get<PopUpGenericView>();
  EXPECT_EQ(generic->Message(), "Ask Your Friends By Sharing This Cute Icons!");
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/OK");
  ASSERT_EQ(game.Native().Shares().size(), 1u);
  const platform::NativeShare& share = game.Native().Shares()[0];
  EXPECT_EQ(share.imagePath, capture.string());
  EXPECT_NE(share.text.find(game.main().gameConfig->generalConfig.shareLink + "1-1"), std::string::npos);
  game.g->host->Frame();  // the share sheet answers
  const BoosterRecord& asked = game.main().Tracking().trackingData.boosterData.back();
  EXPECT_EQ(asked.type, static_cast<int>(BoosterType::None));
  EXPECT_EQ(asked.mediaShare, "shared");

  // A cancelled share is not tracked; offline there is nothing to share through.
  const size_t tracked = game.main().Tracking().trackingData.boosterData.size();
  game.Native().SetShareSucceeds(false);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.g->host->Frame();
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/OK");
  game.g->host->Frame();
  EXPECT_EQ(game.main().Tracking().trackingData.boosterData.size(), tracked);
  game.Do("internet 0");
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpNoInternet}));
}
