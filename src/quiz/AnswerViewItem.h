#pragma once
// One letter slot of the answer board. A fillable slot ('A'-'Z', '0'-'9') takes a key's letter;
// any other character (the space between words, punctuation, lower case) is a special slot,
// shown as it is, correct from the start and never filled, judged or emptied.
//
// Its look is the template's animator: "Appear", "In" (a letter arrives), "Out" (taken back),
// "Right" (state "AnswerBoxAnsweredRight"), "Wrong" (a shake, then it stays red), "Idle"
// (back to a plain filled slot), "Lock" (revealed by a booster), "Resolve", "Hide", "Bounce".
// One trigger is pending at a time: setting one drops the others, so the last word wins.
#include <functional>
#include <string>

#include "framework/scene/Behaviour.h"

namespace ADVFramework {
class Animator;
class Button;
class Node;
class Text;
}  // namespace ADVFramework

class AnswerViewItem : public ADVFramework::Behaviour {
 public:
  char16_t letter = 0;       // the answer's character
  char16_t shownLetter = 0;  // what the slot shows (a key's letter), 0 when empty
  int answerId = 0;          // index in the board's answerItems
  bool isAnswered = false;
  bool isCorrect = false;
  bool isSpecial = false;
  bool isLocked = false;  // revealed by a booster
  std::function<void(AnswerViewItem&)> OnPressed;
  std::function<void()> OnWrongFinish;

  // Finds the template's children; false when one is missing.
  bool Bind();
  // Clears every flag, then makes the slot for `character`: fillable or special.
  void SetString(char16_t character, bool answered, int id);
  // The slot's size (a square box; a space is half as wide) and its letter's size.
  void SetSize(float box, float letterSize);
  // Shows `key`: answered, correct when it is the slot's letter.
  void ShowLetter(char16_t key);
  // Empties the slot.
  void RemoveLetter();
  // Shows the slot's own letter as correct; locked (a reveal, at once) or, after `delay`
  // seconds, as part of a right answer.
  void OnCorrectAnswerFlag(bool locked, float delay);
  // The wrong answer's shake (it stays red until Idle); OnWrongFinish runs at its end.
  void PlayWrong();
  // Back from the wrong look: a filled slot shows plain, an empty one empty.
  void ReturnToIdle();
  // Instant resolve: the slot's own letter comes in; returns the animation's length.
  float PlayResolve();
  // The whole slot pops in after `delay` seconds (a new board) / leaves (the question ends).
  void Appear(float delay);
  void PlayOut();
  // A little hop that draws the eye to an empty slot.
  void Bounce();
  float ClipLength(const char* clip) const;
  const std::string& AnimationState() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Trigger(const char* name);
  void ShowText(char16_t c);
  void OnWrongAnswer();

  ADVFramework::Animator* anim_ = nullptr;
  ADVFramework::Node* box_ = nullptr;
  ADVFramework::Node* shadow_ = nullptr;
  ADVFramework::Text* label_ = nullptr;
  ADVFramework::Text* glyph_ = nullptr;
  bool listening_ = false;
};
