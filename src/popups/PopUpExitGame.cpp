/*
 * Fills a yes/no question from the copy table and wires both buttons once, during initialization;
 * nothing is refreshed when the popup is shown again.
 */
#include "popups/PopUpExitGame.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

bool PopUpExitGame::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* message = bind.Require<Text>("Panel/Message");
  auto* yes = bind.Require<Button>("Panel/Yes");
  auto* yesLabel = bind.Require<Text>("Panel/Yes/Label");
  auto* no = bind.Require<Button>("Panel/No");
  auto* noLabel = bind.Require<Text>("Panel/No/Label");
  // This must pass before the pointers are used: the lines below dereference all five without a
  // null test.
  if (!bind.Check(error)) return false;

  message->text = ADV::Copy().GetCopy("STR_PU_QUIT");
  yesLabel->text = ADV::Copy().GetCopy("STR_BTN_YES");
  noLabel->text = ADV::Copy().GetCopy("STR_BTN_NO");
  yes->onClick.AddListener([this] { main_->RequestQuit(); });
  // Staying in the game needs no more than taking the popup off the stack.
  no->onClick.AddListener([this] { main_->gameStateManager.PopStatePopUp(); });
  return true;
}
