// What follows a right answer (coins, progress, stickers, the rating prompt, the interstitial)
// and the boosters (reveal, skip, instant resolve; coins or a rewarded video), on the running
// game with the devkit's test ad network.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>

#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "ads/AdsManager.h"
#include "analytics/TrackingHandler.h"
#include "config/CopyManager.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "framework/anim/Animator.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "home/records/TutorialState.h"
#include "platform/PreferenceStore.h"
#include "platform/devkit/TestAdNetwork.h"
#include "popups/PopUpGenericView.h"
#include "stickers/PopUpStickerRewardView.h"
#include "support/QuizFixture.h"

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

const std::vector<std::string> kTwenty = {"ANT",  "BAT",  "CAT",   "DOG", "EEL",  "FOX",  "GNU",
                                          "HEN",  "IBIS", "JAY",   "KOI", "LARK", "MOLE", "NEWT",
                                          "ORCA", "PUMA", "QUAIL", "RAT", "SEAL", "TOAD"};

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

bool VideoLoaded(QuizGame& game) { return game.main().gameSupport->adsHandler->IsAdsAvailable(AdsType::RewardedVideo); }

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
    ::testing::Values(BoosterFailure{"RevealTooFewCoins",
                                     {},
                                     [](QuizGame& g) { g.main().userData.coin = 29; },
                                     BoosterType::RevealLetter,
                                     false,
                                     GameState::PopUpNotEnoughCoin,
                                     nullptr,
                                     BoosterRefusal::NotEnoughCoins},
                      BoosterFailure{"SkipTooFewCoins",
                                     {},
                                     [](QuizGame& g) { g.main().userData.coin = 19; },
                                     BoosterType::Skip,
                                     false,
                                     GameState::PopUpNotEnoughCoin,
                                     nullptr,
                                     BoosterRefusal::NotEnoughCoins},
                      BoosterFailure{"ResolveTooFewCoins",
                                     {},
                                     [](QuizGame& g) { g.main().userData.coin = 99; },
                                     BoosterType::InstantResolve,
                                     false,
                                     GameState::PopUpNotEnoughCoin,
                                     nullptr,
                                     BoosterRefusal::NotEnoughCoins},
                      BoosterFailure{"SkipOnTheLastQuestion",
                                     {},
                                     [](QuizGame& g) {
                                       g.CurrentPack().currentLevel = 3;
                                       g.Board().ShowNextLevel(false);
                                     },
                                     BoosterType::Skip,
                                     false,
                                     GameState::PopUpGeneric,
                                     "STR_PU_NOSKIP",
                                     BoosterRefusal::LastQuestion},
                      BoosterFailure{"SkipByVideoOnTheLastQuestion", WithAds,
                                     [](QuizGame& g) {
                                       g.CurrentPack().currentLevel = 3;
                                       g.Board().ShowNextLevel(false);
                                     },
                                     BoosterType::Skip, true, GameState::PopUpGeneric, "STR_PU_NOSKIP",
                                     BoosterRefusal::LastQuestion},
                      BoosterFailure{"VideoOffline", WithAds, [](QuizGame& g) { g.Do("internet 0"); },
                                     BoosterType::RevealLetter, true, GameState::PopUpNoInternet, nullptr,
                                     BoosterRefusal::NoInternet},
                      BoosterFailure{"NoVideoLoaded",
                                     {},
                                     {},
                                     BoosterType::Skip,
                                     true,
                                     GameState::PopUpGeneric,
                                     "STR_PU_VIDEOFAILED",
                                     BoosterRefusal::NoVideo},
                      BoosterFailure{"VideoFailsToPlay",
                                     [](pellumo::app::HostOptions& o) {
                                       WithAds(o);
                                       o.adFailures = platform::devkit::kAdFailPlay;
                                     },
                                     [](QuizGame& g) { g.Settle(3.5); }, BoosterType::RevealLetter, true,
                                     GameState::PopUpGeneric, "STR_PU_VIDEOFAILED", BoosterRefusal::None}),
    [](const auto& tp) { return tp.param.name; });

// The booster table is the one list of boosters: every type has its row, and each row finds
// its panel, toggle, pay buttons and price text in the question screen's template, with the
// panel's animation states it triggers; a player's taps on them use that booster, paying its
// own price (or a video) and tracking its own record and virtual item. A new row is held to
// all of it without a line more here.
TEST(QuizBoosters, EachRowOfTheTableIsOnTheScreenAndPaysAndTracksAsItsOwn) {
  const std::span<const Booster> rows = AnswerViewController::Boosters();
  // One row a type, never one for None; each type below None has its row. Each has its own
  // price and tracked item: two rows sharing one would be paid and counted as one booster.
  std::set<int> types, tracked;
  std::vector<int BoosterConfig::*> priceFields;  // member pointers compare only for equality
  for (const Booster& row : rows) {
    EXPECT_NE(row.type, BoosterType::None) << row.name;
    EXPECT_TRUE(types.insert(static_cast<int>(row.type)).second) << "two rows for " << row.name;
    EXPECT_EQ(std::count(priceFields.begin(), priceFields.end(), row.price), 0) << row.name << " shares its price";
    priceFields.push_back(row.price);
    EXPECT_TRUE(tracked.insert(static_cast<int>(row.tracked)).second) << row.name << " shares its tracked item";
    EXPECT_EQ(AnswerViewController::BoosterOf(row.type), &row) << row.name;
    EXPECT_NE(row.use, nullptr) << row.name;
  }
  for (int t = 0; t < static_cast<int>(BoosterType::None); ++t)
    EXPECT_TRUE(types.count(t)) << "no row for booster type " << t;
  EXPECT_EQ(AnswerViewController::BoosterOf(BoosterType::None), nullptr);

  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL", "PIG", "COW", "BEE", "EMU", "YAK"})}, WithAds);
  BoosterConfig& prices = game.main().gameConfig->boosterConfig;
  for (size_t i = 0; i < rows.size(); ++i) prices.*rows[i].price = 41 + 7 * static_cast<int>(i);  // each its own
  game.main().userData.coin = 2000;
  game.Play(1);
  game.Settle(3.5);  // the ads start and a video loads
  AnswerViewController& board = game.Board();
  GameplayUIView& screen = game.Screen();
  const std::string screenPath = "UI/MainCanvas/AnswerViewController/Screen/";
  auto tap = [&](const std::string& path) {
    const std::string answer = game.Do("tap " + screenPath + path);
    EXPECT_NE(answer.find(R"("hit":true)"), std::string::npos) << path << ": " << answer;
  };
  auto sent = [&](const std::string& name) {
    const auto& events = game.g->host->Engagement()->SentEvents();
    int n = 0;
    for (const auto& e : events) n += e.type == "event" && e.name == name;
    return n;
  };
  for (const Booster& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string panel = row.panel, flyout = panel + "/" + row.flyout;
    const int price = board.PriceOf(row);
    // Its parts in the template.
    ADVFramework::Node* panelNode = screen.GetNode().Find(std::string("Screen/") + panel);
    ASSERT_NE(panelNode, nullptr);
    const auto* animator = panelNode->GetBehaviour<ADVFramework::Animator>();
    ASSERT_TRUE(animator && animator->Controller());
    for (const char* state : {row.showTrigger, row.hideTrigger})
      EXPECT_NE(animator->Controller()->FindState(state), nullptr) << "no state " << state;
    for (const char* trigger : {row.showTrigger, row.hideTrigger, row.nudgeTrigger}) {
      const auto& ts = animator->Controller()->transitions;
      EXPECT_TRUE(std::any_of(ts.begin(), ts.end(), [&](const auto& t) { return t.trigger == trigger; }))
          << "no transition on " << trigger;
    }
    ADVFramework::Node* toggle = screen.GetNode().Find("Screen/" + panel + "/" + row.toggle);
    ASSERT_TRUE(toggle && toggle->GetBehaviour<ADVFramework::Button>());
    ASSERT_NE(board.PayButton(row.type, false), nullptr);
    EXPECT_EQ(&board.PayButton(row.type, false)->GetNode(), screen.GetNode().Find("Screen/" + flyout + "/UseCoins"));
    ADVFramework::Node* priceNode = screen.GetNode().Find("Screen/" + flyout + "/UseCoins/Price");
    ASSERT_TRUE(priceNode && priceNode->GetBehaviour<ADVFramework::Text>());
    EXPECT_EQ(priceNode->GetBehaviour<ADVFramework::Text>()->text, std::to_string(price));
    ADVFramework::Node* videoNode = screen.GetNode().Find("Screen/" + flyout + "/UseVideo");
    EXPECT_EQ(videoNode != nullptr, row.byVideo) << "a video button, and only for a booster paid by video";
    EXPECT_EQ(board.PayButton(row.type, true) != nullptr, row.byVideo);

    // Used with coins, as a player does: its panel, its pay button.
    // What the player spent (a resolve's answer pays its reward at once, so not the coins left).
    auto spent = [&] { return game.main().Tracking().trackingData.totalCoinSpent; };
    const int64_t spentCoins = spent();
    const int spentBefore = sent("VirtualItem.spent");
    const std::string question = game.CurrentQuestion().answer;
    tap(panel + "/" + row.toggle);
    EXPECT_TRUE(screen.BoosterShown(row.type));
    game.Settle(0.6);
    tap(flyout + "/UseCoins");
    EXPECT_FALSE(screen.AnyBoosterShown());
    EXPECT_EQ(spent(), spentCoins + price);
    const BoosterRecord& used = game.main().Tracking().trackingData.boosterData.back();
    EXPECT_EQ(used.type, static_cast<int>(row.type));
    EXPECT_EQ(used.coinSpend, price);
    EXPECT_EQ(used.answer, question);
    EXPECT_EQ(used.watchVideo, 0);
    ASSERT_EQ(sent("VirtualItem.spent"), spentBefore + 1);
    const auto& events = game.g->host->Engagement()->SentEvents();
    const auto item =
        std::find_if(events.rbegin(), events.rend(), [](const auto& e) { return e.name == "VirtualItem.spent"; });
    EXPECT_EQ(item->payload.at("item"), std::to_string(static_cast<int>(row.tracked)));
    EXPECT_EQ(item->payload.at("amount"), std::to_string(price));
    game.Settle(3.5);  // whatever it set going (a skip's picture, a resolve's finish) is over
    ASSERT_FALSE(board.IsProcessing());
    if (!row.byVideo) continue;

    // And with a video: nothing paid, tracked as watched.
    ASSERT_TRUE(VideoLoaded(game));
    const int64_t spentBeforeVideo = spent();
    const std::string videoQuestion = game.CurrentQuestion().answer;
    tap(panel + "/" + row.toggle);
    game.Settle(0.6);
    tap(flyout + "/UseVideo");
    game.g->host->Frame();
    ASSERT_TRUE(game.g->host->AdNetwork().FinishVideo());
    game.g->host->Frames(2);
    std::string why;
    ASSERT_TRUE(game.g->host->AdNetwork().Close(&why)) << why;
    game.Settle(3.5);
    EXPECT_EQ(spent(), spentBeforeVideo);
    const BoosterRecord& watched = game.main().Tracking().trackingData.boosterData.back();
    EXPECT_EQ(watched.type, static_cast<int>(row.type));
    EXPECT_EQ(watched.coinSpend, 0);
    EXPECT_EQ(watched.watchVideo, 1);
    EXPECT_EQ(watched.answer, videoQuestion);
    EXPECT_FALSE(board.IsProcessing());
  }
}

// A reveal with every letter of the answer revealed already is refused: nothing paid, nothing
// watched, and the board left as it is.
TEST(QuizBoosters, ARevealWithNothingLeftToRevealIsRefused) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, WithAds);
  game.Play(1);
  game.Settle(3.5);
  Question& question = *game.CurrentPack().GetCurrentQuestion();
  question.revealedLetterUsed = 2;
  EXPECT_TRUE(game.Board().CanUseBooster(BoosterType::RevealLetter, false).Allowed());  // one left
  question.revealedLetterUsed = 3;
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video" : "coins");
    EXPECT_EQ(game.Board().CanUseBooster(BoosterType::RevealLetter, video).refusal, BoosterRefusal::NothingToReveal);
    game.Board().OnBoosterPressed(BoosterType::RevealLetter, video);
    game.Settle(0.6);
    EXPECT_EQ(game.main().userData.coin, 600);
    EXPECT_EQ(question.revealedLetterUsed, 3);
    EXPECT_TRUE(game.PopUps().empty());
    EXPECT_FALSE(game.Board().IsProcessing());
    EXPECT_EQ(game.g->host->AdOverlay().Showing(), platform::devkit::TestAdKind::None);
  }
  // The other boosters still help with it.
  EXPECT_TRUE(game.Board().CanUseBooster(BoosterType::Skip, false).Allowed());
  EXPECT_TRUE(game.Board().CanUseBooster(BoosterType::InstantResolve, false).Allowed());
}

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
