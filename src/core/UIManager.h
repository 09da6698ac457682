#pragma once
// Creates every view once from its template and keeps a reference to each. Views on the main
// canvas are the full screens; popups sit on the popup canvas above them.
#include <string>
#include <vector>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"
#include "framework/scene/Node.h"

class Main;
class GameView;
class BootUpView;
class HomeView;
class AnswerViewController;
class StickerBookView;
class MyPacksView;
class PopUpPackView;
class PopUpStickerRewardView;
class PopUpStickerDescView;
class PopUpSettingView;
class PopUpCrossPromoView;
class PopUpTimeOutView;
class PopUpFBConnectView;
class PopUpForceUpdateView;
class PopUpRetryView;
class PopUpNoInternetView;
class PopUpNotEnoughCoinView;
class PopUpRateView;
class PopUpGenericView;
class PopUpNotificationView;
class PopUpLoadingView;
class PopUpExitGame;
class PopUpAllowNotification;
class PopUpConnectFBView;

namespace ADVFramework {
class Node;
}

class UIManager : public ADVFramework::Behaviour {
 public:
  ADVFramework::Node* mainCanvas = nullptr;
  ADVFramework::Node* popUpCanvas = nullptr;

  // Template names under assets/ui.
  std::string homePrefab = "home_view";
  std::string gameplayPrefab = "gameplay_view";
  std::string stickerBookPrefab = "sticker_book_view";
  std::string myPackPrefab = "my_packs_view";
  std::string popUpPackPrefab = "popup_pack";
  std::string stickerRewardPrefab = "popup_sticker_reward";
  std::string popUpStickerDesc = "popup_sticker_desc";
  std::string popUpSettingPrefab = "popup_settings";
  std::string popUpCrossPromoPrefab = "popup_cross_promo";
  std::string popUpTimeOutPrefab = "popup_time_out";
  std::string popUpFBConnectPrefab = "popup_fb_connect";
  std::string popUpForceUpdatePrefab = "popup_force_update";
  std::string popUpRetryPrefab = "popup_retry";
  std::string popUpNoInternetPrefab = "popup_no_internet";
  std::string popUpNotEnoughCoinPrefab = "popup_not_enough_coin";
  std::string popUpRatePrefab = "popup_rate";
  std::string popUpGenericPrefab = "popup_generic";
  std::string popUpNotificationPrefab = "popup_notification";
  std::string popUpLoadingPrefab = "popup_loading";
  std::string popUpQuitPrefab = "popup_quit";
  std::string popUpAllowNotifPrefab = "popup_allow_notif";
  std::string popUpCloudFBPrefab = "popup_cloud_fb";

  HomeView* homeView = nullptr;
  AnswerViewController* gameplayView = nullptr;
  StickerBookView* stickerBookView = nullptr;
  MyPacksView* myPacksView = nullptr;
  PopUpPackView* popUpPackView = nullptr;
  PopUpStickerRewardView* popUpStickerRewardView = nullptr;
  PopUpStickerDescView* popUpStickerDescView = nullptr;
  PopUpSettingView* popUpSettingView = nullptr;
  PopUpCrossPromoView* popUpCrossPromoView = nullptr;
  PopUpTimeOutView* popUpTimeOutView = nullptr;
  PopUpFBConnectView* popUpFBConnectView = nullptr;
  PopUpForceUpdateView* popUpForceUpdateView = nullptr;
  PopUpRetryView* popUpRetryView = nullptr;
  PopUpNoInternetView* popUpNoInternetView = nullptr;
  PopUpNotEnoughCoinView* popUpNotEnoughCoinView = nullptr;
  PopUpRateView* popUpRateView = nullptr;
  PopUpGenericView* popUpGenericView = nullptr;
  PopUpNotificationView* popUpNotificationView = nullptr;
  PopUpLoadingView* popUpLoadingView = nullptr;
  PopUpExitGame* popUpExitView = nullptr;
  PopUpAllowNotification* popUpAllowNotificationView = nullptr;
  PopUpConnectFBView* popUpCloudFBView = nullptr;

  // Where views are created.
  static constexpr ADVFramework::Vec2 uiPos{0, 0};

  // Creates the 22 views in order, each followed by its Initialize(main). A template that
  // fails to load or lacks a child is reported; its view stays null.
  void Init(Main& main);
  // Instantiates `templateName` as the last child of `parent` and attaches a V to it.
  template <class V>
  V* CreateUI(const std::string& templateName, ADVFramework::Node& parent);
  // Drops the home view's buy-pack listener, then destroys every view Init created.
  void Reset();

  // Every view Init created, in creation order.
  const std::vector<GameView*>& Views() const { return views_; }
  // Template problems met by the last Init, one message each.
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  ADVFramework::Node* Instantiate(const std::string& templateName, ADVFramework::Node& parent);
  template <class V>
  void Create(V*& slot, const std::string& templateName, ADVFramework::Node& parent, Main& main);

  std::vector<GameView*> views_;
  std::vector<std::string> errors_;
};

template <class V>
V* UIManager::CreateUI(const std::string& templateName, ADVFramework::Node& parent) {
  ADVFramework::Node* node = Instantiate(templateName, parent);
  return node ? node->template AddBehaviour<V>() : nullptr;
}
