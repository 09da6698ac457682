#pragma once
// The settings: sound and notifications, each a toggle showing On or Off. A toggle flips the
// player's setting and saves it at once.
#include <string>

#include "core/GameView.h"

namespace ADVFramework {
class Button;
class Image;
class Text;
}  // namespace ADVFramework

class PopUpSettingView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  void Show() override;

  void ToggleSound();
  void ToggleNotifications();

 private:
  struct Toggle {
    ADVFramework::Image* image = nullptr;
    ADVFramework::Text* label = nullptr;
  };
  void Refresh();
  static void ShowToggle(const Toggle& toggle, bool on);

  Toggle sound_;
  Toggle notifications_;
};
