/*
 * Runs the question board from laying out an answer to bringing in the next one. Show takes the
 * current pack, InitQuestion builds keys and slots, and OnKeyPressed places letters and judges the
 * full board, which leads to WrongAnswer or FinishQuestion. Boosters pass through CanUseBooster,
 * then ApplyBooster, which calls the use function of their table row. The long sequences are
 * tasks, so shared flags guard them: finishing_ while a right answer plays out, isProcessing while
 * a booster or that sequence is busy, isWrongCondition while a wrong answer stands, and
 * inputLocked_ for touch. Initialize has to succeed before the rest is used.
 */
#include "quiz/AnswerViewController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "ads/AdsHandler.h"
#include "analytics/TrackingHandler.h"
#include "config/CopyManager.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "core/UIManager.h"
#include "framework/anim/Animator.h"
#include "framework/input/InputManager.h"
#include "framework/log/Logger.h"
#include "framework/pool/ObjectPool.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "home/records/TutorialState.h"
#include "packs/Pack.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "quiz/AnswerViewItem.h"
#include "quiz/GameplayUIView.h"
#include "quiz/KeyboardViewController.h"
#include "quiz/KeyboardViewItem.h"
#include "quiz/QuizLayout.h"
#include "social/ShareHandler.h"
#include "stickers/PopUpStickerRewardView.h"

using namespace ADVFramework;
using AdsType = ADVFramework::Advertising::AdsType;

namespace {

constexpr float kAppearStagger = 0.035f;  // seconds between two slots coming in
constexpr float kCaptureHeight = 1094;    // canvas units of the question a share shows

// The pools of the board's repeated parts, made from their templates.
template <class B>
ObjectPool& PoolOf(ObjectPoolUtility& pools, const char* name, const char* templateName) {
  // A pool already made under this name is returned as it is, so the template name and B count
  // only on the first call for that name.
  if (ObjectPool* pool = pools.Find(name)) return *pool;
  // The pool calls this later, whenever it needs a new node. It captures the bare templateName
  // pointer, so that must outlive the pool; the callers pass string literals.
  return pools.Add(name, [templateName](Node& parent) -> Node* {
    std::string error;
    Node* node = ADV::Prefab().Library().Instantiate(templateName, parent, &error);
    if (!node) {
      Logger::Error(std::string("question screen: ") + error);
      return nullptr;
    }
    // Rows are made with B as void and stay plain nodes; slots and keys get their behaviour, which
    // must bind its parts before the node is handed out.
    if constexpr (!std::is_same_v<B, void>) {
      if (!node->AddBehaviour<B>()->Bind())
        Logger::Error(std::string("question screen: ") + templateName + " lacks a part");
    }
    return node;
  });
}

}  // namespace

// Everything is bound first and checked once, so a single error covers this view and the
// GameplayUIView sharing the binding. Listeners and pools come after the check, when the nodes are
// known to exist.
bool AnswerViewController::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  rowParent = bind.RequireChild("Screen/Board/Rows");
  iconAnim = bind.Require<Animator>("Screen/PictureArea/Card");
  Node* keys = bind.RequireChild("Screen/Keyboard/Keys");
  // Entries are added in the order of Boosters(), and both the listener loop below and PayButton
  // match the two by index. Clearing first keeps that true if Initialize runs again.
  payButtons_.clear();
  for (const Booster& b : Boosters()) {
    const std::string flyout = std::string("Screen/") + b.panel + "/" + b.flyout;
    payButtons_.push_back(
        {bind.Require<Button>(flyout + "/UseCoins"), b.byVideo ? bind.Require<Button>(flyout + "/UseVideo") : nullptr});
  }
  auto* ask = bind.Require<Button>("Screen/LeftPanel/Ask");
  auto* back = bind.Require<Button>("Screen/Header/Back");
  auto* root = GetNode().GetBehaviour<Animator>();
  if (!uiView) uiView = GetNode().AddBehaviour<GameplayUIView>();
  uiView->Bind(main, *this, Boosters(), bind);
  // The check has not run yet, so keys may still be null here.
  if (keys && !keyController) keyController = keys->AddBehaviour<KeyboardViewController>();
  if (!bind.Check(error)) return false;

  for (size_t i = 0; i < payButtons_.size(); ++i) {
    // The type is copied into the listeners, because a click comes long after this loop has ended.
    const BoosterType type = Boosters()[i].type;
    payButtons_[i].coins->onClick.AddListener([this, type] { OnBoosterPressed(type, false); });
    if (payButtons_[i].video) payButtons_[i].video->onClick.AddListener([this, type] { OnBoosterPressed(type, true); });
  }
  ask->onClick.AddListener([this] { OnAskFriendsPressed(); });
  back->onClick.AddListener([this] {
    if (GameParameter::isInteractable) uiView->OnBackKey();
  });
  // Once the screen is in, the home screen below it can rest.
  if (root) root->OnStateEnd("In", [] { GameEvents::OnHideHomePage(); });

  // The repeated parts come from pools; a view test without the framework's templates has none.
  if (ADV::HasPrefab()) {
    // Without these pools AnswerPrefab and HorizontalLayout stay null, and InitQuestion,
    // ClearBoard, MakeRow and MakeSlot then do nothing instead of failing.
    ObjectPoolUtility& pools = main.poolUtility ? *main.poolUtility : ownPools_;
    AnswerPrefab = &PoolOf<AnswerViewItem>(pools, "AnswerSlot", "answer_slot");
    HorizontalLayout = &PoolOf<void>(pools, "AnswerRow", "answer_row");
    keyController->Setup(PoolOf<KeyboardViewItem>(pools, "KeyboardKey", "keyboard_key"), *keys);
  }
  return true;
}

// Looks the pack up afresh by the id that Show stored, so that no pack pointer has to be kept from
// one frame to the next. Callers must expect null.
Pack* AnswerViewController::CurrentPack() const { return main_ ? main_->packSystem.GetPack(currentPackId_) : nullptr; }

void AnswerViewController::Show() {
  GameView::Show();
  Pack* pack = main_->packSystem.currentPack();
  if (!pack || !pack->GetCurrentQuestion()) {
    // Nothing to play: the screen comes up empty and its back button leads home.
    Logger::Error(platform::ErrorCategory::View, "question screen: no current pack with a question to play");
    currentPackId_ = 0;
    ClearBoard();
    if (keyController) keyController->ClearAll();
    return;
  }
  currentPackId_ = pack->packId;
  uiView->SetNextLevel(*pack, main_->assetManager);
  // A finished pack has no next question to lay out, so the board and keys are emptied and the
  // completion view takes their place.
  if (pack->isFinished) {
    ClearBoard();
    keyController->ClearAll();
    uiView->ShowPackComplete(*pack);
    return;
  }
  InitQuestion();
  uiView->SetPictureTrigger("NextIn");
}

void AnswerViewController::OnEnable() {
  // The node can be enabled before Initialize has set main_; there is nothing to listen for or
  // animate then.
  if (!main_) return;
  if (!listening_) {
    GameEvents::add_onBoosterVideoEvent(
        GameEvents::onBoosterVideoEventHandler::Bind<&AnswerViewController::OnBoosterVideoEvent>(this));
    listening_ = true;
  }
  // Whether a video is ready may have changed while this screen was not listening, so the buttons
  // are brought up to date at once.
  OnBoosterVideoHandler();
  StartTask(IdleBounces());
}

void AnswerViewController::OnDisable() {
  if (listening_) {
    GameEvents::remove_onBoosterVideoEvent(
        GameEvents::onBoosterVideoEventHandler::Bind<&AnswerViewController::OnBoosterVideoEvent>(this));
    listening_ = false;
  }
  // The screen's tasks stop with it: what they would have finished is given back here.
  UnlockInput();
  // A sequence cut off halfway never reaches its own last lines. Left set, finishing_ would make
  // the key, slot and remove handlers return early for good, and isProcessing would block the
  // boosters and the way back.
  finishing_ = false;
  isProcessing = false;
}

void AnswerViewController::Update(float dt) {
  GameView::Update(dt);
  if (!main_ || !ADV::HasInput()) return;
  InputManager& input = ADV::Input();
  if (input.TypedKeys().empty() || !GameParameter::isInteractable || !IsTopmost()) return;
  // The keys are copied out and consumed before any is handled, so the loop does not depend on
  // what the input manager holds while OnTyped changes the board.
  const std::vector<int> typed = input.TypedKeys();
  input.ConsumeTypedKeys();
  for (int key : typed) OnTyped(key);
}

void AnswerViewController::OnBackKey() { uiView->OnBackKey(); }

// --- the board ---

Node* AnswerViewController::MakeRow() {
  Node* row = HorizontalLayout ? HorizontalLayout->Get(*rowParent) : nullptr;
  if (row) {
    // The number is taken before the row is added, so names start at Row1.
    row->SetName("Row" + std::to_string(rows.size() + 1));
    rows.push_back(row);
  }
  return row;
}

AnswerViewItem* AnswerViewController::MakeSlot(Node& row, char16_t c) {
  Node* node = AnswerPrefab ? AnswerPrefab->Get(row) : nullptr;
  auto* item = node ? node->GetBehaviour<AnswerViewItem>() : nullptr;
  if (!item) return nullptr;
  // The id is the slot's index over the whole board, not within its row. With rows of 5 and 4
  // letters, the second row begins with id 5, named Slot6. Keys remember this id to find the slot
  // they filled.
  const int id = static_cast<int>(answerItems.size());
  node->SetName("Slot" + std::to_string(id + 1));
  answerItems.push_back(item);
  item->SetString(c, false, id);
  item->OnPressed = [this](AnswerViewItem& slot) { OnPressedAnswerItem(slot); };
  return item;
}

// Returns the board to the pools, slots before rows, so that a row is empty when it is used again.
// The inner loop takes the last child each time and ends because Release removes that child from
// the row.
void AnswerViewController::ClearBoard() {
  if (!AnswerPrefab || !HorizontalLayout) return;
  for (Node* row : rows) {
    while (row->ChildCount() > 0) AnswerPrefab->Release(*row->Child(row->ChildCount() - 1));
    HorizontalLayout->Release(*row);
  }
  // These are plain pointers to pooled nodes that may soon serve elsewhere, so they are dropped
  // together with the nodes.
  rows.clear();
  answerItems.clear();
}

// Width divided by height, about 0.56 for a screen of 750 by 1334. With no screen, or one without
// a size yet, the canvas stands in, and a canvas without height gives 1.
float AnswerViewController::ScreenAspect() const {
  if (const platform::IScreen* screen = AppManager::Platform().screen) {
    const platform::ScreenSize s = screen->Size();
    if (s.width > 0 && s.height > 0) return static_cast<float>(s.width) / static_cast<float>(s.height);
  }
  const Rect canvas = GetNode().Root()->WorldRect();
  return canvas.h > 0 ? canvas.w / canvas.h : 1.0f;
}

// Builds the board for the pack's current question. If the question or the pools are missing, it
// returns before clearing, so the board stays as it was.
void AnswerViewController::InitQuestion() {
  Pack* pack = CurrentPack();
  Question* question = pack ? pack->GetCurrentQuestion() : nullptr;
  if (!question || !AnswerPrefab || !HorizontalLayout) return;
  ClearBoard();
  const std::u16string answer = quiz::ToUtf16(question->answer);
  keyController->screenAspect = ScreenAspect();
  keyController->InitKeyboard(this, answer, quiz::ToUtf16(question->garbage));

  const quiz::BoardPlan plan = quiz::PlanBoard(answer);
  for (const std::u16string& rowText : plan.rows) {
    Node* row = MakeRow();
    if (!row) return;
    for (char16_t c : rowText) MakeSlot(*row, c);
  }
  // Has to wait until all rows exist, since the box size depends on their number as well as on the
  // widest row.
  SetAnswersSize(plan.maxperRow);
  isWrongCondition = false;
  uiView->ShowRemove(false);
  // Letters revealed before stay revealed.
  for (int r = 0; r < question->revealedLetterUsed; ++r) RenderLocked(r);
  // Slot i gets a delay of i times the stagger: the first comes in at 0, the second at 0.035 and
  // the eleventh at 0.35 seconds.
  for (size_t i = 0; i < answerItems.size(); ++i) answerItems[i]->Appear(kAppearStagger * static_cast<float>(i));
  GameEvents::OnAudioPlay(SFXState::ScrambleAppear);
}

// One box size serves the whole board, so that rows of different lengths match. For the rows only
// the height is set here.
void AnswerViewController::SetAnswersSize(float maxperRow) {
  boxSize_ = static_cast<float>(quiz::BoxSize(static_cast<int>(rows.size()), maxperRow));
  const float letter = quiz::LetterSize(static_cast<int>(boxSize_), ScreenAspect());
  for (Node* row : rows) row->rect.sizeDelta.y = boxSize_;
  for (AnswerViewItem* item : answerItems) item->SetSize(boxSize_, letter);
}

FrameTask AnswerViewController::IdleBounces() {
  // Now and then an empty slot hops, to draw the eye to what is left to fill.
  for (;;) {
    std::uniform_real_distribution<float> pause(2.5f, 4.0f);
    co_await Wait(pause(random_));
    // A skipped turn goes back to a new wait. The loop has no end of its own; it stops when the
    // screen is disabled, and OnEnable starts it again.
    if (finishing_ || isWrongCondition) continue;
    std::vector<AnswerViewItem*> empty;
    for (AnswerViewItem* item : answerItems)
      if (!item->isSpecial && !item->isAnswered && item->AnimationState() == "Empty") empty.push_back(item);
    if (empty.empty()) continue;
    // The upper bound is inclusive, hence size minus one. On an empty list that would wrap round
    // to a huge index, which is why the check above must come first.
    std::uniform_int_distribution<size_t> pick(0, empty.size() - 1);
    empty[pick(random_)]->Bounce();
  }
}

// Puts the key's letter in the first free slot and judges the board in the same pass. If the board
// is already full, nothing is placed, but it is judged again, so a press on a wrong answer sets
// off the shake once more.
void AnswerViewController::OnKeyPressed(KeyboardViewItem& keyItem) {
  // Once the answer is right its sequence owns the board.
  if (finishing_) return;
  GameEvents::OnAudioPlay(SFXState::TileAnswer);
  bool filled = false;
  bool allAnswered = true;
  bool allCorrect = true;
  for (AnswerViewItem* item : answerItems) {
    if (!filled && !item->isSpecial && !item->isAnswered) {
      keyController->pressedKeys.push_back(&keyItem);
      keyItem.RenderPressed(true);
      item->ShowLetter(keyItem.keySet);
      // Ties the key to its slot. When the letter is taken back, the keyboard is given this id and
      // so knows which key to return.
      keyItem.answeredId = item->answerId;
      uiView->ShowRemove(true);
      filled = true;
    }
    // Comes after ShowLetter within the loop, so the letter just placed counts. The pass runs on
    // after filling a slot, because an empty or wrong slot further along decides the result too.
    if (!item->isLocked && !item->isSpecial) {
      allAnswered = allAnswered && item->isAnswered;
      allCorrect = allCorrect && item->isCorrect;
    }
  }
  if (!allAnswered) return;
  if (allCorrect) {
    // Recorded before the sequence starts, because FinishQuestion moves the pack on and the
    // current question would then be another one.
    TrackQuizData();
    StartTask(FinishQuestion(false));
  } else {
    WrongAnswer();
  }
}

void AnswerViewController::WrongAnswer() {
  LockInput();
  isWrongCondition = true;
  // Input comes back when the last slot that plays the shake has played it (a locked slot
  // does not play it, so the last one may sit before it).
  AnswerViewItem* last = nullptr;
  for (AnswerViewItem* item : answerItems)
    if (!item->isLocked) last = item;
  // With no unlocked slot there is no shake to wait for, and the timed task below is what gives
  // input back.
  if (last) last->OnWrongFinish = [this] { UnlockInput(); };
  GameEvents::OnWrongAnswer();
  GameEvents::OnAudioPlay(SFXState::WrongAnswer);
  uiView->SetPictureTrigger("Wobble");
  // Should the shake be cut short, input still comes back.
  const float shake = last ? last->ClipLength("AnswerBoxWrong") : 0;
  // The lambda captures nothing and takes its values as parameters. Parameters are copied into the
  // coroutine and survive the wait, while captures would die with the temporary lambda. For a
  // shake of 0.5 seconds the task wakes after 0.75.
  StartTask([](AnswerViewController* self, float wait) -> FrameTask {
    co_await Wait(wait);
    // A right answer's sequence holds the lock for itself and must not lose it to this late timer.
    if (!self->finishing_) self->UnlockInput();
  }(this, shake + 0.25f));
}

void AnswerViewController::LockInput() {
  inputLocked_ = true;
  GameEvents::OnEventSystemChanged(false);
}

// The lock is a flag and not a count: one call here undoes any number of LockInput calls, and a
// further call sends no event. That lets the shake's callback and its timer both call it.
void AnswerViewController::UnlockInput() {
  if (!inputLocked_) return;
  inputLocked_ = false;
  GameEvents::OnEventSystemChanged(true);
}

// Takes a letter back when its slot is tapped. A tap on an empty, locked or special slot removes
// nothing but still ends the wrong-answer state for the whole board.
void AnswerViewController::OnPressedAnswerItem(AnswerViewItem& item) {
  if (finishing_) return;
  if (!item.isLocked && !item.isSpecial && item.isAnswered) {
    item.RemoveLetter();
    keyController->OnRemoveKey(item.answerId);
  }
  if (isWrongCondition) {
    for (AnswerViewItem* slot : answerItems) slot->ReturnToIdle();
    isWrongCondition = false;
  }
  if (keyController->pressedKeys.empty()) uiView->ShowRemove(false);
}

// Takes back the last letter placed, looking from the end of the board.
void AnswerViewController::OnRemoveKey() {
  if (finishing_) return;
  for (auto it = answerItems.rbegin(); it != answerItems.rend(); ++it) {
    AnswerViewItem* item = *it;
    // Letters are revealed from the first one on, so the locked slots come before all the others
    // that can be filled. Once the walk meets one, there is nothing further left to take back.
    if (item->isLocked) break;
    if (!item->isAnswered || item->isSpecial) continue;
    item->RemoveLetter();
    // The key that filled this slot comes back (the most recently pressed one may sit
    // elsewhere once letters were taken back and placed again).
    keyController->OnRemoveKey(item->answerId);
    break;
  }
  // With a letter gone the board no longer shows a wrong answer.
  if (isWrongCondition) {
    for (AnswerViewItem* slot : answerItems) slot->ReturnToIdle();
    isWrongCondition = false;
  }
  if (keyController->pressedKeys.empty()) uiView->ShowRemove(false);
}

void AnswerViewController::RemoveAllKeys() {
  if (finishing_) return;
  uiView->ShowRemove(false);
  for (AnswerViewItem* item : answerItems) {
    if (!item->isAnswered || item->isSpecial || item->isLocked) continue;
    item->RemoveLetter();
    // Raised once for each letter cleared, without saying which slot it came from.
    GameEvents::OnRemoveKey();
  }
  if (isWrongCondition) {
    for (AnswerViewItem* slot : answerItems) slot->ReturnToIdle();
    isWrongCondition = false;
  }
  GameEvents::OnAudioPlay(SFXState::RemoveAnswer);
}

// The argument counts from 0 over the slots that take a letter. For two letters, a special slot
// and a third letter, the value 2 picks the fourth slot. If there are not that many letters, it
// returns without touching the letters.
void AnswerViewController::RenderLocked(int revealedLetter) {
  isWrongCondition = false;
  AnswerViewItem* target = nullptr;
  int fillable = 0;
  for (AnswerViewItem* item : answerItems) {
    if (item->isSpecial) continue;
    if (fillable == revealedLetter) {
      target = item;
      break;
    }
    ++fillable;
  }
  if (!target) return;
  keyController->OnRevealLetter(target->letter);
  // Goes over a copy, so that a change to pressedKeys during the loop cannot upset it.
  for (KeyboardViewItem* key : std::vector<KeyboardViewItem*>(keyController->pressedKeys))
    if (!key->isGarbage) key->RenderPressed(false);
  // Each letter the player placed is taken back as if its slot had been tapped; the ones revealed
  // earlier are locked and stay.
  for (AnswerViewItem* item : answerItems) OnPressedAnswerItem(*item);
  keyController->pressedKeys.clear();
  // Filled last, because the sweep above takes out any letter whose slot is not locked, this one's
  // included.
  target->OnCorrectAnswerFlag(true, 0);
  uiView->ShowRemove(false);
}

// Plays out a right answer: saves the progress, shows the animations, queues the prompts and
// brings in the next question. The part up to the first wait runs inside the caller's StartTask,
// so the flags and the saved level are in place when that call returns.
FrameTask AnswerViewController::FinishQuestion(bool isResolved) {
  finishing_ = true;
  isProcessing = true;
  LockInput();
  Pack* pack = CurrentPack();
  if (!pack) {
    UnlockInput();
    finishing_ = isProcessing = false;
    co_return;
  }
  // The id is kept for use after the waits, when the pack pointer may no longer be good and is
  // fetched again.
  const int64_t packId = pack->packId;
  std::optional<Sticker> sticker;
  {
    // The level, its pay and the sticker it unlocks are one transaction: a kill leaves all or none.
    SaveTransaction together(ADV::Save());
    const bool stickerDue = pack->FinishQuestion(*main_, rowParent);
    if (stickerDue) sticker = main_->packSystem.UnlockSticker();
  }
  // The point of the question just solved (on the last question the level stays where it was).
  uiView->ChangeCurrentPointCond(pack->isFinished ? pack->currentLevel : pack->currentLevel - 1);
  // The player's first sticker starts the sticker book's tutorial on the home screen.
  UserData& user = main_->userData;
  if (sticker && !user.IsInTutorialState(TutorialState::BouncingSticker) &&
      !user.IsInTutorialState(TutorialState::UnlockedOneSticker))
    user.SetTutorialState(TutorialState::BouncingSticker);
  GameEvents::OnAudioPlay(SFXState::CorrectAnswer);
  uiView->PlaySparkles();

  if (isResolved) {
    float length = 0;
    // Each call returns the length of its clip, and the last slot's is the one waited for.
    for (AnswerViewItem* item : answerItems) length = item->PlayResolve();
    co_await Wait(length);
  }
  const size_t count = answerItems.size();
  // The wave takes half a second whatever the length of the answer. With 5 slots the delays are
  // 0.1, 0.2, 0.3, 0.4 and 0.5 seconds.
  for (size_t i = 0; i < count; ++i)
    answerItems[i]->OnCorrectAnswerFlag(false, static_cast<float>(i + 1) * 0.5f / static_cast<float>(count));
  const float right = count ? answerItems.back()->ClipLength("AnswerBoxAnsweredRight") : 0;
  // The half second is the last slot's delay, so the wait ends when its clip does.
  co_await Wait(right + 0.5f);

  pack = main_->packSystem.GetPack(packId);
  if (!pack) {
    UnlockInput();
    finishing_ = isProcessing = false;
    co_return;
  }
  bool showNextLevel = true;
  if (pack->isFinished) {
    showNextLevel = false;
    if (const PackHeaderData* header = main_->packSystem.GetPackHeader(packId))
      main_->Tracking().TrackFinishPack(packId, header->packName, pack->GetQuestionLength(), *header);
  }
  // The prompts of this answer come one after another, each once the one before has closed.
  Main* game = main_;
  // The queued functions hold the game and not this view, since they run later. They look the
  // board up at that moment and do nothing if it is not there.
  PopUpQueue& prompts = main_->popUpQueue;
  if (sticker) {
    const int stickerId = sticker->stickerId;
    // Collecting it brings the next question in, when the question screen is still up.
    auto next = [game] {
      if (game->gameStateManager.currentState != GameState::Gameplay) return;
      if (auto* board = game->uiManager ? game->uiManager->Get<AnswerViewController>() : nullptr)
        board->ShowNextLevel(true);
    };
    prompts.Enqueue({GameState::PopUpStickerReward,
                     [game, stickerId, next] {
                       if (auto* reward = game->uiManager ? game->uiManager->Get<PopUpStickerRewardView>() : nullptr)
                         reward->SetSticker(stickerId, next);
                     },
                     {}});
    // Asked from the pack's second sticker on. The condition goes along as a function, so the
    // answer can still change while the prompt waits.
    if (pack->unlockedStickerCount > 1 && !user.hasAllowNotif)
      prompts.Enqueue({GameState::PopUpAllowNotif, {}, [game] { return !game->userData.hasAllowNotif; }});
    // The sticker popup's callback brings the next question in, so this sequence must not do it as
    // well.
    showNextLevel = false;
  }
  uiView->RenderJourney(pack->currentLevel);
  uiView->SetPictureTrigger("NextOut");
  for (AnswerViewItem* item : answerItems) item->PlayOut();
  keyController->RemoveAllKeys();  // the decoys left go with the answer
  if (pack->isFinished) {
    const float out = uiView->PictureClipLength("IconGameNextOut");
    // A task of its own, so that the counters and the save below do not wait for the picture to
    // leave.
    StartTask([](AnswerViewController* self, float wait) -> FrameTask {
      co_await Wait(wait);
      // Looked up again after the wait, as the screen may have moved to another pack.
      if (Pack* done = self->CurrentPack(); done && done->isFinished) self->uiView->ShowPackComplete(*done);
    }(this, out));
  }
  if (showNextLevel) {
    co_await Wait(uiView->PictureClipLength("IconGameNextOut"));
    uiView->SetPictureTrigger("NextIn");
    // Passes false because the line above has already set the picture's trigger.
    ShowNextLevel(false);
  }

  // The rating prompt, or else the interstitial's count; then the life count.
  const AdsConfig& ads = main_->gameConfig->adsConfig;
  bool ratePushed = false;
  if (!user.hasRate) {
    ++user.rateCounter;
    // Its turn has come: it shows once nothing else is up (after this answer's sticker, say).
    if (user.rateCounter >= user.currentCounterParameter) {
      if (!prompts.IsWaiting(GameState::PopUpRate))
        prompts.Enqueue({GameState::PopUpRate, {}, [game] { return !game->userData.hasRate; }});
      // Starts from 0 again even if a prompt was already waiting. An answer whose rating turn has
      // come does not count towards the interstitial.
      user.rateCounter = 0;
      ratePushed = true;
    }
  }
  if (!ratePushed && !uiView->AdsRemoved()) {
    ++user.currentCounterInterstitialAds;
    // Tried again on every right answer until one is shown.
    if (user.currentCounterInterstitialAds >= ads.interstitialAdsCorrectAnswer && ads.interstitialAdsEnabled &&
        main_->gameSupport->adsHandler->ShowInterstitial([] {}))
      user.currentCounterInterstitialAds = 0;
  }
  ++user.answeredQuestion;
  if (user.answeredQuestion >= ads.questionLimitForVideoReward) user.isQuestionForVideoAchieved = true;

  // The counters above were changed after the first transaction had closed, so they need this
  // save.
  main_->Save();
  UnlockInput();
  finishing_ = false;
  isProcessing = false;
}

// Keeps isProcessing set for a moment after a reveal, so that a quick second press does not buy
// another.
FrameTask AnswerViewController::DelayProcess(float delay) {
  co_await Wait(delay);
  if (!finishing_) isProcessing = false;  // a sequence that started meanwhile ends it itself
}

void AnswerViewController::ShowNextLevel(bool fromReward) {
  Pack* pack = CurrentPack();
  // The sticker popup can call this after the player has left the screen or finished the pack;
  // nothing is loaded then.
  if (!pack || pack->isFinished || !IsShown()) return;
  uiView->SetNextLevel(*pack, main_->assetManager);
  InitQuestion();
  // Only the sticker popup's path needs the trigger from here; the other callers set their own,
  // NextIn or SkipIn.
  if (fromReward) uiView->SetPictureTrigger("NextIn");
}

void AnswerViewController::TrackQuizData() {
  Pack* pack = CurrentPack();
  const Question* q = pack ? pack->GetCurrentQuestion() : nullptr;
  if (q) main_->Tracking().TrackQuizData(pack->packId, q->answer, pack->currentLevel);
}

void AnswerViewController::OnBackPressed() {
  if (isProcessing) return;
  if (Pack* pack = CurrentPack()) main_->Tracking().trackingData.lastQuizOrder = pack->currentLevel;
  main_->gameStateManager.ChangeState(GameState::Home);
  GameEvents::OnAudioPlay(SFXState::CloseButton);
}

void AnswerViewController::OnNextPackPressed(int64_t packId) {
  if (isProcessing || !main_->packSystem.GetPack(packId)) return;
  if (Pack* pack = CurrentPack()) main_->Tracking().trackingData.lastQuizOrder = pack->currentLevel;
  GameEvents::OnAudioPlay(SFXState::OK);
  // Leaves for Home first and opens the pack from there. SetPack has to come before OpenPack,
  // which takes no id.
  main_->gameStateManager.ChangeState(GameState::Home);
  main_->packSystem.SetPack(packId);
  main_->packSystem.OpenPack();
}

// --- typing ---

void AnswerViewController::OnTyped(int key) {
  // Asked again for each key, because an earlier key of the same batch may have completed the
  // answer.
  if (finishing_ || !GameParameter::isInteractable) return;
  if (key == platform::InputEvent::kBackspace) {
    OnRemoveKey();
    return;
  }
  if (KeyboardViewItem* item = keyController->VisibleKey(static_cast<char16_t>(key))) item->OnPressed();
}

// Fills in the right answer by pressing the keys a player would. Returns false if a letter it
// needs has no visible key, and true once the slots are filled or the answer is already playing
// out.
bool AnswerViewController::TypeAnswer() {
  if (finishing_) return true;
  bool anyWrong = false;
  for (AnswerViewItem* item : answerItems) anyWrong = anyWrong || (item->isAnswered && !item->isCorrect);
  // One wrong letter clears the whole board, which also frees any key the right answer needs.
  if (anyWrong) RemoveAllKeys();
  for (AnswerViewItem* item : answerItems) {
    // The press that fills the last slot starts FinishQuestion within the same call, so the loop
    // must look at the flag before going on.
    if (finishing_) return true;
    if (item->isSpecial || item->isLocked || item->isAnswered) continue;
    KeyboardViewItem* key = keyController->VisibleKey(item->letter);
    if (!key) return false;
    key->OnPressed();
  }
  return true;
}

// --- boosters ---

std::span<const Booster> AnswerViewController::Boosters() {
  // In the order open panels close. Inside the class, so that a row's check and use may reach
  // the board's private parts.
  static const Booster rows[] = {
      {.type = BoosterType::InstantResolve,
       .name = "InstantResolve",
       .price = &BoosterConfig::instantResolveCoinValue,
       .tracked = TrackingType::VirtualInstantResolve,
       .byVideo = false,
       .check = nullptr,
       .use = [](AnswerViewController& board, bool video) { return board.UseInstantResolve(video); },
       .panel = "RightPanel",
       .toggle = "Resolve",
       .flyout = "ResolveFlyout",
       .showTrigger = "ResolveIn",
       .hideTrigger = "ResolveOut",
       .nudgeTrigger = "NudgeResolve"},
      {.type = BoosterType::Skip,
       .name = "Skip",
       .price = &BoosterConfig::skipCoinValue,
       .tracked = TrackingType::VirtualSkip,
       .byVideo = true,
       // A skip needs a question after this one.
       .check =
           [](const AnswerViewController&, const Pack& pack, const Question&) {
             return pack.OnLastQuestion() ? BoosterRefusal::LastQuestion : BoosterRefusal::None;
           },
       .use = [](AnswerViewController& board, bool video) { return board.UseSkipQuestion(video); },
       .panel = "RightPanel",
       .toggle = "Skip",
       .flyout = "SkipFlyout",
       .showTrigger = "SkipIn",
       .hideTrigger = "SkipOut",
       .nudgeTrigger = "NudgeSkip"},
      {.type = BoosterType::RevealLetter,
       .name = "RevealLetter",
       .price = &BoosterConfig::revealLetterCoinValue,
       .tracked = TrackingType::VirtualRevealLetter,
       .byVideo = true,
       // A reveal needs a letter left to reveal.
       .check =
           [](const AnswerViewController&, const Pack&, const Question& question) {
             // Counts only characters that take a letter. An answer with 5 of them allows reveals
             // while the used count is 0 to 4 and refuses at 5.
             int letters = 0;
             for (char16_t c : quiz::ToUtf16(question.answer)) letters += quiz::IsFillable(c) ? 1 : 0;
             return question.revealedLetterUsed >= letters ? BoosterRefusal::NothingToReveal : BoosterRefusal::None;
           },
       .use = [](AnswerViewController& board, bool video) { return board.UseRevealLetter(video); },
       .panel = "LeftPanel",
       .toggle = "Reveal",
       .flyout = "RevealFlyout",
       .showTrigger = "RevealIn",
       .hideTrigger = "RevealOut",
       .nudgeTrigger = "NudgeReveal"},
  };
  // The table is static, so the span and the pointers BoosterOf returns stay valid for as long as
  // the program runs.
  return rows;
}

const Booster* AnswerViewController::BoosterOf(BoosterType type) {
  for (const Booster& b : Boosters())
    if (b.type == type) return &b;
  // BoosterType::None has no row and ends here, so callers that may hold it must check for null.
  return nullptr;
}

int AnswerViewController::PriceOf(const Booster& booster) const {
  // The table stores which config field holds the price and not its value, so the config's present
  // price is read on every call.
  return main_->gameConfig->boosterConfig.*booster.price;
}

// Null for a booster that has no video button, and also before Initialize has filled payButtons_,
// which is why the loop checks both sizes.
Button* AnswerViewController::PayButton(BoosterType type, bool isWatchVideo) const {
  const std::span<const Booster> boosters = Boosters();
  for (size_t i = 0; i < boosters.size() && i < payButtons_.size(); ++i)
    if (boosters[i].type == type) return isWatchVideo ? payButtons_[i].video : payButtons_[i].coins;
  return nullptr;
}

void AnswerViewController::TrackBooster(BoosterType type, int coinSpend, const std::string& media, int watchVideo) {
  Pack* pack = CurrentPack();
  const Question* q = pack ? pack->GetCurrentQuestion() : nullptr;
  main_->Tracking().TrackUseBooster(static_cast<int>(type), pack ? pack->packId : 0, q ? q->answer : "", coinSpend,
                                    media, watchVideo);
}

void AnswerViewController::ShowGeneric(const std::string& message) {
  if (auto* generic = main_->uiManager ? main_->uiManager->Get<PopUpGenericView>() : nullptr)
    generic->SetText(message, ADV::Copy().GetCopy("STR_BTN_OK"));
  main_->gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
}

void AnswerViewController::PushNotEnoughCoins(int price) {
  if (auto* popup = main_->uiManager ? main_->uiManager->Get<PopUpNotEnoughCoinView>() : nullptr)
    popup->SetNeeded(price, main_->userData.coin);
  main_->gameStateManager.PushStatePopUp(GameState::PopUpNotEnoughCoin);
}

// Only asks and changes nothing. The first refusal found wins: busy, then no question, then what
// the booster itself needs, and payment last. So a skip on the last question is refused for that
// reason, even if the coins are short too.
BoosterOffer AnswerViewController::CanUseBooster(BoosterType type, bool isWatchVideo) const {
  BoosterOffer offer;
  const Booster* booster = BoosterOf(type);
  const Pack* pack = CurrentPack();
  const Question* question = pack ? pack->GetQuestion(pack->currentLevel) : nullptr;
  if (isProcessing || finishing_) offer.refusal = BoosterRefusal::Busy;
  else if (!booster || !question) offer.refusal = BoosterRefusal::NoQuestion;
  else if (booster->check && (offer.refusal = booster->check(*this, *pack, *question)) != BoosterRefusal::None) {
    // what the booster itself needs of the question is missing
  } else if (isWatchVideo) {
    if (!booster->byVideo) offer.refusal = BoosterRefusal::NotForVideo;
    else if (!main_->internetAvailable) offer.refusal = BoosterRefusal::NoInternet;
    else if (!main_->gameSupport->adsHandler->IsAdsAvailable(AdsType::RewardedVideo))
      offer.refusal = BoosterRefusal::NoVideo;
  } else {
    offer.price = PriceOf(*booster);
    if (main_->userData.coin < offer.price) {
      offer.refusal = BoosterRefusal::NotEnoughCoins;
      // With a price of 60 and 45 coins, missing is 15.
      offer.missing = offer.price - main_->userData.coin;
    }
  }
  return offer;
}

// Returns true if the player was told something. On false the caller leaves the screen as it is,
// with the booster's flyout still open.
bool AnswerViewController::ShowRefusal(BoosterType type, const BoosterOffer& offer) {
  switch (offer.refusal) {
    case BoosterRefusal::None:
    case BoosterRefusal::Busy:
    case BoosterRefusal::NoQuestion:
    case BoosterRefusal::NothingToReveal:
    case BoosterRefusal::NotForVideo:
      return false;
    case BoosterRefusal::LastQuestion:
      ShowGeneric(ADV::Copy().GetCopy("STR_PU_NOSKIP"));
      return true;
    case BoosterRefusal::NotEnoughCoins:
      PushNotEnoughCoins(offer.price);
      return true;
    case BoosterRefusal::NoInternet:
      currentBoosterVideo = type;
      main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
      return true;
    case BoosterRefusal::NoVideo:
      currentBoosterVideo = type;
      OnRewardVideoFailed();
      return true;
  }
  return false;
}

void AnswerViewController::OnBoosterPressed(BoosterType type, bool isWatchVideo) {
  // First whether it can be used, and if not why: the player is told and nothing is paid. A
  // press while busy, or with nothing to use it on, is not answered at all.
  const BoosterOffer offer = CanUseBooster(type, isWatchVideo);
  if (!offer.Allowed()) {
    if (!ShowRefusal(type, offer)) return;
    isProcessing = false;
    uiView->HideAnyShownBooster();
    return;
  }
  // Stays set until the work is done, and who clears it depends on the booster: DelayProcess after
  // a reveal, DelaySkip after a skip, FinishQuestion after a right answer, and the ad callbacks
  // after a video.
  isProcessing = true;
  currentBoosterVideo = BoosterType::None;
  if (isWatchVideo) {
    isProcessing = WatchVideoBooster(type);
    if (isProcessing) GameEvents::OnAudioPlay(SFXState::SpendCoins);
    uiView->HideAnyShownBooster();
    return;
  }
  if (!ApplyBooster(*BoosterOf(type), false)) {  // the answer above says it can be: only a fault gets here
    isProcessing = false;
    uiView->HideAnyShownBooster();
    return;
  }
  GameEvents::OnAudioPlay(SFXState::SpendCoins);
  uiView->HideAnyShownBooster();
}

bool AnswerViewController::Affordable(const Booster& booster, bool isWatchVideo) const {
  return isWatchVideo ? booster.byVideo : main_->userData.coin >= PriceOf(booster);
}

void AnswerViewController::PayBooster(const Booster& booster, bool isWatchVideo) {
  if (isWatchVideo) return;
  const int price = PriceOf(booster);
  Button* from = PayButton(booster.type, false);
  main_->AddCoin(-price, from ? &from->GetNode() : nullptr);
  main_->Tracking().TrackVirtualItem(booster.tracked, price, 1);
}

bool AnswerViewController::ApplyBooster(const Booster& booster, bool isWatchVideo) {
  // Checked again here, because a video's reward arrives long after the press was judged and does
  // not pass through CanUseBooster.
  if (!Affordable(booster, isWatchVideo)) return false;
  // The record, the price and what it buys (for a resolve, or a reveal that completes the
  // answer, a right answer's first steps) land in one save.
  SaveTransaction together(ADV::Save());
  // Recorded before the booster is used, since a resolve moves the pack on and the record would
  // then name the wrong question.
  TrackBooster(booster.type, isWatchVideo ? 0 : PriceOf(booster), "null", isWatchVideo ? 1 : 0);
  return booster.use(*this, isWatchVideo);
}

bool AnswerViewController::UseRevealLetter(bool isWatchVideo) {
  const Booster& booster = *BoosterOf(BoosterType::RevealLetter);
  Pack* pack = CurrentPack();
  Question* question = pack ? pack->GetCurrentQuestion() : nullptr;
  if (!question || !Affordable(booster, isWatchVideo)) return false;
  ++question->revealedLetterUsed;
  PayBooster(booster, isWatchVideo);
  // The count has already gone up, so the new letter's index is one less: the first reveal makes
  // it 1 and shows letter 0.
  RenderLocked(question->revealedLetterUsed - 1);
  main_->Save();  // the revealed count lives in the pack record
  const bool allCorrect =
      std::all_of(answerItems.begin(), answerItems.end(), [](const AnswerViewItem* i) { return i->isCorrect; });
  // Sets finishing_ at once, so the DelayProcess started below leaves isProcessing to the
  // sequence.
  if (allCorrect) StartTask(FinishQuestion(false));
  GameEvents::OnAudioPlay(SFXState::RevealBooster);
  StartTask(DelayProcess(0.5f));
  return true;
}

bool AnswerViewController::UseSkipQuestion(bool isWatchVideo) {
  const Booster& booster = *BoosterOf(BoosterType::Skip);
  Pack* pack = CurrentPack();
  if (!pack || !Affordable(booster, isWatchVideo)) return false;
  // Changes the order of the questions now, while the old one is still on screen; DelaySkip loads
  // the new one when the picture has gone.
  pack->RearrangeAfterSkip();
  PayBooster(booster, isWatchVideo);
  main_->Save();  // the new order lives in the pack record
  uiView->SetPictureTrigger("SkipOut");
  keyController->RemoveAllKeys();
  StartTask(DelaySkip(uiView->PictureClipLength("IconGameSkipOut")));
  LockInput();
  GameEvents::OnAudioPlay(SFXState::SkipBooster);
  return true;
}

bool AnswerViewController::UseInstantResolve(bool isWatchVideo) {
  const Booster& booster = *BoosterOf(BoosterType::InstantResolve);
  Pack* pack = CurrentPack();
  if (!pack || !pack->GetCurrentQuestion() || !Affordable(booster, isWatchVideo)) return false;
  // The price and the answer it buys (whose first steps run now) are one transaction.
  SaveTransaction together(ADV::Save());
  PayBooster(booster, isWatchVideo);
  // Must come before FinishQuestion, for the same reason as in OnKeyPressed.
  TrackQuizData();
  StartTask(FinishQuestion(true));
  keyController->RemoveAllKeys();
  return true;
}

// Lets the old question leave, then brings in the one the new order puts at the current level. It
// gives back both isProcessing and the input lock that UseSkipQuestion took.
FrameTask AnswerViewController::DelaySkip(float delay) {
  for (AnswerViewItem* item : answerItems) item->PlayOut();
  co_await Wait(delay);
  isProcessing = false;
  uiView->SetPictureTrigger("SkipIn");
  ShowNextLevel(false);
  UnlockInput();
}

bool AnswerViewController::WatchVideoBooster(BoosterType type) {
  // The ad callbacks carry no booster, so the reward finds it here.
  currentBoosterVideo = type;
  if (!main_->internetAvailable) {
    main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
    return false;
  }
  AdsHandler& ads = *main_->gameSupport->adsHandler;
  if (!ads.IsAdsAvailable(AdsType::RewardedVideo)) {
    OnRewardVideoFailed();
    return false;
  }
  // Held until one of the three callbacks below gives input back.
  LockInput();
  // The handler outlives a rebuilt screen: a callback for a view that is gone does nothing.
  std::weak_ptr<bool> alive = alive_;
  ads.ShowRewardedVideo(
      [this, alive] {
        if (!alive.expired()) OnFinishWatchingVideo();
      },
      [this, alive] {
        if (!alive.expired()) OnRewardVideoClosed();
      },
      [this, alive] {
        if (!alive.expired()) OnRewardVideoFailed();
      });
  return true;
}

void AnswerViewController::OnFinishWatchingVideo() {
  // Unlocks before applying the reward, because a skip or a completed answer takes the lock again
  // and must keep it.
  if (!finishing_) UnlockInput();
  if (const Booster* booster = BoosterOf(currentBoosterVideo)) ApplyBooster(*booster, true);
  OnBoosterVideoHandler();
  // A reveal that completed the answer started its sequence, which keeps the board until done.
  if (!finishing_) isProcessing = false;
}

// Gives back the input and the busy state without applying the booster.
void AnswerViewController::OnRewardVideoClosed() {
  if (!finishing_) UnlockInput();
  OnBoosterVideoHandler();
  if (!finishing_) isProcessing = false;
}

// Also called directly when no video is available. No lock was taken for that press, and
// UnlockInput then does nothing.
void AnswerViewController::OnRewardVideoFailed() {
  if (!finishing_) UnlockInput();
  ShowGeneric(ADV::Copy().GetCopy("STR_PU_VIDEOFAILED"));
  OnBoosterVideoHandler();
  if (!finishing_) isProcessing = false;
}

void AnswerViewController::OnBoosterVideoHandler() {
  if (!main_ || !main_->gameSupport || !main_->gameSupport->adsHandler) return;
  uiView->SetVideoButtons(main_->gameSupport->adsHandler->IsAdsAvailable(AdsType::RewardedVideo));
}

// --- ask friends ---

void AnswerViewController::OnAskFriendsPressed() {
  GameEvents::OnAudioPlay(SFXState::OK);
  if (isProcessing || finishing_) return;
  if (!main_->internetAvailable) {
    main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
    return;
  }
  StartTask(CaptureAndAsk());
}

FrameTask AnswerViewController::CaptureAndAsk() {
  co_await EndOfFrame();  // the frame is drawn: the capture shows it
  platform::IScreen* screen = AppManager::Platform().screen;
  Pack* pack = CurrentPack();
  const Question* question = pack ? pack->GetCurrentQuestion() : nullptr;
  if (!screen || !question) co_return;
  const platform::ScreenSize size = screen->Size();
  // Pixels a canvas unit: the canvas is 1334 units high but on a phone taller than 9:16.
  const float canvasHeight = GetNode().CanvasSize().y;
  const float scale = static_cast<float>(size.height) / (canvasHeight > 0 ? canvasHeight : GameParameter::CANVASHEIGHT);
  const Rect from = uiView->CheckPoint()->WorldRect();
  // A strip of full width that starts at the check point's height. On a screen 1920 pixels high
  // with a canvas of 1334 units, the scale is about 1.44 and the strip about 1575 pixels high.
  const platform::PixelRect area{0, static_cast<int>(std::lround(from.y * scale)), size.width,
                                 static_cast<int>(std::lround(scale * kCaptureHeight))};
  const std::string path = AppManager::Platform().folders->PersistentDataPath() + "/screenshot.png";
  std::string error;
  if (!screen->CaptureAreaToPng(area, path, &error)) {
    Logger::Error(platform::ErrorCategory::Device, "ask friends: the question could not be captured: " + error);
    uiView->ShowNotice(ADV::Copy().GetCopy("STR_SHARE_FAILED"));
    co_return;
  }
  auto* generic = main_->uiManager ? main_->uiManager->Get<PopUpGenericView>() : nullptr;
  if (!generic) co_return;
  generic->SetText(ADV::Copy().GetCopy("STR_PU_ASKFRIENDS"), ADV::Copy().GetCopy("STR_BTN_ASKAWAY"));
  // Copied, as the button may be pressed long after this task and its question pointer are gone.
  const std::string shareId = question->shareId;
  std::weak_ptr<bool> alive = alive_;
  generic->onButton = [this, alive, path, shareId] {
    if (alive.expired()) return;
    main_->gameSupport->shareHandler->ShareAskFriend(
        path, shareId, [this, alive](bool shared, const std::string& result) {
          // A share that a newer one replaced says nothing: the newer one will.
          if (alive.expired() || (!shared && result == "replaced")) return;
          // A share is recorded as a booster of type None at no cost, with the share's result in
          // place of the media name.
          if (shared) TrackBooster(BoosterType::None, 0, result, 0);
          // The player comes back from the share sheet to a word of what happened.
          if (IsShown()) uiView->ShowNotice(ADV::Copy().GetCopy(shared ? "STR_SHARE_DONE" : "STR_SHARE_FAILED"));
        });
  };
  main_->gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
}
