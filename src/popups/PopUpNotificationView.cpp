/*
 * Shows one push record and acts on it when the button is pressed. SetUp copies the record and
 * fills the widgets from it, so it has to run after binding and before the popup is shown.
 * OnButton later picks the action from the stored kind.
 */
#include "popups/PopUpNotificationView.h"

#include "core/AppManager.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Text.h"
#include "notifications/NotificationHandler.h"

using namespace ADVFramework;

PopUpNotificationView::PopUpNotificationView() : TitledPopUpView("Action", "STR_BTN_OK") {}

void PopUpNotificationView::BindMore(ViewBinding& bind) {
  subtitle_ = bind.Require<Text>("Panel/Subtitle");
  icon_ = bind.Require<Text>("Panel/Icon");
}

// Kinds not listed here read "OK", matching the default branch of OnButton, which does nothing
// beyond closing.
const char* PopUpNotificationView::ButtonText(PushNotifType type) {
  switch (type) {
    case PushNotifType::Gift:
      return "CLAIM";
    case PushNotifType::URL:
    case PushNotifType::GiftURL:
      return "VIEW";
    default:
      return "OK";
  }
}

void PopUpNotificationView::SetUp(const PushNotifData& data) {
  data_ = data;
  // A push without a title carries the app's name, as the device's own notification does.
  title_->text = data.title.empty() ? AppManager::Platform().app->ProductName() : data.title;
  subtitle_->text = data.subtitle;
  subtitle_->GetNode().SetActive(!data.subtitle.empty());
  message_->text = data.message;
  // Without a subtitle the text takes its line, so no gap is left under the title.
  if (subtitle_ && messageHeight_ == 0) {
    // Measured on the first call only, while the message still stands where the template put it; a
    // later call would read a position this method has already changed. A stored height of 0 means
    // not yet measured.
    subtitleTop_ = subtitle_->GetNode().rect.anchoredPosition.y;
    messageTop_ = message_->GetNode().rect.anchoredPosition.y;
    messageHeight_ = message_->GetNode().rect.sizeDelta.y;
  }
  auto& rect = message_->GetNode().rect;
  rect.anchoredPosition.y = data.subtitle.empty() ? subtitleTop_ : messageTop_;
  // Computed from the stored values, so repeated calls do not add up. With a subtitle top of 60, a
  // message top of 100 and a height of 200, an empty subtitle gives position 60 and height 240.
  rect.sizeDelta.y = messageHeight_ + (data.subtitle.empty() ? messageTop_ - subtitleTop_ : 0);
  buttonLabel_->text = ButtonText(data.type);
  const bool gift = data.type == PushNotifType::Gift || data.type == PushNotifType::GiftURL;
  icon_->text = gift ? "🎁" : "🔔";
}

void PopUpNotificationView::OnButton() {
  // A local copy keeps this record for the steps below, even if SetUp replaces data_ once the
  // popup has closed.
  const PushNotifData data = data_;
  main_->gameStateManager.PopStatePopUp();
  GameEvents::OnAudioPlay(SFXState::OK);
  NotificationHandler& handler = *main_->gameSupport->notificationHandler;
  switch (data.type) {
    case PushNotifType::Gift:
      handler.PayGift(data);
      break;
    case PushNotifType::URL:
      handler.ParseDeepLinkData(data.url, true);
      break;
    case PushNotifType::GiftURL:
      handler.OpenWebLink(data.url);
      handler.PayGift(data);
      break;
    default:
      break;
  }
}
