#include "home/PopUpPackView.h"

#include <string>

#include "config/CopyManager.h"
#include "core/ADV.h"
#include "core/Main.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Text.h"

namespace {

std::string_view ModeIcon(GameState mode) {
  switch (mode) {
    case GameState::PopUpPlay: return "\U0001F3AF";
    case GameState::PopUpGetNow: return "\U0001F6D2";
    case GameState::PopUpDownloadProgress: return "\U0001F4E5";
    case GameState::PopUpDownloadFailed: return "\U0001F615";
    case GameState::PopUpCompleted: return "\U0001F3C6";
    default: return "\U0001F4E6";
  }
}

// A line under the title; later work puts the pack's own details here.
std::string ModeMessage(GameState mode) {
  switch (mode) {
    case GameState::PopUpGetNow: return "Unlock this pack to play it.";
    case GameState::PopUpDownloadProgress: return "Getting the pictures ready\u2026";
    case GameState::PopUpDownloadFailed: return ADV::Copy().GetCopy("STR_PU_RETRY");
    case GameState::PopUpCompleted: return "You solved every picture in this pack!";
    default: return "Ready for the next picture?";
  }
}

}  // namespace

PopUpPackView::PopUpPackView() : TitledPopUpView("Close", "STR_BTN_CLOSE") {}

std::string_view PopUpPackView::ModeTitle(GameState mode) {
  switch (mode) {
    case GameState::PopUpPlay: return "Play";
    case GameState::PopUpGetNow: return "Get it now";
    case GameState::PopUpDownloadProgress: return "Downloading";
    case GameState::PopUpDownloadFailed: return "Download failed";
    case GameState::PopUpCompleted: return "Completed";
    default: return "";
  }
}

void PopUpPackView::BindMore(ADVFramework::ViewBinding& bind) {
  icon_ = bind.Require<ADVFramework::Text>("Panel/Icon");
}

void PopUpPackView::Show() {
  FillMode();
  TitledPopUpView::Show();
}

void PopUpPackView::ShowMode(GameState mode) {
  if (IsPackMode(mode)) mode_ = mode;
  if (IsShown()) FillMode();
  else Show();
}

void PopUpPackView::FillMode() {
  if (title_) title_->text = std::string(ModeTitle(mode_));
  if (icon_) icon_->text = std::string(ModeIcon(mode_));
  if (message_) message_->text = ModeMessage(mode_);
}

bool PopUpPackView::IsTopmost() const { return IsPackMode(main_->gameStateManager.GetCurrentPopUpState()); }
