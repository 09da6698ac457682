/*
 * Runs a one-button panel from the names a subclass hands to the constructor. Initialize binds the
 * nodes, then fills in the texts and hooks up the click. A click goes to OnButton, which pops the
 * popup.
 */
#include "popups/TitledPopUpView.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

// The three pointers are kept, not copied, so they must outlive the popup, as string literals do.
TitledPopUpView::TitledPopUpView(const char* buttonName, const char* buttonCopyKey, const char* messageCopyKey)
    : buttonName_(buttonName), buttonCopyKey_(buttonCopyKey), messageCopyKey_(messageCopyKey) {}

bool TitledPopUpView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  const std::string button = std::string("Panel/") + buttonName_;
  ViewBinding bind(GetNode());
  title_ = bind.Require<Text>("Panel/Title");
  message_ = bind.Require<Text>("Panel/Message");
  button_ = bind.Require<Button>(button);
  buttonLabel_ = bind.Require<Text>(button + "/Label");
  BindMore(bind);
  // No bound node is used before this has passed.
  if (!bind.Check(error)) return false;

  buttonLabel_->text = ADV::Copy().GetCopy(buttonCopyKey_);
  if (messageCopyKey_) message_->text = ADV::Copy().GetCopy(messageCopyKey_);
  button_->onClick.AddListener([this] { OnButton(); });
  return true;
}

void TitledPopUpView::OnButton() { main_->gameStateManager.PopStatePopUp(); }
