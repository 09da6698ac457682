#pragma once
// The pack popup: one view for the five states PopUpPlay..PopUpCompleted, which it calls
// modes. The state machine replaces one mode with another without closing it; the title and
// icon follow the mode.
#include <string_view>

#include "popups/TitledPopUpView.h"

class PopUpPackView : public TitledPopUpView {
 public:
  PopUpPackView();

  void Show() override;
  // Records the mode and shows its title; shows the popup when it is hidden.
  void ShowMode(GameState mode) override;
  GameState PopUpState() const override { return mode_; }
  GameState Mode() const { return mode_; }

  static bool IsPackMode(GameState state) {
    return state >= GameState::PopUpPlay && state <= GameState::PopUpCompleted;
  }
  // "Play", "Get it now", "Downloading", "Download failed", "Completed"; "" for another state.
  static std::string_view ModeTitle(GameState mode);

 protected:
  void BindMore(ADVFramework::ViewBinding& bind) override;
  // Any of its modes on top of the stack makes it the topmost view.
  bool IsTopmost() const override;

 private:
  void FillMode();

  GameState mode_ = GameState::PopUpPlay;
  ADVFramework::Text* icon_ = nullptr;
};
