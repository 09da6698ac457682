/*
 * Both answers follow one order: change the user data, save it, close the popup. Rate then opens
 * the store page as its last step.
 */
#include "popups/PopUpRateView.h"

#include "config/AppConfig.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"

using namespace ADVFramework;

bool PopUpRateView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* rate = bind.Require<Button>("Panel/Rate");
  auto* later = bind.Require<Button>("Panel/Later");
  if (!bind.Check(error)) return false;
  rate->onClick.AddListener([this] { Rate(); });
  later->onClick.AddListener([this] { Later(); });
  return true;
}

void PopUpRateView::Rate() {
  main_->userData.hasRate = true;
  main_->SaveUserData();
  main_->gameStateManager.PopStatePopUp();
  // The answer is already saved here, so it is not lost if the app is ended while the player is in
  // the store.
  if (main_->gameSupport && main_->gameSupport->nativeWrapper)
    main_->gameSupport->nativeWrapper->OpenURL(Config::AppConfig::Instance().GetRateAppURL());
}

void PopUpRateView::Later() {
  // Added to the present value, so repeated postponements build on each other: starting from 10,
  // two of them give 30.
  main_->userData.currentCounterParameter += 10;
  main_->SaveUserData();
  main_->gameStateManager.PopStatePopUp();
}
