#pragma once
// The home screen's own footer strip: where the ads configuration asks for a fake footer and no
// real banner is up, it shows one of the other games, which opens the other-games popup.
//
// Template children: Picture (image), Name, Pitch; a button on the root.
#include "framework/scene/Behaviour.h"

class Main;
struct GameConfig;

class CrossPromoBanner : public ADVFramework::Behaviour {
 public:
  void Init(Main& main, const GameConfig& config);
  // Shown when the configuration's fake footer is on, the real banner is not, and another app's
  // promotion still pays; otherwise hidden.
  void RenderBanner();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Main* main_ = nullptr;
  const GameConfig* config_ = nullptr;
  bool listening_ = false;
};
