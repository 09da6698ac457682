// The answer board and the keyboard on the running game: the board a question gets, keys into
// slots and back, the wrong answer, the remove rules, reveals and decoys, the physical keyboard.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/AdsHandler.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Text.h"
#include "platform/InputEvents.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/HeadlessScreen.h"
#include "support/QuizFixture.h"

using namespace quiztest;

namespace {

std::vector<std::string> KeyNames(KeyboardViewController& keys, bool decoys) {
  std::vector<std::string> names;
  for (KeyboardViewItem* k : decoys ? keys.garbageItems : keys.answerItems) names.push_back(k->GetNode().Name());
  return names;
}

KeyboardViewItem* KeyNamed(KeyboardViewController& keys, const std::string& name) {
  for (KeyboardViewItem* k : keys.allKeys)
    if (k->GetNode().Name() == name) return k;
  return nullptr;
}

TestPack WithDecoys(int64_t id, std::string answer, std::string decoys) {
  TestPack p = MakePack(id, {answer, "OWL"});
  p.questions[0].second = std::move(decoys);
  return p;
}

}  // namespace

TEST(QuizBoard, TheBoardAndKeyboardFollowTheAnswer) {
  QuizGame game(
      {MakePack(1, {"CAT DOGS", "OWL"}), MakePack(2, {"WATERMELON", "OWL"}), WithDecoys(3, "ICE CREAM!", "XZQ")});

  game.Play(1);
  AnswerViewController& board = game.Board();
  EXPECT_EQ(board.RowCount(), 1);
  EXPECT_EQ(board.BoxSize(), 75);
  EXPECT_EQ(game.Shown(), "... ....");  // a space slot between the words
  const AnswerViewItem& space = *board.Slots()[3];
  EXPECT_TRUE(space.isSpecial && space.isCorrect);
  EXPECT_EQ(space.GetNode().rect.sizeDelta.x, 37.5f);  // half a box wide

  game.Play(2);
  EXPECT_EQ(board.RowCount(), 2);
  EXPECT_EQ(board.BoxSize(), 60);
  EXPECT_EQ(board.rowParent->Child(0)->ChildCount(), 0u);  // the first row stays empty
  EXPECT_EQ(board.rowParent->Child(1)->ChildCount(), 10u);

  game.Play(3);
  KeyboardViewController& keys = game.Keys();
  // Only letters and digits get keys; the space and "!" are fixed slots, shown as they are.
  EXPECT_EQ(KeyNames(keys, false),
            (std::vector<std::string>{"KEY 0", "KEY 1", "KEY 2", "KEY 4", "KEY 5", "KEY 6", "KEY 7", "KEY 8"}));
  EXPECT_EQ(KeyNames(keys, true), (std::vector<std::string>{"GARBAGE 0", "GARBAGE 1", "GARBAGE 2"}));
  EXPECT_EQ(keys.allKeys.size(), 11u);
  EXPECT_EQ(keys.gridLayout->constraintCount, 6);
  EXPECT_EQ(keys.gridLayout->cellSize.x, 90);
  EXPECT_EQ(game.Shown(), "... .....!");
  EXPECT_TRUE(board.Slots()[9]->isSpecial);
  // Every key came in with the staggered entry, in the order the grid shows them.
  for (KeyboardViewItem* k : keys.allKeys) EXPECT_TRUE(k->isShown && !k->isHidden) << k->GetNode().Name();
  EXPECT_EQ(keys.keysParent->ChildCount(), 11u);
}

TEST(QuizBoard, ATallScreenDrawsLettersTenSmallerAndShrinksTheKeys) {
  QuizGame game({MakePack(1, {"CAT DOGS", "OWL"})});
  game.g->host->HeadlessDisplay()->SetSize({600, 1334});
  game.Play(1);
  const AnswerViewItem& slot = *game.Board().Slots()[0];
  EXPECT_EQ(game.Board().BoxSize(), 75);
  EXPECT_EQ(slot.GetNode().Find("Box/Label")->GetBehaviour<ADVFramework::Text>()->fontSize, 65);
  EXPECT_EQ(game.Keys().gridLayout->cellSize.x, 75);
}

TEST(QuizBoard, KeysFillSlotsInOrderAndComeBackWhenTheirSlotIsTapped) {
  QuizGame game({WithDecoys(1, "CAT", "XY")});
  game.Play(1);
  AnswerViewController& board = game.Board();
  game.PressAll("CX");
  EXPECT_EQ(game.Shown(), "CX.");
  EXPECT_TRUE(game.Keys().VisibleKey(u'C') == nullptr);  // pressed into a slot: hidden
  EXPECT_EQ(board.Slots()[1]->isCorrect, false);
  EXPECT_TRUE(game.Screen().GetNode().Find("Screen/Remove")->ActiveSelf());

  board.OnPressedAnswerItem(*board.Slots()[0]);  // the C comes back, the X stays
  EXPECT_EQ(game.Shown(), ".X.");
  EXPECT_NE(game.Keys().VisibleKey(u'C'), nullptr);
  board.OnPressedAnswerItem(*board.Slots()[1]);
  EXPECT_EQ(game.Shown(), "...");
  EXPECT_FALSE(game.Screen().GetNode().Find("Screen/Remove")->ActiveSelf());  // nothing left to take back
  EXPECT_EQ(game.Keys().pressedKeys.size(), 0u);
}

TEST(QuizBoard, AWrongAnswerShakesWithInputOffThenWaitsForASlotTap) {
  QuizGame game({WithDecoys(1, "CAT", "XY"), MakePack(2, {"DOG", "OWL"})});
  game.Play(1);
  AnswerViewController& board = game.Board();
  int wrongs = 0;
  GameEvents::add_onWrongAnswerEvent(GameEvents::onWrongAnswerEventHandler::FromCallable(&wrongs, [&] { ++wrongs; }));
  game.PressAll("CAX");
  EXPECT_EQ(wrongs, 1);
  EXPECT_TRUE(board.IsWrongCondition());
  EXPECT_FALSE(GameParameter::isInteractable);
  game.g->host->Frames(5);
  for (const AnswerViewItem* slot : board.Slots()) EXPECT_EQ(slot->AnimationState(), "AnswerBoxWrong");
  EXPECT_FALSE(GameParameter::isInteractable);
  game.Settle(0.6);  // the shake of the last slot is over: input comes back
  EXPECT_TRUE(GameParameter::isInteractable);
  EXPECT_EQ(game.Shown(), "CAX");  // the letters stay
  EXPECT_EQ(game.CurrentPack().currentLevel, 1);
  EXPECT_EQ(game.main().userData.coin, 600);  // a wrong answer changes no record

  board.OnPressedAnswerItem(*board.Slots()[2]);
  EXPECT_FALSE(board.IsWrongCondition());
  game.g->host->Frames(2);
  EXPECT_EQ(board.Slots()[0]->AnimationState(), "Idle");
  game.Press('T');
  EXPECT_TRUE(board.IsFinishing());
}

TEST(QuizBoard, TakingLettersBackStopsAtARevealedLetter) {
  QuizGame game({MakePack(1, {"CATS", "OWL"})});
  game.Play(1);
  AnswerViewController& board = game.Board();
  ASSERT_TRUE(board.UseRevealLetter(false));  // C, the first letter, is locked in
  game.Settle(0.6);
  game.PressAll("AT");
  ASSERT_EQ(game.Shown(), "CAT.");
  board.OnRemoveKey();
  EXPECT_EQ(game.Shown(), "CA..");
  EXPECT_NE(game.Keys().VisibleKey(u'T'), nullptr);  // the key that filled the slot is back
  board.OnRemoveKey();
  board.OnRemoveKey();  // nothing left before the locked letter
  EXPECT_EQ(game.Shown(), "C...");
  EXPECT_TRUE(board.Slots()[0]->isLocked);
  EXPECT_TRUE(game.Keys().pressedKeys.empty());
  game.PressAll("TA");
  board.RemoveAllKeys();
  EXPECT_EQ(game.Shown(), "C...");
}

TEST(QuizBoard, TheRemoveControlGivesBackTheKeyOfTheSlotItEmpties) {
  // Letters taken back from the middle and placed again: the last slot's key is not the last
  // key pressed.
  QuizGame game({WithDecoys(1, "CATS", "XY")});
  game.Play(1);
  AnswerViewController& board = game.Board();
  game.PressAll("CAT");
  board.OnPressedAnswerItem(*board.Slots()[1]);  // A back
  game.Press('X');                               // into the second slot
  ASSERT_EQ(game.Shown(), "CXT.");
  board.OnRemoveKey();  // empties the third slot: its T comes back, the X stays placed
  EXPECT_EQ(game.Shown(), "CX..");
  EXPECT_NE(game.Keys().VisibleKey(u'T'), nullptr);
  EXPECT_EQ(game.Keys().VisibleKey(u'X'), nullptr);
  board.OnRemoveKey();
  EXPECT_NE(game.Keys().VisibleKey(u'X'), nullptr);
}

TEST(QuizBoard, ARevealTakesItsLettersKeyAndEveryDecoyOutOfPlayEvenFromASlot) {
  QuizGame game({WithDecoys(1, "TOOT", "XY")});
  game.Play(1);
  AnswerViewController& board = game.Board();
  KeyboardViewController& keys = game.Keys();
  game.PressAll("XT");  // a decoy in the first slot, the answer's first T in the second
  KeyboardViewItem* firstT = KeyNamed(keys, "KEY 0");
  KeyboardViewItem* otherT = KeyNamed(keys, "KEY 3");
  ASSERT_TRUE(firstT && otherT);
  ASSERT_TRUE(firstT->isHidden || otherT->isHidden);
  KeyboardViewItem* placed = firstT->isHidden ? firstT : otherT;

  board.RenderLocked(0);  // the first letter, T
  EXPECT_EQ(game.Shown(), "T...");
  EXPECT_TRUE(board.Slots()[0]->isLocked);
  // The first T in answer order left play: it stays hidden (it sat in a slot, or it is hidden
  // now); the other T is there to be pressed.
  EXPECT_TRUE(firstT->isRemoved && firstT->isHidden);
  EXPECT_FALSE(otherT->isRemoved);
  EXPECT_EQ(otherT->isHidden, false) << "placed: " << placed->GetNode().Name();
  // The decoys left play, the one that sat in a slot too, and stay out when slots empty.
  for (KeyboardViewItem* decoy : keys.garbageItems) EXPECT_TRUE(decoy->isRemoved && decoy->isHidden);
  EXPECT_TRUE(keys.RemovedGarbage());
  EXPECT_TRUE(keys.pressedKeys.empty());
  game.Press('O');
  board.OnPressedAnswerItem(*board.Slots()[1]);
  for (KeyboardViewItem* decoy : keys.garbageItems) EXPECT_TRUE(decoy->isHidden);
  EXPECT_EQ(keys.VisibleKey(u'X'), nullptr);
}

// The share of a slot's box drawn in the letters' ink (a dark colour that no box face has): a
// letter shows as a good part of its box, an empty box as none.
double InkInBox(QuizGame& game, const AnswerViewItem& slot) {
  std::string error;
  auto drawn = game.g->host->DrawOffscreen(&error);
  EXPECT_NE(drawn, nullptr) << error;
  if (!drawn) return 0;
  const platform::PixelBuffer pixels = drawn->ReadPixels();
  const ADVFramework::Rect box = slot.GetNode().Find("Box")->WorldRect();
  int ink = 0, all = 0;
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x) {
      if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) continue;
      const uint8_t* p = pixels.At(x, y);
      ++all;
      ink += std::max({p[0], p[1], p[2]}) < 110;
    }
  return all ? static_cast<double>(ink) / all : 0;
}

TEST(QuizBoard, RevealedLettersComeBackLockedWhenTheQuestionIsShownAgain) {
  QuizGame game({MakePack(1, {"PANDA", "OWL"})});
  game.Play(1);
  ASSERT_TRUE(game.Board().UseRevealLetter(false));
  game.Settle(0.6);
  ASSERT_TRUE(game.Board().UseRevealLetter(false));
  game.Settle(0.6);
  EXPECT_EQ(game.CurrentQuestion().revealedLetterUsed, 2);
  EXPECT_EQ(game.main().userData.coin, 540);
  // What the player paid for is on screen, on the first slot (which comes in first) too; the
  // letters still to place are empty boxes.
  auto drawnAsPaid = [&](const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<AnswerViewItem*> slots = game.Board().Slots();
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_EQ(game.Shown(), "PA...");
    EXPECT_TRUE(slots[0]->isLocked && slots[1]->isLocked);
    for (int i : {0, 1}) EXPECT_GT(InkInBox(game, *slots[i]), 0.08) << "slot " << i + 1 << " shows no letter";
    for (int i : {2, 3, 4}) EXPECT_LT(InkInBox(game, *slots[i]), 0.005) << "slot " << i + 1;
    EXPECT_EQ(game.Keys().VisibleKey(u'P'), nullptr);  // the revealed letters' keys stay out
    EXPECT_NE(game.Keys().VisibleKey(u'A'), nullptr);  // the second A is still to place
  };
  drawnAsPaid("just revealed");
  game.Do("back");
  game.Settle(0.5);
  game.Play(1);
  drawnAsPaid("the question entered again");
  game.Restart();
  game.Play(1);
  drawnAsPaid("after a restart");
  EXPECT_EQ(game.main().userData.coin, 540);
}

TEST(QuizBoard, APhysicalKeyboardTypesLettersAndBackspaceTakesTheLastOneBack) {
  QuizGame game({WithDecoys(1, "CAT", "XY")});
  game.Play(1);
  for (int key : {'C', 'Q', 'A'}) game.g->host->Key(key);  // Q has no key: nothing happens
  game.g->host->Frame();
  EXPECT_EQ(game.Shown(), "CA.");
  game.g->host->Key(platform::InputEvent::kBackspace);
  game.g->host->Frame();
  EXPECT_EQ(game.Shown(), "C..");
  // With a popup over the screen the keys are not the board's.
  game.main().gameStateManager.PushStatePopUp(GameState::PopUpSettings);
  game.g->host->Key('A');
  game.g->host->Frame();
  EXPECT_EQ(game.Shown(), "C..");
  game.main().gameStateManager.PopStatePopUp();
  // Nor while a full-screen ad is up.
  game.g->host->AdNetwork().SetFill(1);
  game.main().gameSupport->adsHandler->InitAds();
  game.Settle(1.5);
  ASSERT_TRUE(game.main().gameSupport->adsHandler->ShowInterstitial([] {}));
  game.g->host->Frame();
  game.g->host->Key('A');
  game.g->host->Frame();
  EXPECT_EQ(game.Shown(), "C..");
  std::string why;
  ASSERT_TRUE(game.g->host->AdNetwork().Close(&why)) << why;
  game.g->host->Frames(2);
  for (int key : {'A', 'T'}) game.g->host->Key(key);
  game.g->host->Frame();
  EXPECT_TRUE(game.Board().IsFinishing());
}
