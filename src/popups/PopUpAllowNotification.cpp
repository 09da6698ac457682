/*
 * Both buttons lead to one Answer method, which records the reply, saves and closes before it does
 * anything else. Only a yes goes on to the sound and the permission request.
 */
#include "popups/PopUpAllowNotification.h"

#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"

using namespace ADVFramework;

bool PopUpAllowNotification::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* allow = bind.Require<Button>("Panel/Allow");
  auto* notNow = bind.Require<Button>("Panel/NotNow");
  if (!bind.Check(error)) return false;
  allow->onClick.AddListener([this] { Answer(true); });
  notNow->onClick.AddListener([this] { Answer(false); });
  return true;
}

void PopUpAllowNotification::Answer(bool allow) {
  // Set for both replies and ahead of the save, so one SaveUserData call stores it together with
  // the notification switch.
  main_->userData.hasAllowNotif = true;
  if (allow) main_->userData.SetNotifOff(false, main_->timeManager.GetRealTime());
  main_->SaveUserData();
  // The popup is off the stack before the platform's prompt is requested.
  main_->gameStateManager.PopStatePopUp();
  if (!allow) return;
  GameEvents::OnAudioPlay(SFXState::OK);
  // The engagement service then brings up the platform's own push permission prompt.
  if (main_->gameSupport && main_->gameSupport->swrveHandler)
    main_->gameSupport->swrveHandler->ShowPushNotifPermission();
}
