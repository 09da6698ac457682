#pragma once
// The question screen's quiz: the view of the Gameplay state. For the current question of the
// current pack it lays the answer out as rows of letter slots, takes letters from the keyboard,
// judges a filled answer, runs what follows a right answer (coins and progress, the sticker
// reward, the next question, the rating prompt and the interstitial, the save), and runs the
// boosters (reveal a letter, skip, instant resolve; paid by coins or by a rewarded video) and
// the ask-friends share. The screen around it is its GameplayUIView; the keys are its
// KeyboardViewController. Its parts reach it as their QuestionBoard.
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/GameView.h"
#include "framework/pool/ObjectPoolUtility.h"
#include "quiz/BoosterType.h"
#include "quiz/QuestionBoard.h"

class AnswerViewItem;
class GameplayUIView;
class KeyboardViewController;
class KeyboardViewItem;
struct Pack;
struct Question;
namespace ADVFramework {
class Animator;
class Button;
class Node;
class ObjectPool;
}  // namespace ADVFramework

class AnswerViewController : public GameView, public QuestionBoard {
 public:
  // What the view is made of (the template's children and the pools of its repeated parts).
  ADVFramework::ObjectPool* AnswerPrefab = nullptr;
  ADVFramework::ObjectPool* HorizontalLayout = nullptr;
  ADVFramework::Node* rowParent = nullptr;
  GameplayUIView* uiView = nullptr;
  ADVFramework::Animator* iconAnim = nullptr;
  KeyboardViewController* keyController = nullptr;
  // The booster panels' pay buttons, coins or video (null for a booster paid in coins only).
  ADVFramework::Button* PayButton(BoosterType type, bool isWatchVideo) const;

  bool Initialize(Main& main, std::string* error) override;
  // The current pack's current question, on a screen that comes in.
  void Show() override;

  void InitQuestion();
  void OnKeyPressed(KeyboardViewItem& keyItem) override;
  void OnRemoveKey() override;
  void RemoveAllKeys();
  void OnPressedAnswerItem(AnswerViewItem& item);
  void RenderLocked(int revealedLetter);
  ADVFramework::FrameTask FinishQuestion(bool isResolved);
  ADVFramework::FrameTask DelayProcess(float delay);
  void ShowNextLevel(bool fromReward);
  void TrackQuizData();
  void OnBackPressed() override;
  // The pack's end card offers `packId` next: home, then that pack's own popup, as a tap on its
  // tile would open it.
  void OnNextPackPressed(int64_t packId) override;

  // Boosters.
  // The booster table: a row for each booster, in the order open panels close (instant
  // resolve, skip, reveal); and the row of a type (null for None).
  static std::span<const Booster> Boosters();
  static const Booster* BoosterOf(BoosterType type);
  // Its price in coins now, from the configuration.
  int PriceOf(const Booster& booster) const override;
  // Whether a booster can be used now, paid with coins or by a video, and if not why; its
  // price in coins. OnBoosterPressed asks this first: a refusal shows the player why and pays
  // nothing.
  BoosterOffer CanUseBooster(BoosterType type, bool isWatchVideo) const;
  void OnBoosterPressed(BoosterType type, bool isWatchVideo);
  // The uses (each row's): the next letter locked in; the question moved back in the pack; the
  // answer shown and the question finished. Each pays its price unless a video paid.
  bool UseRevealLetter(bool isWatchVideo);
  bool UseSkipQuestion(bool isWatchVideo);
  bool UseInstantResolve(bool isWatchVideo);
  bool WatchVideoBooster(BoosterType type);
  void OnFinishWatchingVideo();
  void OnRewardVideoClosed();
  void OnRewardVideoFailed();
  // The video buttons follow whether a rewarded video is loaded.
  void OnBoosterVideoHandler() override;
  void OnAskFriendsPressed();

  // A letter typed on a physical keyboard: the first visible key showing it is tapped;
  // Backspace takes the last filled letter back. Ignored while input is off.
  void OnTyped(int key);
  // Fills the answer as a player would, tapping the keys (bots and QA); false when a letter has
  // no key that can be pressed now.
  bool TypeAnswer();

  const std::vector<AnswerViewItem*>& Slots() const { return answerItems; }
  int RowCount() const { return static_cast<int>(rows.size()); }
  float BoxSize() const { return boxSize_; }
  bool IsProcessing() const { return isProcessing; }
  bool IsWrongCondition() const { return isWrongCondition; }
  // A right answer's sequence is running.
  bool IsFinishing() const { return finishing_; }
  BoosterType CurrentBoosterVideo() const { return currentBoosterVideo; }
  Pack* CurrentPack() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnBackKey() override;
  void Update(float dt) override;

 private:
  AnswerViewItem* MakeSlot(ADVFramework::Node& row, char16_t c);
  ADVFramework::Node* MakeRow();
  void ClearBoard();
  void SetAnswersSize(float maxperRow);
  float ScreenAspect() const;
  void WrongAnswer();
  void LockInput();
  void UnlockInput();
  ADVFramework::FrameTask DelaySkip(float delay);
  ADVFramework::FrameTask IdleBounces();
  ADVFramework::FrameTask CaptureAndAsk();
  void ShowGeneric(const std::string& message);
  void PushNotEnoughCoins(int price);
  // The player is told why a booster was refused: the popup of the reason. False for the
  // reasons that are not answered (busy, nothing to use it on).
  bool ShowRefusal(BoosterType type, const BoosterOffer& offer);
  // A booster paid for (coins or a watched video) is used: its record first (on the question
  // it is used on), then its use, in one save. False when the use could not be made.
  bool ApplyBooster(const Booster& booster, bool isWatchVideo);
  // Its price can be paid now (always, when a video paid); paying it: the coins taken (flying
  // from its pay button) and counted as its virtual item. Nothing when a video paid.
  bool Affordable(const Booster& booster, bool isWatchVideo) const;
  void PayBooster(const Booster& booster, bool isWatchVideo);
  // A booster record for the current question.
  void TrackBooster(BoosterType type, int coinSpend, const std::string& media, int watchVideo);
  void OnBoosterVideoEvent() { OnBoosterVideoHandler(); }

  // Each booster row's pay buttons, in table order.
  struct PayButtons {
    ADVFramework::Button* coins = nullptr;
    ADVFramework::Button* video = nullptr;
  };
  std::vector<PayButtons> payButtons_;
  std::vector<AnswerViewItem*> answerItems;
  std::vector<ADVFramework::Node*> rows;
  int64_t currentPackId_ = 0;  // looked up again each time: the pack records may be replaced
  bool isProcessing = false;
  bool isWrongCondition = false;
  BoosterType currentBoosterVideo = BoosterType::None;
  bool finishing_ = false;
  bool inputLocked_ = false;  // this view switched input off and owes switching it back on
  bool listening_ = false;
  float boxSize_ = 0;
  ADVFramework::ObjectPoolUtility ownPools_;  // when the game has no pools of its own (view tests)
  std::mt19937 random_{std::random_device{}()};
  // Callbacks that may outlive the view (an ad's, a share's) hold it weakly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
