/*
 * Drives one key's animation and passes its taps to the board. Bind runs first, since the other
 * methods use the animator and label it finds; SetKey and Init then prepare the key for a
 * question. The flags decide what is played: isRemoved blocks every "In", while "Out" is always
 * allowed.
 */
#include "quiz/KeyboardViewItem.h"

#include "framework/anim/Animator.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "quiz/QuestionBoard.h"
#include "quiz/QuizLayout.h"

using namespace ADVFramework;

bool KeyboardViewItem::Bind() {
  Node& n = GetNode();
  keyAnimation = n.GetBehaviour<Animator>();
  Node* tile = n.Find("Tile");
  Node* label = n.Find("Tile/Label");
  cGroup = tile ? tile->GetBehaviour<Button>() : nullptr;
  labelKey = label ? label->GetBehaviour<Text>() : nullptr;
  if (!keyAnimation || !cGroup || !labelKey) return false;
  // Added only once all parts are found. Each successful Bind adds another listener, so a key is
  // bound once.
  cGroup->onClick.AddListener([this] { OnPressed(); });
  return true;
}

void KeyboardViewItem::SetKey(char16_t key, bool garbage) {
  keySet = key;
  isGarbage = garbage;
  labelKey->text = quiz::ToUtf8(key);
}

// isGarbage is left alone, as SetKey owns it.
void KeyboardViewItem::Init(QuestionBoard* board) {
  answerViewController = board;
  isHidden = false;
  isRemoved = false;
  isShown = false;
  answeredId = 0;
}

void KeyboardViewItem::RenderPressed(bool pressed) {
  if (pressed) {
    isHidden = true;
    // The opposite trigger is cleared first, so a quick press and return does not leave both set.
    keyAnimation->ResetTrigger("In");
    keyAnimation->SetTrigger("Out");
    return;
  }
  if (isRemoved) return;
  isHidden = false;
  keyAnimation->ResetTrigger("Out");
  keyAnimation->SetTrigger("In");
}

void KeyboardViewItem::ShowKey() {
  // Set even for a removed key: its turn has passed, though nothing is played.
  isShown = true;
  if (isRemoved) return;
  keyAnimation->ResetTrigger("Out");
  keyAnimation->SetTrigger("In");
}

void KeyboardViewItem::OnPressed() {
  // A key still waiting for its entry, in a slot or out of play is not there to be pressed.
  if (!answerViewController || isHidden || isRemoved || !isShown) return;
  answerViewController->OnKeyPressed(*this);
}
