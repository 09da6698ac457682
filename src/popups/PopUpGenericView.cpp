/*
 * Serves as one message box reused by many callers: SetText fills it, the caller may then set
 * onButton, and a press pops the popup before running that callback.
 */
#include "popups/PopUpGenericView.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

bool PopUpGenericView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  message_ = bind.Require<Text>("Panel/Message");
  button_ = bind.Require<Button>("Panel/OK");
  buttonLabel_ = bind.Require<Text>("Panel/OK/Label");
  auto* dismiss = bind.Require<Button>("Panel/Dismiss");
  if (!bind.Check(error)) return false;
  dismiss->onClick.AddListener([this] { main_->gameStateManager.PopStatePopUp(); });
  buttonLabel_->text = ADV::Copy().GetCopy("STR_BTN_OK");
  button_->onClick.AddListener([this] { OnButton(); });
  return true;
}

void PopUpGenericView::SetText(const std::string& message, const std::string& buttonText) {
  onButton = nullptr;
  // The widgets are null until Initialize has bound them; a text given earlier is dropped.
  if (message_) message_->text = message;
  if (buttonLabel_) buttonLabel_->text = buttonText;
}

const std::string& PopUpGenericView::Message() const {
  // The function returns a reference, so the empty result needs a string that outlives the call.
  static const std::string none;
  return message_ ? message_->text : none;
}

void PopUpGenericView::OnButton() {
  main_->gameStateManager.PopStatePopUp();
  // Runs a copy, because the callback may call SetText on this same popup, and that clears
  // onButton while it would still be executing.
  if (auto after = onButton) after();
}
