// The small popups the question screen pushes, each answered the ways a player can: the rating
// (rate, later, back), allowing notifications (allow, not now, back), not enough coins, the
// generic message's corner close, and the sticker reward collected with the back key (doing what
// it was asked to, and only that); and the prompts of a right answer coming one at a time through
// a whole pack.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analytics/SwrveHandler.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "framework/widgets/Text.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "quiz/AnswerViewItem.h"
#include "stickers/PopUpStickerRewardView.h"
#include "support/QuizFixture.h"

using namespace quiztest;

namespace {

std::string MessageOf(QuizGame& game, const std::string& path) {
  ADVFramework::Node* n = game.g->host->FindNode(path);
  return n && n->GetBehaviour<ADVFramework::Text>() ? n->GetBehaviour<ADVFramework::Text>()->text : "<missing>";
}

}  // namespace

TEST(QuizPopups, TheRatingIsRememberedWhenGivenAndAskedAgainLaterOtherwise) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  UserData& user = game.main().userData;
  GameStateManager& states = game.main().gameStateManager;
  states.PushStatePopUp(GameState::PopUpRate);
  game.Do("back");  // the back key is "later"
  EXPECT_EQ(user.currentCounterParameter, 30);
  EXPECT_EQ(states.PopUpCount(), 0);
  states.PushStatePopUp(GameState::PopUpRate);
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Later");
  EXPECT_EQ(user.currentCounterParameter, 40);
  EXPECT_FALSE(user.hasRate);
  states.PushStatePopUp(GameState::PopUpRate);
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Rate");
  EXPECT_TRUE(user.hasRate);
  ASSERT_EQ(game.Native().OpenedUrls().size(), 1u);
  EXPECT_EQ(game.Native().OpenedUrls()[0].rfind("market://details?id=", 0), 0u);
  EXPECT_TRUE(ADV::Save().GetData<UserData>("userData")->hasRate);
}

TEST(QuizPopups, NotificationsAreAskedOnceWhicheverTheAnswer) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  UserData& user = game.main().userData;
  GameStateManager& states = game.main().gameStateManager;
  SwrveHandler& engagement = *game.main().gameSupport->swrveHandler;
  const int prompts = engagement.PushPermissionPrompts();
  const int events = game.EventsNamed(SwrveHandler::pushPermissionEvent);
  user.notifOff = true;
  states.PushStatePopUp(GameState::PopUpAllowNotif);
  game.Do("back");  // "not now"
  EXPECT_TRUE(user.hasAllowNotif);
  EXPECT_TRUE(user.notifOff);
  EXPECT_EQ(engagement.PushPermissionPrompts(), prompts);
  EXPECT_EQ(game.EventsNamed(SwrveHandler::pushPermissionEvent), events);

  user.hasAllowNotif = false;
  states.PushStatePopUp(GameState::PopUpAllowNotif);
  game.Do("tap UI/PopUpCanvas/PopUpAllowNotification/Panel/Allow");
  EXPECT_TRUE(user.hasAllowNotif);
  EXPECT_FALSE(user.notifOff);
  EXPECT_EQ(engagement.PushPermissionPrompts(), prompts + 1);
  // The event on which the engagement service brings up the platform's own prompt.
  EXPECT_EQ(game.EventsNamed(SwrveHandler::pushPermissionEvent), events + 1);
  EXPECT_TRUE(ADV::Save().GetData<UserData>("userData")->hasAllowNotif);
  EXPECT_EQ(states.PopUpCount(), 0);
}

TEST(QuizPopups, NotEnoughCoinsSaysHowManyAreMissing) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  game.Play(1);
  game.main().userData.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Message"),
            "You need 88 more coins for this. Solve pictures to earn more!");
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Close/Label"), "OK");
  game.Do("tap UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Close");
  EXPECT_TRUE(game.PopUps().empty());
  game.main().userData.coin = 29;
  game.Board().OnBoosterPressed(BoosterType::RevealLetter, false);
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Message"),
            "You need 1 more coin for this. Solve pictures to earn more!");
}

TEST(QuizPopups, TheGenericMessagesCornerClosesItWithoutItsAction) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  PopUpGenericView& generic = *game.main().uiManager->Get<PopUpGenericView>();
  int runs = 0;
  generic.SetText("Share it?", "ASK AWAY");
  generic.onButton = [&] { ++runs; };
  game.main().gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/Dismiss");
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(runs, 0);
}

TEST(QuizPopups, TheBackKeyCollectsAStickerAndTheNextQuestionComesIn) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL"}, {2})});
  game.Play(1);
  game.Board().TypeAnswer();
  game.Settle(2.5);
  game.Board().TypeAnswer();
  game.Settle(2.5);
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpStickerReward}));
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpStickerRewardView/Panel/Name"), "Sticker 101");
  game.Do("back");
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(game.CurrentQuestion().answer, "OWL");
  EXPECT_EQ(game.Board().Slots()[0]->letter, u'O');
}

// The reward popup does on collecting what the one who showed it asked, once; shown without
// that, collecting it leaves the question screen as it is (a letter already placed stays).
TEST(QuizPopups, TheStickerRewardDoesWhatItWasAskedOnCollecting) {
  QuizGame game({MakePack(1, {"CAT", "DOG"}, {2})});
  game.Play(1);
  game.Board().OnTyped('C');
  game.Settle(0.5);
  ASSERT_TRUE(game.Board().Slots()[0]->isAnswered);
  auto& reward = *game.main().uiManager->Get<PopUpStickerRewardView>();
  GameStateManager& states = game.main().gameStateManager;
  int asked = 0;
  reward.SetSticker(101, [&] { ++asked; });
  states.PushStatePopUp(GameState::PopUpStickerReward);
  EXPECT_EQ(reward.ShownSticker(), 101);
  reward.Collect();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(game.PopUps().empty());

  states.PushStatePopUp(GameState::PopUpStickerReward);
  game.Do("back");
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(game.Board().Slots()[0]->isAnswered);  // the board was not built again
  EXPECT_EQ(game.CurrentQuestion().answer, "CAT");
}

// A pack played through: the sticker reward, the question about notifications and the rating
// come one at a time, each on a free screen, in that order; the rating's count and the
// notifications rule are kept (asked at the second sticker only, once).
TEST(QuizPopups, ThePromptsOfAPackComeOneAtATime) {
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL", "PIG", "COW", "BEE"}, {2, 3, 5})});
  UserData& user = game.main().userData;
  GameStateManager& states = game.main().gameStateManager;
  user.currentCounterParameter = 3;  // the rating's turn comes with the second sticker
  const std::set<GameState> prompts{GameState::PopUpStickerReward, GameState::PopUpAllowNotif, GameState::PopUpRate};
  std::vector<std::pair<int, GameState>> shown;  // (answers given, prompt)
  int answers = 0;
  std::vector<std::string> stacked;
  states.onTransition = [&](GameState state, bool enter) {
    if (!enter || !prompts.count(state)) return;
    shown.emplace_back(answers, state);
    // During the enter action the count still excludes the new popup: nothing else may be up.
    if (states.PopUpCount() != 0)
      stacked.push_back(std::string(GameStateName(state)) + " over " +
                        std::string(GameStateName(states.GetCurrentPopUpState())));
  };
  std::vector<int> rateCounts, interstitialCounts;
  game.Play(1);
  const std::map<GameState, std::string> answer{
      {GameState::PopUpStickerReward, "tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close"},
      {GameState::PopUpAllowNotif, "tap UI/PopUpCanvas/PopUpAllowNotification/Panel/NotNow"},
      {GameState::PopUpRate, "tap UI/PopUpCanvas/PopUpRateView/Panel/Later"}};
  int upFor = 0;
  for (int frame = 0; frame < 60 * 60 && !(game.CurrentPack().isFinished && game.PopUps().empty() &&
                                           game.main().popUpQueue.Count() == 0 && !game.Board().IsFinishing());
       ++frame) {
    game.g->host->Frame();
    ASSERT_LE(states.PopUpCount(), 1) << "after " << answers << " answers";
    if (states.PopUpCount() == 1) {
      // The player reads a prompt for half a second, then answers it.
      if (++upFor < 30) continue;
      upFor = 0;
      const std::string tap = answer.at(states.GetCurrentPopUpState());
      EXPECT_NE(game.Do(tap).find(R"("hit":true)"), std::string::npos) << tap;
      continue;
    }
    if (game.CurrentPack().isFinished || game.Board().IsFinishing() || !GameParameter::isInteractable ||
        game.main().popUpQueue.Count() > 0)
      continue;
    if (!game.Board().TypeAnswer()) continue;  // the keys are still coming in
    ++answers;
    ASSERT_TRUE(game.Board().IsFinishing()) << "answer " << answers;
    game.g->RunUntil([&] { return !game.Board().IsFinishing(); });
    ASSERT_LE(states.PopUpCount(), 1);
    rateCounts.push_back(user.rateCounter);
    interstitialCounts.push_back(user.currentCounterInterstitialAds);
  }
  states.onTransition = nullptr;
  EXPECT_TRUE(stacked.empty()) << stacked.front();
  ASSERT_TRUE(game.CurrentPack().isFinished);
  EXPECT_EQ(answers, 6);
  EXPECT_EQ(shown, (std::vector<std::pair<int, GameState>>{{2, GameState::PopUpStickerReward},
                                                           {3, GameState::PopUpStickerReward},
                                                           {3, GameState::PopUpAllowNotif},
                                                           {3, GameState::PopUpRate},
                                                           {5, GameState::PopUpStickerReward}}));
  // The rating's turn came at the third answer: its count starts again and that answer is not
  // the interstitial's; "later" asks again ten answers on.
  EXPECT_EQ(rateCounts, (std::vector<int>{1, 2, 0, 1, 2, 3}));
  EXPECT_EQ(interstitialCounts, (std::vector<int>{1, 2, 2, 3, 4, 5}));
  EXPECT_EQ(user.currentCounterParameter, 13);
  EXPECT_TRUE(user.hasAllowNotif);
  EXPECT_EQ(game.CurrentPack().unlockedStickerCount, 3);
}

// A prompt whose turn came waits while a full-screen ad covers the game and while another popup
// is up; one no longer wanted when its turn comes (the question was answered meanwhile) is
// dropped.
TEST(QuizPopups, APromptWaitsForAFreeScreenAndIsDroppedWhenNoLongerWanted) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, [](pellumo::app::HostOptions& o) {
    o.adFill = 1;
    o.adDelaySeconds = 0.2;
  });
  game.Play(1);
  game.Settle(3.5);  // the ads start and an interstitial loads
  PopUpQueue& queue = game.main().popUpQueue;
  ASSERT_NE(game.Do("ad show interstitial").find(R"("shown":true)"), std::string::npos);
  queue.Enqueue({GameState::PopUpRate, {}, {}});
  game.Settle(0.5);
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_TRUE(queue.IsWaiting(GameState::PopUpRate));
  game.Do("ad close");
  game.g->host->Frame();
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpRate}));
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Later");

  UserData& user = game.main().userData;
  user.hasAllowNotif = false;
  game.main().gameStateManager.PushStatePopUp(GameState::PopUpSettings);
  queue.Enqueue({GameState::PopUpAllowNotif, {}, [&user] { return !user.hasAllowNotif; }});
  game.Settle(0.5);
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpSettings}));
  user.hasAllowNotif = true;  // answered elsewhere meanwhile
  game.main().gameStateManager.PopStatePopUp();
  game.Settle(0.5);
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(queue.Count(), 0u);
}

namespace {

void WithAds(pellumo::app::HostOptions& o) {
  o.adFill = 1;
  o.adDelaySeconds = 0.2;
}

PopUpNotEnoughCoinView& ShortOfCoins(QuizGame& game) { return *game.main().uiManager->Get<PopUpNotEnoughCoinView>(); }

}  // namespace

// Short of coins, the player is offered the free-coins video when it can be watched now; a
// video watched to its end pays its coins and the popup says what is still missing, or closes
// once nothing is. The offer is gone while the next video's delay runs, and says so.
TEST(QuizPopups, NotEnoughCoinsOffersTheFreeCoinsVideoAndPaysIt) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, WithAds);
  game.Play(1);
  game.Settle(3.5);  // the ads start and a video loads
  UserData& user = game.main().userData;
  user.isQuestionForVideoAchieved = true;
  user.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);  // 100 coins
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpNotEnoughCoin}));
  PopUpNotEnoughCoinView& popup = ShortOfCoins(game);
  ASSERT_TRUE(popup.OfferShown());
  EXPECT_EQ(popup.ReasonText(), "");
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Offer/Label"),
            "\U0001F3AC Watch a video: +50");

  EXPECT_NE(game.Do("tap UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Offer").find(R"("hit":true)"), std::string::npos);
  game.g->host->Frame();
  EXPECT_NE(game.Do("state").find(R"("ad":"RewardedVideo")"), std::string::npos);
  EXPECT_FALSE(popup.OfferShown());  // one video at a time
  game.Do("ad finish");
  game.Do("ad close");
  game.Settle(1);
  EXPECT_EQ(user.coin, 62);
  EXPECT_EQ(user.freeCoinUsedPerDay, 1);
  EXPECT_NEAR(user.currentDelayRewardedVideo, 7200, 2);  // the delay runs from the reward
  EXPECT_EQ(game.main().Tracking().trackingData.totalCoinFromVideo, 50);
  EXPECT_EQ(ADV::Save().GetData<UserData>("userData")->coin, 62);
  // Still short: the popup stays with the new count, and the next video waits its delay.
  EXPECT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpNotEnoughCoin}));
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Message"),
            "You need 38 more coins for this. Solve pictures to earn more!");
  EXPECT_FALSE(popup.OfferShown());
  EXPECT_EQ(popup.ReasonText(), "Your next free coin video is ready in 2 h.");
  popup.OnOfferPressed();  // refused as the query said: nothing plays
  game.g->host->Frame();
  EXPECT_NE(game.Do("state").find(R"("ad":null)"), std::string::npos);
  EXPECT_EQ(user.coin, 62);
  game.Do("tap UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Close");

  // Enough after the video: the popup closes by itself.
  user.currentDelayRewardedVideo = 0;
  game.Settle(3);  // the next video loads
  user.coin = 29;
  game.Board().OnBoosterPressed(BoosterType::RevealLetter, false);  // 30 coins
  ASSERT_TRUE(popup.OfferShown());
  game.Do("tap UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Offer");
  game.g->host->Frame();
  game.Do("ad finish");
  game.Do("ad close");
  game.Settle(1);
  EXPECT_EQ(user.coin, 79);
  EXPECT_TRUE(game.PopUps().empty());
}

// Each reason the free-coins video cannot be watched now, as the player reads it; with videos
// switched off there is nothing to offer and nothing to explain.
struct Refusal {
  const char* name;
  std::function<void(pellumo::app::HostOptions&)> options;
  std::function<void(QuizGame&)> setUp;
  const char* reason;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class NotEnoughCoinsRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(NotEnoughCoinsRefusal, SaysWhyTheVideoIsNotOffered) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, GetParam().options);
  game.Play(1);
  game.Settle(3.5);
  UserData& user = game.main().userData;
  user.isQuestionForVideoAchieved = true;
  GetParam().setUp(game);
  user.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpNotEnoughCoin}));
  PopUpNotEnoughCoinView& popup = ShortOfCoins(game);
  EXPECT_FALSE(popup.OfferShown());
  EXPECT_EQ(popup.ReasonText(), GetParam().reason);
  EXPECT_EQ(game.main().gameSupport->adsHandler->WatchFreeCoinsVideo(nullptr, "test", {}), false);
  EXPECT_EQ(user.coin, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Quiz, NotEnoughCoinsRefusal,
    ::testing::Values(Refusal{"TooFewAnswers", WithAds,
                              [](QuizGame& g) {
                                g.main().userData.isQuestionForVideoAchieved = false;
                                g.main().userData.answeredQuestion = 17;
                              },
                              "Solve 3 more pictures to unlock free coin videos."},
                      Refusal{"DailyLimit", WithAds, [](QuizGame& g) { g.main().userData.freeCoinUsedPerDay = 4; },
                              "You've watched today's free coin videos. More tomorrow!"},
                      Refusal{"CoolingDown", WithAds,
                              [](QuizGame& g) { g.main().userData.currentDelayRewardedVideo = 4000; },
                              "Your next free coin video is ready in 1 h 7 min."},
                      Refusal{"Offline", WithAds, [](QuizGame& g) { g.Do("internet 0"); },
                              "Connect to the internet to watch a video for free coins."},
                      Refusal{"NoVideoLoaded", {}, [](QuizGame&) {}, "No video is ready yet. Try again in a moment."},
                      Refusal{"VideosOff", WithAds,
                              [](QuizGame& g) { g.main().gameConfig->adsConfig.watchVideoEnabled = false; }, ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The offer follows what changes while the popup is up: a video that loads, the network going.
TEST(QuizPopups, NotEnoughCoinsFollowsTheVideoAndTheNetwork) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})}, [](pellumo::app::HostOptions& o) {
    o.adFill = 1;
    o.adDelaySeconds = 2;
  });
  game.Play(1);
  game.main().userData.isQuestionForVideoAchieved = true;
  game.main().userData.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  PopUpNotEnoughCoinView& popup = ShortOfCoins(game);
  EXPECT_FALSE(popup.OfferShown());
  EXPECT_EQ(popup.ReasonText(), "No video is ready yet. Try again in a moment.");
  game.Settle(6);  // the ads start and a video loads, the popup still up
  EXPECT_TRUE(popup.OfferShown());
  game.Do("internet 0");
  EXPECT_FALSE(popup.OfferShown());
  EXPECT_EQ(popup.ReasonText(), "Connect to the internet to watch a video for free coins.");
}

// A pack short of coins says how many it needs, not what an earlier booster needed.
TEST(QuizPopups, NotEnoughCoinsForAPackSaysThePacksPrice) {
  QuizGame game({MakePack(1, {"CAT", "DOG"}), MakePack(2, {"OWL", "PIG"})});
  game.Play(1);
  game.main().userData.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  game.Do("tap UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Close");
  game.Do("back");
  PackHeaderData* header = nullptr;
  for (PackHeaderData& h : game.main().packSystem.packHeaders.data)
    if (h.packId == 2) header = &h;
  ASSERT_NE(header, nullptr);
  header->price = 250;
  game.Do("open 2");
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpGetNow}));
  game.Do("tap UI/PopUpCanvas/PopUpPackView/Panel/PopUpGetNow/BtnCoin");
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpGetNow, GameState::PopUpNotEnoughCoin}));
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Message"),
            "You need 238 more coins for this. Solve pictures to earn more!");
}
