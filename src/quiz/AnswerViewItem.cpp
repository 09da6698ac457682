/*
 * Keeps one slot's letter state and turns each change into an animator trigger. Bind must succeed
 * first, since the other methods use the child pointers it finds, mostly unchecked; SetString then
 * sets the slot's character and flags, which sizing, filling and judging read. Flags change at
 * once even when the animation is delayed, so the board can read them without waiting. While
 * enabled, the slot also listens for the wrong-answer event and shakes unless locked.
 */
#include "quiz/AnswerViewItem.h"

#include "core/GameEvents.h"
#include "framework/anim/Animator.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "quiz/QuizLayout.h"

using namespace ADVFramework;

namespace {
// Every trigger the slot's animator knows.
constexpr const char* kTriggers[] = {"Appear", "In",   "Out",     "Right", "Wrong",
                                     "Idle",   "Lock", "Resolve", "Hide",  "Bounce"};
}  // namespace

bool AnswerViewItem::Bind() {
  Node& n = GetNode();
  anim_ = n.GetBehaviour<Animator>();
  box_ = n.Find("Box");
  shadow_ = n.Find("Shadow");
  label_ = box_ ? box_->Find("Label") ? box_->Find("Label")->GetBehaviour<Text>() : nullptr : nullptr;
  Node* glyph = n.Find("Glyph");
  glyph_ = glyph ? glyph->GetBehaviour<Text>() : nullptr;
  auto* button = n.GetBehaviour<Button>();
  if (!anim_ || !box_ || !shadow_ || !label_ || !glyph_ || !button) return false;
  button->onClick.AddListener([this] {
    if (OnPressed) OnPressed(*this);
  });
  // The callback is taken out before it runs, so it fires once per shake and may set a new
  // OnWrongFinish itself.
  anim_->OnStateEnd("AnswerBoxWrong", [this] {
    if (auto done = std::exchange(OnWrongFinish, nullptr)) done();
  });
  return true;
}

void AnswerViewItem::OnEnable() {
  if (listening_) return;
  GameEvents::add_onWrongAnswerEvent(GameEvents::onWrongAnswerEventHandler::Bind<&AnswerViewItem::OnWrongAnswer>(this));
  listening_ = true;
}

void AnswerViewItem::OnDisable() {
  if (!listening_) return;
  GameEvents::remove_onWrongAnswerEvent(
      GameEvents::onWrongAnswerEventHandler::Bind<&AnswerViewItem::OnWrongAnswer>(this));
  listening_ = false;
}

void AnswerViewItem::OnWrongAnswer() {
  if (!isLocked) PlayWrong();
}

// The letter and isSpecial are set before ShowLetter, which compares against the one and returns
// early on the other. A space gets an empty glyph, so it only takes up room.
void AnswerViewItem::SetString(char16_t character, bool answered, int id) {
  letter = character;
  answerId = id;
  shownLetter = 0;
  isAnswered = isCorrect = isSpecial = isLocked = false;
  OnWrongFinish = nullptr;
  if (!quiz::IsFillable(character)) {
    isSpecial = true;
    isCorrect = true;
  }
  box_->SetActive(!isSpecial);
  shadow_->SetActive(!isSpecial);
  glyph_->GetNode().SetActive(isSpecial);
  glyph_->text = isSpecial && character != u' ' ? quiz::ToUtf8(character) : "";
  label_->text.clear();
  if (answered && !isSpecial) ShowLetter(character);
}

// Call after SetString, whose results decide the width: with box 80, a space is 40 by 80.
void AnswerViewItem::SetSize(float box, float letterSize) {
  GetNode().rect.sizeDelta = {isSpecial && letter == u' ' ? box / 2 : box, box};
  label_->fontSize = letterSize;
  glyph_->fontSize = letterSize;
}

void AnswerViewItem::ShowText(char16_t c) { label_->text = c ? quiz::ToUtf8(c) : ""; }

void AnswerViewItem::ShowLetter(char16_t key) {
  if (isSpecial) return;
  shownLetter = key;
  isAnswered = true;
  isCorrect = key == letter;
  ShowText(key);
  Trigger("In");
}

// The label keeps its text, so the letter is still there while "Out" plays.
void AnswerViewItem::RemoveLetter() {
  if (isSpecial) return;
  shownLetter = 0;
  isAnswered = false;
  isCorrect = false;
  Trigger("Out");
}

void AnswerViewItem::OnCorrectAnswerFlag(bool locked, float delay) {
  if (isSpecial) return;
  shownLetter = letter;
  isAnswered = true;
  isCorrect = true;
  ShowText(letter);
  if (locked) {
    isLocked = true;
    Trigger("Lock");
    return;
  }
  // Self and wait are parameters, not captures, because the coroutine frame copies parameters
  // while the temporary lambda is gone after the call. If no task starts, the trigger fires at
  // once.
  if (delay <= 0 || !StartTask([](AnswerViewItem* self, float wait) -> FrameTask {
        co_await Wait(wait);
        self->Trigger("Right");
      }(this, delay)))
    Trigger("Right");
}

void AnswerViewItem::PlayWrong() { Trigger("Wrong"); }

// Locked is tested first: a locked slot is also answered and would otherwise go to "Idle".
void AnswerViewItem::ReturnToIdle() {
  if (isSpecial) return;
  if (isLocked) Trigger("Lock");
  else Trigger(isAnswered ? "Idle" : "Out");
}

// A special slot returns the same length, so a caller can wait on any slot.
float AnswerViewItem::PlayResolve() {
  if (!isSpecial) {
    shownLetter = letter;
    isAnswered = true;
    isCorrect = true;
    ShowText(letter);
    Trigger("Resolve");
  }
  return ClipLength("AnswerBoxResolve");
}

void AnswerViewItem::Appear(float delay) {
  // A slot revealed before it came in (a letter paid for on an earlier visit) comes in showing
  // it: "Appear" would bring in an empty box with its letter shrunk to nothing.
  if (delay <= 0 || !StartTask([](AnswerViewItem* self, float wait) -> FrameTask {
        co_await Wait(wait);
        // The lock is read after the wait, so a reveal made meanwhile counts.
        self->Trigger(self->isLocked ? "Lock" : "Appear");
      }(this, delay)))
    Trigger(isLocked ? "Lock" : "Appear");
}

void AnswerViewItem::PlayOut() { Trigger("Hide"); }

// Bypasses Trigger, so a pending trigger is not dropped by the hop.
void AnswerViewItem::Bounce() { anim_->SetTrigger("Bounce"); }

float AnswerViewItem::ClipLength(const char* clip) const { return anim_ ? anim_->GetClipLength(clip) : 0; }

const std::string& AnswerViewItem::AnimationState() const {
  static const std::string none;
  return anim_ ? anim_->CurrentStateName() : none;
}

// A trigger missing from kTriggers would not be cleared here and could fire later.
void AnswerViewItem::Trigger(const char* name) {
  for (const char* t : kTriggers) anim_->ResetTrigger(t);
  anim_->SetTrigger(name);
}
