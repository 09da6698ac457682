#pragma once
// A message with one button, both given by the caller. The button closes the popup, then runs
// onButton when one is set; the corner's ✕ (and the back key) only closes it.
#include <functional>
#include <string>

#include "core/GameView.h"

namespace ADVFramework {
class Button;
class Text;
}  // namespace ADVFramework

class PopUpGenericView : public GameView {
 public:
  // Runs after the popup has closed from its button. SetText clears it, so set it after.
  std::function<void()> onButton;

  bool Initialize(Main& main, std::string* error) override;
  // A new message: its text and the button's caption. Drops the previous message's onButton,
  // so a caller that sets none never runs another caller's.
  void SetText(const std::string& message, const std::string& buttonText);
  const std::string& Message() const;

 private:
  void OnButton();

  ADVFramework::Text* message_ = nullptr;
  ADVFramework::Button* button_ = nullptr;
  ADVFramework::Text* buttonLabel_ = nullptr;
};
