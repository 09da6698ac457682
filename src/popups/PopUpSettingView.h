#pragma once
// The settings: sound and notifications (toggles showing On or Off, saved at once), the social
// network connection (connect, with the first connection's coin reward shown, or log out) and
// the cloud save, which needs the connection first: unconnected, it explains and offers to
// connect; connected and signed in to the game's online service, it uploads this device's state
// and lists the cloud's versions (time, size), with Download: the newest is merged into this
// device's progress, and its "OK" restarts the game side on the merged state. Not signed in (the
// service out of reach), it says so.
#include <cstdint>
#include <string>

#include "core/GameView.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {
class Button;
class Image;
class Node;
class Text;
}  // namespace ADVFramework
class PopUpGenericView;

class PopUpSettingView : public GameView {
 public:
  bool Initialize(Main& main, std::string* error) override;
  void Show() override;

  void ToggleSound();
  void ToggleNotifications();
  void OnFacebookPressed();
  void OnCloudPressed();
  // The line of the cloud list for one version: "3 · 03-01-2027 13:40 · 12.5 KB".
  static std::string VersionLine(int64_t version, int64_t savedAt, int64_t bytes);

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
  void ShowCloud();
  void DownloadCloud();
  // The generic popup with this message and button (its action set by the caller after).
  PopUpGenericView* Message(const std::string& text, const std::string& button);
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
