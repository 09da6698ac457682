// What follows a right answer (coins, progress, stickers, the rating prompt, the interstitial)
// and the boosters (reveal, skip, instant resolve; coins or a rewarded video), on the running
// game with the devkit's test ad network.
#include <gtest/gtest.h>

#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "ads/AdsManager.h"
#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "home/records/TutorialState.h"
#include "platform/PreferenceStore.h"
#include "platform/devkit/TestAdNetwork.h"
#include "popups/PopUpGenericView.h"
#include "quiz/QuizFixture.h"
#include "stickers/PopUpStickerRewardView.h"

using namespace quiztest;
using AdsType = ADVFramework::Advertising::AdsType;

namespace {

// Answers the current question and lets its whole sequence play.
void Solve(QuizGame& game) {
  game.Settle(0.5);  // the keys come in
  ASSERT_TRUE(game.Board().TypeAnswer());
  ASSERT_TRUE(game.Board().IsFinishing());
  game.Settle(2.5);
  ASSERT_FALSE(game.Board().IsFinishing());
}

std::vector<std::string> Answers(const Pack& pack) {
  std::vector<std::string> out;
  for (const Question& q : pack.questions.data) out.push_back(q.answer);
  return out;
}

const std::vector<std::string> kTwenty = {"ANT", "BAT",  "CAT",  "DOG",  "EEL",  "FOX",  "GNU",  "HEN",  "IBIS",  "JAY",
                                          "KOI", "LARK", "MOLE", "NEWT", "ORCA", "PUMA", "QUAIL", "RAT", "SEAL", "TOAD"};

// The pack is taken at `level` before its screen comes up.
void PlayAt(QuizGame& game, int64_t id, int level) {
  game.main().packSystem.SetPack(id);
  game.main().packSystem.BuyPack(false);
  game.main().packSystem.GetPack(id)->currentLevel = level;
  game.Play(id);
}

// Ads on: the test network fills at once; the ads start 3 s after boot.
void WithAds(pellumo::app::HostOptions& o) {
  o.adFill = 1;
  o.adDelaySeconds = 0.2;
}

bool VideoLoaded(QuizGame& game) {
  return game.main().gameSupport->adsHandler->IsAdsAvailable(AdsType::RewardedVideo);
}

}  // namespace

TEST(QuizFinish, ARightAnswerPaysMovesOnAndTheStickersPopUpInOrder) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL"}, {2, 3})});
  game.Play(1);
  Solve(game);
  EXPECT_EQ(game.CurrentPack().currentLevel, 2);
  EXPECT_EQ(game.main().userData.coin, 620);
  EXPECT_EQ(game.main().userData.answeredQuestion, 1);
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(game.Shown(), "...");  // the next question is in
  EXPECT_TRUE(GameParameter::isInteractable);

  Solve(game);  // question 2 is a sticker position: the reward waits for the player
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpStickerReward}));
  EXPECT_EQ(game.CurrentPack().unlockedStickerCount, 1);
  EXPECT_TRUE(game.main().stickerSystem.GetSticker(101).isUnlocked);
  EXPECT_EQ(game.main().uiManager->Get<PopUpStickerRewardView>()->ShownSticker(), 101);
  EXPECT_TRUE(game.main().userData.IsInTutorialState(TutorialState::BouncingSticker));  // the player's first
  for (const AnswerViewItem* slot : game.Board().Slots()) EXPECT_EQ(slot->letter, slot->shownLetter);  // still DOG
  game.main().uiManager->Get<PopUpStickerRewardView>()->Collect();
  game.g->host->Frame();
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(game.Shown(), "...");  // OWL comes in once the reward is collected
  EXPECT_EQ(game.CurrentQuestion().answer, "OWL");

  Solve(game);  // the last question, and a second sticker: notifications are asked for once it is collected
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpStickerReward}));
  EXPECT_TRUE(game.main().popUpQueue.IsWaiting(GameState::PopUpAllowNotif));
  EXPECT_TRUE(game.CurrentPack().isFinished);
  EXPECT_EQ(game.CurrentPack().currentLevel, 3);
  EXPECT_EQ(game.main().userData.coin, 660);
  EXPECT_TRUE(game.Screen().GetNode().Find("Screen/PackComplete")->ActiveSelf());
  auto saved = ADV::Save().GetData<Pack>("pack_1");
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->isFinished);
  EXPECT_EQ(saved->unlockedStickerCount, 2);
  EXPECT_EQ(game.main().Tracking().trackingData.quizData.size(), 3u);
}

TEST(QuizFinish, TheRatePromptTakesTheInterstitialsTurnAndAnInterstitialIsTriedUntilOneShows) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL", "PIG", "COW", "BEE"})});
  UserData& user = game.main().userData;
  AdsConfig& ads = game.main().gameConfig->adsConfig;
  user.currentCounterParameter = 2;
  ads.interstitialAdsCorrectAnswer = 1;
  game.Play(1);

  Solve(game);  // no interstitial loaded: tried, the count stays
  EXPECT_EQ(user.rateCounter, 1);
  EXPECT_EQ(user.currentCounterInterstitialAds, 1);
  Solve(game);  // the rating prompt comes up, and this answer does not count for the interstitial
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpRate}));
  EXPECT_EQ(user.rateCounter, 0);
  EXPECT_EQ(user.currentCounterInterstitialAds, 1);
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Later");
  EXPECT_EQ(user.currentCounterParameter, 12);
  EXPECT_TRUE(game.PopUps().empty());

  Solve(game);
  EXPECT_EQ(user.currentCounterInterstitialAds, 2);  // tried again, still none
  game.g->host->AdNetwork().SetFill(1);
  game.main().gameSupport->adsHandler->Update(60);  // the minute's reload asks for one
  game.Settle(1.5);
  ASSERT_TRUE(game.main().gameSupport->adsHandler->IsAdsAvailable(AdsType::Interstitial));
  Solve(game);
  EXPECT_EQ(user.currentCounterInterstitialAds, 0);
  EXPECT_TRUE(game.main().gameSupport->adsHandler->IsShowingAds());
  EXPECT_EQ(user.answeredQuestion, 4);
  EXPECT_EQ(ADV::Save().GetData<UserData>("userData")->answeredQuestion, 4);
}

TEST(QuizBoosters, SkippingQuestionThreeOfTwentyPutsItAtPlaceEleven) {
  QuizGame game({MakePack(1, kTwenty)});
  PlayAt(game, 1, 3);
  game.Board().OnBoosterPressed(BoosterType::Skip, false);
  EXPECT_EQ(game.main().userData.coin, 580);
  EXPECT_FALSE(GameParameter::isInteractable);  // while the picture flies out
  game.Settle(0.6);
  EXPECT_TRUE(GameParameter::isInteractable);
  EXPECT_FALSE(game.Board().IsProcessing());
  std::vector<std::string> expected = kTwenty;
  expected.erase(expected.begin() + 2);
  expected.insert(expected.begin() + 10, "CAT");
  EXPECT_EQ(Answers(game.CurrentPack()), expected);
  EXPECT_EQ(game.CurrentPack().currentLevel, 3);
  EXPECT_EQ(game.CurrentQuestion().answer, "DOG");
  EXPECT_EQ(game.Board().Slots().size(), 3u);
  EXPECT_EQ(game.Board().Slots()[0]->letter, u'D');
  EXPECT_EQ(Answers(*ADV::Save().GetData<Pack>("pack_1")), expected);  // kept
}

TEST(QuizBoosters, ARevealThatLocksTheLastLetterFinishesWithoutTheResolveAnimation) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  AnswerViewController& board = game.Board();
  for (int i = 0; i < 2; ++i) {
    board.OnBoosterPressed(BoosterType::RevealLetter, false);
    game.Settle(0.6);
  }
  EXPECT_EQ(game.Shown(), "CA.");
  board.OnBoosterPressed(BoosterType::RevealLetter, false);
  EXPECT_TRUE(board.IsFinishing());
  game.g->host->Frames(3);
  for (const AnswerViewItem* slot : board.Slots()) EXPECT_NE(slot->AnimationState(), "AnswerBoxResolve");
  game.Settle(2.5);
  EXPECT_EQ(game.CurrentPack().currentLevel, 2);
  EXPECT_EQ(game.main().userData.coin, 600 - 3 * 30 + 20);
  EXPECT_FALSE(board.IsProcessing());
}

TEST(QuizBoosters, InstantResolveShowsTheAnswerThenFinishes) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  game.Press('C');
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  EXPECT_EQ(game.main().userData.coin, 600 - 100 + 20);  // the price, then the answer's reward
  game.g->host->Frames(3);
  for (const AnswerViewItem* slot : game.Board().Slots()) EXPECT_EQ(slot->AnimationState(), "AnswerBoxResolve");
  // Every key is gone: the one in a slot stays hidden, the others are out of play.
  for (const KeyboardViewItem* key : game.Keys().allKeys)
    EXPECT_TRUE(key->isHidden && (key->isRemoved || key->keySet == u'C')) << key->GetNode().Name();
  game.Settle(3);
  EXPECT_EQ(game.CurrentPack().currentLevel, 2);
  EXPECT_EQ(game.main().userData.coin, 520);
  const BoosterRecord& used = game.main().Tracking().trackingData.boosterData.back();
  EXPECT_EQ(used.type, static_cast<int>(BoosterType::InstantResolve));
  EXPECT_EQ(used.coinSpend, 100);
  EXPECT_EQ(game.main().Tracking().trackingData.quizData.back().answer, "CAT");
}

TEST(QuizBoosters, AVideoRevealCostsNoCoinsAndIsTrackedAsWatched) {
  QuizGame game({MakePack(1, {"PANDA", "DOG"})}, WithAds);
  game.Play(1);
  game.Settle(3.5);  // the ads start and a video loads
  ASSERT_TRUE(VideoLoaded(game));
  EXPECT_TRUE(game.Screen().VideoButtonsInteractable());
  game.Board().OnBoosterPressed(BoosterType::RevealLetter, true);
  EXPECT_TRUE(game.Board().IsProcessing());
  EXPECT_FALSE(GameParameter::isInteractable);
  game.g->host->Frame();
  platform::devkit::TestAdNetwork& network = game.g->host->AdNetwork();
  ASSERT_TRUE(network.FinishVideo());
  game.g->host->Frames(2);
  std::string why;
  ASSERT_TRUE(network.Close(&why)) << why;
  game.g->host->Frames(3);
  EXPECT_EQ(game.CurrentQuestion().revealedLetterUsed, 1);
  EXPECT_EQ(game.Shown(), "P....");
  EXPECT_EQ(game.main().userData.coin, 600);
  const BoosterRecord& used = game.main().Tracking().trackingData.boosterData.back();
  EXPECT_EQ(used.type, static_cast<int>(BoosterType::RevealLetter));
  EXPECT_EQ(used.coinSpend, 0);
  EXPECT_EQ(used.watchVideo, 1);
  EXPECT_EQ(used.mediaShare, "null");
  game.Settle(0.6);
  EXPECT_FALSE(game.Board().IsProcessing());
  EXPECT_TRUE(GameParameter::isInteractable);
}

// Every way a booster can fail: the popup that says why, nothing spent, nothing changed, and
// the board free again.
struct BoosterFailure {
  const char* name;
  std::function<void(pellumo::app::HostOptions&)> options;
  std::function<void(QuizGame&)> before;  // with the question screen up
  BoosterType type;
  bool video;
  GameState popup;
  const char* copyKey;  // the generic popup's message, or null
  BoosterRefusal why;   // what the question before the press answers (a video may fail after)
};

class QuizBoosterFailures : public ::testing::TestWithParam<BoosterFailure> {};

TEST_P(QuizBoosterFailures, LeaveTheBoardFreeWithNoCoinTaken) {
  const BoosterFailure& c = GetParam();
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL"})}, c.options);
  game.Play(1);
  if (c.before) c.before(game);
  const int coins = game.main().userData.coin;
  const std::vector<std::string> order = Answers(game.CurrentPack());
  const int level = game.CurrentPack().currentLevel;
  const BoosterOffer offer = game.Board().CanUseBooster(c.type, c.video);
  EXPECT_EQ(offer.refusal, c.why);
  if (c.why == BoosterRefusal::NotEnoughCoins) {
    EXPECT_EQ(offer.missing, 1);
  }
  game.Board().OnBoosterPressed(c.type, c.video);
  game.Settle(1);
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{c.popup}));
  if (c.copyKey) {
    EXPECT_EQ(game.main().uiManager->Get<PopUpGenericView>()->Message(), ADV::Copy().GetCopy(c.copyKey));
  }
  EXPECT_FALSE(game.Board().IsProcessing());
  EXPECT_TRUE(GameParameter::isInteractable);
  EXPECT_EQ(game.main().userData.coin, coins);
  EXPECT_EQ(game.CurrentPack().currentLevel, level);
  EXPECT_EQ(Answers(game.CurrentPack()), order);
  EXPECT_EQ(game.CurrentQuestion().revealedLetterUsed, 0);
  EXPECT_FALSE(game.Screen().AnyBoosterShown());
}

INSTANTIATE_TEST_SUITE_P(
    Quiz, QuizBoosterFailures,
    ::testing::Values(
        BoosterFailure{"RevealTooFewCoins", {}, [](QuizGame& g) { g.main().userData.coin = 29; },
                       BoosterType::RevealLetter, false, GameState::PopUpNotEnoughCoin, nullptr, BoosterRefusal::NotEnoughCoins},
        BoosterFailure{"SkipTooFewCoins", {}, [](QuizGame& g) { g.main().userData.coin = 19; }, BoosterType::Skip,
                       false, GameState::PopUpNotEnoughCoin, nullptr, BoosterRefusal::NotEnoughCoins},
        BoosterFailure{"ResolveTooFewCoins", {}, [](QuizGame& g) { g.main().userData.coin = 99; },
                       BoosterType::InstantResolve, false, GameState::PopUpNotEnoughCoin, nullptr,
                       BoosterRefusal::NotEnoughCoins},
        BoosterFailure{"SkipOnTheLastQuestion", {},
                       [](QuizGame& g) {
                         g.CurrentPack().currentLevel = 3;
                         g.Board().ShowNextLevel(false);
                       },
                       BoosterType::Skip, false, GameState::PopUpGeneric, "STR_PU_NOSKIP", BoosterRefusal::LastQuestion},
        BoosterFailure{"SkipByVideoOnTheLastQuestion", WithAds,
                       [](QuizGame& g) {
                         g.CurrentPack().currentLevel = 3;
                         g.Board().ShowNextLevel(false);
                       },
                       BoosterType::Skip, true, GameState::PopUpGeneric, "STR_PU_NOSKIP", BoosterRefusal::LastQuestion},
        BoosterFailure{"VideoOffline", WithAds, [](QuizGame& g) { g.Do("internet 0"); }, BoosterType::RevealLetter,
                       true, GameState::PopUpNoInternet, nullptr, BoosterRefusal::NoInternet},
        BoosterFailure{"NoVideoLoaded", {}, {}, BoosterType::Skip, true, GameState::PopUpGeneric, "STR_PU_VIDEOFAILED",
                       BoosterRefusal::NoVideo},
        BoosterFailure{"VideoFailsToPlay",
                       [](pellumo::app::HostOptions& o) {
                         WithAds(o);
                         o.adFailures = platform::devkit::kAdFailPlay;
                       },
                       [](QuizGame& g) { g.Settle(3.5); }, BoosterType::RevealLetter, true, GameState::PopUpGeneric,
                       "STR_PU_VIDEOFAILED", BoosterRefusal::None}),
    [](const auto& info) { return info.param.name; });

TEST(QuizFinish, ARatingDueWhileAPopupIsOpenIsAskedOnceItCloses) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL"}, {2})});
  game.main().userData.currentCounterParameter = 2;
  game.Play(1);
  Solve(game);
  Solve(game);  // the count is reached, but the sticker's popup is up: the rating waits its turn
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpStickerReward}));
  EXPECT_EQ(game.main().userData.rateCounter, 0);
  EXPECT_EQ(game.main().userData.currentCounterInterstitialAds, 1);  // this answer was the rating's
  game.main().uiManager->Get<PopUpStickerRewardView>()->Collect();
  game.g->host->Frame();
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpRate}));
  EXPECT_EQ(game.main().userData.rateCounter, 0);
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Rate");
  EXPECT_TRUE(game.main().userData.hasRate);
  EXPECT_EQ(game.Native().OpenedUrls().size(), 1u);
}
