#pragma once
// One key of the letter keyboard: an answer letter or a decoy. It is shown ("In"), hidden while
// its letter sits in a slot or once it is out of play ("Out"), and reports taps to the board.
// A removed key (decoys after a reveal, a revealed letter's key, every key after a resolve) is
// never shown again for this question.
#include <string>

#include "framework/scene/Behaviour.h"

class QuestionBoard;
namespace ADVFramework {
class Animator;
class Button;
class Text;
}  // namespace ADVFramework

class KeyboardViewItem : public ADVFramework::Behaviour {
 public:
  ADVFramework::Animator* keyAnimation = nullptr;
  ADVFramework::Text* labelKey = nullptr;
  ADVFramework::Button* cGroup = nullptr;  // the key's input: its button
  bool isGarbage = false;
  bool isHidden = false;
  char16_t keySet = 0;
  bool isRemoved = false;
  int answeredId = 0;
  bool isShown = false;

  // Finds the template's children; false when one is missing.
  bool Bind();
  void SetKey(char16_t key, bool garbage);
  // Resets every flag (answeredId to 0) and reports taps to `board`.
  void Init(QuestionBoard* board);
  // Pressed into a slot (hidden) or given back (shown, unless removed).
  void RenderPressed(bool pressed);
  // The entry animation's turn: shown unless removed.
  void ShowKey();
  void OnRevealKey() { RenderPressed(true); }
  void OnReturnKey() { RenderPressed(false); }
  // Tapped (or typed): the board takes it, unless it cannot be seen.
  void OnPressed();

 private:
  QuestionBoard* answerViewController = nullptr;
};
