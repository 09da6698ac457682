// The question screen around the board: the booster panels (toggles, the 5-second close, the
// back key, the nudges, the video buttons), the coin counter fed by flying coins, the picture
// and the path, and asking friends with a capture of the question.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <ostream>
#include <vector>

#include "ads/AdsHandler.h"
#include "config/CopyManager.h"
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
#include "support/QuizFixture.h"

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
  EXPECT_TRUE(screen.BoosterShown(BoosterType::RevealLetter));
  screen.OnSkipPressed();  // while the panel slides, toggles wait
  EXPECT_FALSE(screen.BoosterShown(BoosterType::Skip));
  game.Settle(0.4);
  EXPECT_EQ(PanelState(screen, "LeftPanel"), "RevealShown");
  EXPECT_FALSE(screen.isAnimating);
  screen.OnSkipPressed();  // the open reveal panel closes first
  EXPECT_TRUE(screen.BoosterShown(BoosterType::Skip));
  EXPECT_FALSE(screen.BoosterShown(BoosterType::RevealLetter));
  game.Settle(0.4);
  screen.OnInstantResolvedPressed();  // skip and resolve share the right panel
  EXPECT_TRUE(screen.BoosterShown(BoosterType::InstantResolve));
  EXPECT_FALSE(screen.BoosterShown(BoosterType::Skip));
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
  EXPECT_FALSE(screen.BoosterShown(BoosterType::InstantResolve));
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
  game.Settle(6);                                          // the load is reported: the buttons follow
  EXPECT_TRUE(game.Screen().VideoButtonsInteractable());
}

TEST(QuizScreen, CoinsFlyToTheCounterWhichCountsUpToTheRealTotal) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  GameplayUIView& screen = game.Screen();
  std::vector<int> landed;
  int finished = 0;
  GameEvents::add_onAddCoinsEvent(
      GameEvents::onAddCoinsEventHandler::FromCallable(&landed, [&](int c) { landed.push_back(c); }));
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

// On a tall phone a canvas unit is fewer of the screen's pixels than 1334 units high would give:
// the capture is the same part of the screen, the question from its check point down.
TEST(QuizScreen, AskFriendsCapturesTheSamePartOfATallScreen) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, [](pellumo::app::HostOptions& o) {
    o.screenWidth = 432, o.screenHeight = 960;  // a 750 x 1667 canvas: 0.576 pixels a unit
  });
  game.Play(1);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.g->host->Frame();
  SDL_Surface* png = IMG_Load(
      (std::filesystem::path(ADVFramework::AppManager::Platform().folders->PersistentDataPath()) / "screenshot.png")
          .string()
          .c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, 432);
  EXPECT_NEAR(png->h, 1094 * 0.576, 1);
  SDL_FreeSurface(png);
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
  EXPECT_EQ(TextOf(game.Screen(), "Screen/ShareNotice/Label"), "");
  EXPECT_FALSE(game.Screen().NoticeShown());
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/OK");
  ASSERT_EQ(game.Native().Shares().size(), 1u);
  const platform::NativeShare& share = game.Native().Shares()[0];
  EXPECT_EQ(share.imagePath, capture.string());
  EXPECT_NE(share.text.find(game.main().gameConfig->generalConfig.shareLink + "1-1"), std::string::npos);
  game.g->host->Frame();  // the share sheet answers
  const BoosterRecord& asked = game.main().Tracking().trackingData.boosterData.back();
  EXPECT_EQ(asked.type, static_cast<int>(BoosterType::None));
  EXPECT_EQ(asked.mediaShare, "shared");
  // Back from the share sheet, the player is told it went out; the line goes after a while.
  EXPECT_TRUE(game.Screen().NoticeShown());
  EXPECT_EQ(game.Screen().NoticeText(), "Shared! Your friends can help you guess it.");
  game.Settle(3.5);
  EXPECT_FALSE(game.Screen().NoticeShown());

  // A cancelled share is not tracked, and the player hears that it did not go out; offline
  // there is nothing to share through.
  const size_t tracked = game.main().Tracking().trackingData.boosterData.size();
  game.Native().SetShareSucceeds(false);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.g->host->Frame();
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/OK");
  game.g->host->Frame();
  EXPECT_EQ(game.main().Tracking().trackingData.boosterData.size(), tracked);
  EXPECT_TRUE(game.Screen().NoticeShown());
  EXPECT_EQ(game.Screen().NoticeText(), "The picture wasn't shared. Please try again.");

  // A question that cannot be captured is said at once, with nothing to confirm.
  game.Settle(3.5);
  std::filesystem::remove(capture);
  std::filesystem::create_directories(capture / "in-the-way");
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.g->host->Frame();
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(game.Screen().NoticeText(), "The picture wasn't shared. Please try again.");
  EXPECT_TRUE(game.Screen().NoticeShown());
  std::filesystem::remove_all(capture);

  // The texts are the copy table's: in Indonesian the popup asks in Indonesian.
  ADV::Copy().ChangeLanguage(ADVFramework::Copy::LangSupport::IDN);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  game.g->host->Frame();
  EXPECT_EQ(generic->Message(), "Minta Bantuan Teman dengan Membagikan Gambar Lucu Ini!");
  EXPECT_EQ(generic->GetNode().Find("Panel/OK/Label")->GetBehaviour<Text>()->text, "TANYA SEKARANG");
  game.Do("back");
  ADV::Copy().ChangeLanguage(ADVFramework::Copy::LangSupport::ENG);
  game.Do("internet 0");
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/LeftPanel/Ask");
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpNoInternet}));
}

// The pack's end card celebrates what the pack brought (its coins, its stickers) and leads on to
// the next pack not finished, owned or not, through that pack's own popup.
TEST(QuizPackEnd, TheEndCardShowsWhatThePackBroughtAndOffersTheNextPack) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL"}, {2, 3}), MakePack(2, {"PIG", "COW"}), MakePack(3, {"BEE", "ANT"})});
  game.main().packSystem.GetPack(2)->isFinished = true;
  game.main().userData.hasAllowNotif = true;
  game.Play(1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(game.Board().TypeAnswer());
    game.Settle(2.5);
    game.Do("tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close");
    game.Settle(1);
  }
  ASSERT_TRUE(game.CurrentPack().isFinished);
  GameplayUIView& screen = game.Screen();
  ASSERT_TRUE(screen.GetNode().Find("Screen/PackComplete")->ActiveSelf());
  EXPECT_EQ(TextOf(screen, "Screen/PackComplete/Message"), "You solved all 3 pictures of Pack 1.");
  EXPECT_EQ(TextOf(screen, "Screen/PackComplete/Earned/Label"), "\U0001FA99 +60 coins earned");
  EXPECT_EQ(game.CurrentPack().coinsEarned, 60);
  EXPECT_EQ(ADV::Save().GetData<Pack>("pack_1")->coinsEarned, 60);
  EXPECT_EQ(TextOf(screen, "Screen/PackComplete/Stickers/Caption"), "2 OF 2 STICKERS WON");
  EXPECT_EQ(screen.GetNode().Find("Screen/PackComplete/Stickers/Strip")->ChildCount(), 2u);
  // Pack 2 is finished: pack 3 is next, and not owned yet, so its popup offers to take it.
  EXPECT_EQ(screen.NextPackOffered(), 3);
  EXPECT_EQ(TextOf(screen, "Screen/PackComplete/Next/Label"), "Next pack: Pack 3");
  EXPECT_NE(game.Do("tap UI/MainCanvas/AnswerViewController/Screen/PackComplete/Next").find(R"("hit":true)"),
            std::string::npos);
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Home);
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpGetNow}));
  EXPECT_EQ(game.main().packSystem.currentPack()->packId, 3);

  // With every other pack finished, home is the only way on, and the main button; the card
  // ends below it.
  const float cardWithNext = screen.GetNode().Find("Screen/PackComplete")->rect.sizeDelta.y;
  game.Do("back");
  game.main().packSystem.GetPack(3)->isFinished = true;
  game.main().packSystem.SetPack(1);
  game.main().gameStateManager.ChangeState(GameState::Gameplay);
  game.Settle(1);
  EXPECT_EQ(screen.NextPackOffered(), 0);
  EXPECT_FALSE(screen.GetNode().Find("Screen/PackComplete/Next")->ActiveSelf());
  ADVFramework::Node* home = screen.GetNode().Find("Screen/PackComplete/Home");
  EXPECT_EQ(home->rect.anchoredPosition.y, screen.GetNode().Find("Screen/PackComplete/Next")->rect.anchoredPosition.y);
  EXPECT_LT(screen.GetNode().Find("Screen/PackComplete")->rect.sizeDelta.y, cardWithNext);
  game.Do("tap UI/MainCanvas/AnswerViewController/Screen/PackComplete/Home");
  EXPECT_EQ(game.main().gameStateManager.currentState, GameState::Home);
  EXPECT_TRUE(game.PopUps().empty());
}

// Which pack comes next: catalogue order from the pack just finished, round to the start,
// skipping finished packs and the ones the catalogue hides.
struct NextPackCase {
  const char* name;
  int64_t after;
  std::vector<int64_t> finished;
  std::vector<int64_t> hidden;
  int64_t next;
};
void PrintTo(const NextPackCase& c, std::ostream* os) { *os << c.name; }

class QuizNextPack : public ::testing::TestWithParam<NextPackCase> {};

TEST_P(QuizNextPack, IsTheNextOneNotFinished) {
  QuizGame game({MakePack(1, {"CAT", "DOG"}), MakePack(2, {"PIG", "COW"}), MakePack(3, {"BEE", "ANT"}),
                 MakePack(4, {"OWL", "EMU"})});
  PackSystem& packs = game.main().packSystem;
  for (int64_t id : GetParam().finished) packs.GetPack(id)->isFinished = true;
  packs.ignoredPacks = GetParam().hidden;
  EXPECT_EQ(packs.NextPackToPlay(GetParam().after), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Quiz, QuizNextPack,
                         ::testing::Values(NextPackCase{"TheFollowingOne", 1, {1}, {}, 2},
                                           NextPackCase{"PastFinishedOnes", 1, {1, 2, 3}, {}, 4},
                                           NextPackCase{"RoundToTheStart", 4, {4}, {}, 1},
                                           NextPackCase{"OwnedOrNotAlike", 2, {}, {}, 3},
                                           NextPackCase{"PastHiddenOnes", 2, {2}, {3}, 4},
                                           NextPackCase{"NoneLeft", 3, {1, 2, 3, 4}, {}, 0}),
                         [](const auto& tp) { return std::string(tp.param.name); });
