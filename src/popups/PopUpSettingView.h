#pragma once
// The settings: sound and notifications (toggles showing On or Off, saved at once), the social
// network connection (connect, with the first connection's coin reward shown, or log out) and
// the cloud save, which needs the connection first: unconnected, it explains and offers to
// connect; the game's online service that would keep the saves is not part of this build, so
// connected it says so.
#include <string>

#include "core/GameView.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {
class Button;
class Image;
class Node;
class Text;
}  // namespace ADVFramework

class PopUpSettingView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  void Show() override;

  void ToggleSound();
  void ToggleNotifications();
  void OnFacebookPressed();
  void OnCloudPressed();

 private:
  struct Toggle {
    ADVFramework::Button* button = nullptr;
    ADVFramework::Image* image = nullptr;
    ADVFramework::Text* label = nullptr;
    // The row's icon, which shows the setting's state too (a muted speaker when off).
    ADVFramework::Image* iconBack = nullptr;
    ADVFramework::Text* icon = nullptr;
    const char* onGlyph = "";
    const char* offGlyph = "";
    ADVFramework::Color onBack{};
  };
  void Refresh();
  static void ShowToggle(const Toggle& toggle, bool on);
  static void ShowAction(const Toggle& toggle, const std::string& text, bool primary, bool enabled);

  Toggle sound_;
  Toggle notifications_;
  Toggle facebook_;
  Toggle cloud_;
  ADVFramework::Node* reward_ = nullptr;
  ADVFramework::Text* rewardLabel_ = nullptr;
  ADVFramework::Text* hint_ = nullptr;
};
