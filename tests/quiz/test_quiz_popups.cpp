// The small popups the question screen pushes, each answered the ways a player can: the rating
// (rate, later, back), allowing notifications (allow, not now, back), not enough coins, the
// generic message's corner close, and the sticker reward collected with the back key.
#include <gtest/gtest.h>

#include "analytics/SwrveHandler.h"
#include "core/GameSupport.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "framework/widgets/Text.h"
#include "core/ADV.h"
#include "quiz/QuizFixture.h"

using namespace quiztest;

namespace {

// Looks the node up from the host's root, so paths start at "UI/". A missing node or one without a
// Text gives "<missing>", so a wrong path fails the comparison with a readable value instead of
// dereferencing null.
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
  // Each "later" moves the counter on by ten, whichever way it is given: 30 after the back key, 40
  // after the Later button below.
  EXPECT_EQ(user.currentCounterParameter, 30);
  EXPECT_EQ(states.PopUpCount(), 0);
  states.PushStatePopUp(GameState::PopUpRate);
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Later");
  EXPECT_EQ(user.currentCounterParameter, 40);
  EXPECT_FALSE(user.hasRate);
  states.PushStatePopUp(GameState::PopUpRate);
  game.Do("tap UI/PopUpCanvas/PopUpRateView/Panel/Rate");
  EXPECT_TRUE(user.hasRate);
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(game.Native().OpenedUrls().size(), 1u);
  // Searching backwards from position 0 can only match at the very start, so this checks the
  // prefix and leaves the id after it open.
  EXPECT_EQ(game.Native().OpenedUrls()[0].rfind("market://details?id=", 0), 0u);
  // Asked of the save under its key, not of `user`, which was checked above.
  EXPECT_TRUE(ADV::Save().GetData<UserData>("userData")->hasRate);
}

TEST(QuizPopups, NotificationsAreAskedOnceWhicheverTheAnswer) {
  QuizGame game({MakePack(1, {"CAT", "DOG"})});
  UserData& user = game.main().userData;
  GameStateManager& states = game.main().gameStateManager;
  SwrveHandler& engagement = *game.main().gameSupport->swrveHandler;
  // Both counts are taken before any answer and compared as differences, so whatever was counted
  // during start-up does not matter.
  const int prompts = engagement.PushPermissionPrompts();
  const int events = game.EventsNamed(SwrveHandler::pushPermissionEvent);
  // Starts as true so that both answers show: "not now" must leave it alone, Allow must clear it.
  user.notifOff = true;
  states.PushStatePopUp(GameState::PopUpAllowNotif);
  game.Do("back");  // "not now"
  EXPECT_TRUE(user.hasAllowNotif);
  EXPECT_TRUE(user.notifOff);
  EXPECT_EQ(engagement.PushPermissionPrompts(), prompts);
  EXPECT_EQ(game.EventsNamed(SwrveHandler::pushPermissionEvent), events);

  // Cleared so that the second answer has to set it again; notifOff is still true from the first
  // half.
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
  // Resolving costs 100 coins, so 12 in hand leaves 100 - 12 = 88 missing.
  game.main().userData.coin = 12;
  game.Board().OnBoosterPressed(BoosterType::InstantResolve, false);
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Message"),
            "You need 88 more coins for this. Solve pictures to earn more!");
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Close/Label"), "OK");
  game.Do("tap UI/PopUpCanvas/PopUpNotEnoughCoinView/Panel/Close");
  EXPECT_TRUE(game.PopUps().empty());
  // One short of the 30 a revealed letter costs, which brings out the singular "coin" in the
  // message.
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
  // Counts runs of the popup's action; the corner close must leave it at 0.
  generic.onButton = [&] { ++runs; };
  game.main().gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
  game.Do("tap UI/PopUpCanvas/PopUpGenericView/Panel/Dismiss");
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(runs, 0);
}

TEST(QuizPopups, TheBackKeyCollectsAStickerAndTheNextQuestionComesIn) {
  // The sticker sits on question 2, and a third question is there to come in once it is collected.
  QuizGame game({MakePack(1, {"CAT", "DOG", "OWL"}, {2})});
  game.Play(1);
  game.Board().TypeAnswer();
  // Time for the solved question to give way to the next, so the second TypeAnswer answers DOG.
  game.Settle(2.5);
  game.Board().TypeAnswer();
  game.Settle(2.5);
  // Compares the whole list: the sticker popup must be the only one open before back is pressed.
  ASSERT_EQ(game.PopUps(), (std::vector<GameState>{GameState::PopUpStickerReward}));
  EXPECT_EQ(MessageOf(game, "UI/PopUpCanvas/PopUpStickerRewardView/Panel/Name"), "Sticker 101");
  game.Do("back");
  EXPECT_TRUE(game.PopUps().empty());
  EXPECT_EQ(game.CurrentQuestion().answer, "OWL");
  // The board is checked as well as the pack: slots still laid out for DOG would start with D.
  EXPECT_EQ(game.Board().Slots()[0]->letter, u'O');
}
