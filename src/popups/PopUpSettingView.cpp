#include "popups/PopUpSettingView.h"

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

namespace {

// The kit's primary and disabled looks (assets/style/palette.json), for a toggle's two sides.
constexpr Color kOnColor{0x3d / 255.0f, 0xc4 / 255.0f, 0x7e / 255.0f, 1};
constexpr Color kOnText{1, 1, 1, 1};
constexpr Color kOffColor{0xc9 / 255.0f, 0xce / 255.0f, 0xd6 / 255.0f, 1};
constexpr Color kOffText{0x8a / 255.0f, 0x90 / 255.0f, 0x9a / 255.0f, 1};

}  // namespace

bool PopUpSettingView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* soundButton = bind.Require<Button>("Panel/Sound/Toggle");
  sound_.image = bind.Require<Image>("Panel/Sound/Toggle");
  sound_.label = bind.Require<Text>("Panel/Sound/Toggle/Label");
  auto* notifButton = bind.Require<Button>("Panel/Notifications/Toggle");
  notifications_.image = bind.Require<Image>("Panel/Notifications/Toggle");
  notifications_.label = bind.Require<Text>("Panel/Notifications/Toggle/Label");
  auto* close = bind.Require<Button>("Panel/Close");
  auto* closeLabel = bind.Require<Text>("Panel/Close/Label");
  if (!bind.Check(error)) return false;

  closeLabel->text = ADV::Copy().GetCopy("STR_BTN_CLOSE");
  soundButton->onClick.AddListener([this] { ToggleSound(); });
  notifButton->onClick.AddListener([this] { ToggleNotifications(); });
  close->onClick.AddListener([this] { main_->gameStateManager.PopStatePopUp(); });
  Refresh();
  return true;
}

void PopUpSettingView::Show() {
  Refresh();
  GameView::Show();
}

void PopUpSettingView::ToggleSound() {
  main_->userData.soundOff = !main_->userData.soundOff;
  main_->SaveUserData();
  Refresh();
}

void PopUpSettingView::ToggleNotifications() {
  main_->userData.notifOff = !main_->userData.notifOff;
  main_->SaveUserData();
  Refresh();
}

void PopUpSettingView::Refresh() {
  if (!main_ || !sound_.label) return;
  ShowToggle(sound_, !main_->userData.soundOff);
  ShowToggle(notifications_, !main_->userData.notifOff);
}

void PopUpSettingView::ShowToggle(const Toggle& toggle, bool on) {
  toggle.label->text = on ? "On" : "Off";
  toggle.label->color = on ? kOnText : kOffText;
  toggle.image->color = on ? kOnColor : kOffColor;
}
