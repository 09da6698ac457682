#pragma once
// A popup that is a titled panel with a line of text and one button, which closes it unless a
// subclass gives the button another job. The template has Panel/Title, Panel/Message and
// Panel/<button> with a Label.
#include <string>

#include "core/GameView.h"

namespace ADVFramework {
class Button;
class Text;
class ViewBinding;
}  // namespace ADVFramework

class TitledPopUpView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;

 protected:
  // `buttonName` is the button's node under Panel; its label shows the copy `buttonCopyKey`.
  // The message shows the copy `messageCopyKey`, or the template's text when it is null.
  TitledPopUpView(const char* buttonName, const char* buttonCopyKey, const char* messageCopyKey = nullptr);

  // Binds a subclass's own children with the same binding, so one message names every missing one.
  virtual void BindMore(ADVFramework::ViewBinding& bind) {}
  // The button was clicked; closes the popup unless overridden.
  virtual void OnButton();

  ADVFramework::Text* title_ = nullptr;
  ADVFramework::Text* message_ = nullptr;
  ADVFramework::Button* button_ = nullptr;
  ADVFramework::Text* buttonLabel_ = nullptr;

 private:
  const char* buttonName_;
  const char* buttonCopyKey_;
  const char* messageCopyKey_;
};
