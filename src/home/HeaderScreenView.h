#pragma once
// A full screen with a title bar whose Back button returns home (Header/Back, Header/Title),
// like the back key does.
#include <string>

#include "core/GameView.h"

namespace ADVFramework {
class Text;
class ViewBinding;
}  // namespace ADVFramework

class HeaderScreenView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;

 protected:
  // Binds a subclass's own children with the same binding, so one message names every missing one.
  virtual void BindMore(ADVFramework::ViewBinding& bind) {}

  ADVFramework::Text* title_ = nullptr;
};
