#pragma once
// A push shown in the game: its title, subtitle and text, and one button by its kind: "OK"
// closes, "CLAIM" pays the gift, "VIEW" follows the link (and, with a gift, pays it too). The
// popup closes itself before it acts; the back key only closes it.
#include "notifications/PushNotifData.h"
#include "popups/TitledPopUpView.h"

class PopUpNotificationView : public TitledPopUpView {
 public:
  PopUpNotificationView();
  // The record the next showing is about.
  void SetUp(const PushNotifData& data);
  const PushNotifData& Data() const { return data_; }
  // The button's caption for a kind.
  static const char* ButtonText(PushNotifType type);

 protected:
  void BindMore(ADVFramework::ViewBinding& bind) override;
  void OnButton() override;

 private:
  PushNotifData data_;
  ADVFramework::Text* subtitle_ = nullptr;
  ADVFramework::Text* icon_ = nullptr;
  // The message's place under a subtitle (as the template has it) and where it starts without.
  float messageTop_ = 0, messageHeight_ = 0, subtitleTop_ = 0;
};
