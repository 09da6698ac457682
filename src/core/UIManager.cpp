#include "core/UIManager.h"

#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/GameEvents.h"
#include "core/GameView.h"
#include "core/SFXState.h"
#include "framework/widgets/Button.h"
#include "core/Main.h"
#include "framework/templates/PrefabManager.h"
#include "home/HomeView.h"
#include "home/MyPacksView.h"
#include "home/PopUpCrossPromoView.h"
#include "home/PopUpPackView.h"
#include "popups/PopUpAllowNotification.h"
#include "popups/PopUpConnectFBView.h"
#include "popups/PopUpExitGame.h"
#include "popups/PopUpFBConnectView.h"
#include "popups/PopUpForceUpdateView.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpLoadingView.h"
#include "popups/PopUpNoInternetView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "popups/PopUpNotificationView.h"
#include "popups/PopUpRateView.h"
#include "popups/PopUpRetryView.h"
#include "popups/PopUpSettingView.h"
#include "popups/PopUpTimeOutView.h"
#include "quiz/AnswerViewController.h"
#include "stickers/PopUpStickerDescView.h"
#include "stickers/PopUpStickerRewardView.h"
#include "stickers/StickerBookView.h"

using ADVFramework::Node;

namespace {

template <class F>
void ForEachButton(Node& node, const F& visit) {
  if (auto* button = node.GetBehaviour<ADVFramework::Button>()) visit(*button);
  for (const auto& child : node.Children()) ForEachButton(*child, visit);
}

}  // namespace

Node* UIManager::Instantiate(const std::string& templateName, Node& parent) {
  std::string error;
  Node* node = ADV::Prefab().Library().Instantiate(templateName, parent, &error);
  if (!node) {
    errors_.push_back(error);
    ADVFramework::Logger::Error("UIManager: " + error);
    return nullptr;
  }
  // uiPos is the origin, so the template's own placement stands.
  return node;
}

template <class V>
void UIManager::Create(V*& slot, const std::string& templateName, Node& parent, Main& main) {
  slot = CreateUI<V>(templateName, parent);
  if (!slot) return;
  std::string error;
  if (!slot->Initialize(main, &error)) {
    errors_.push_back(templateName + ": " + error);
    ADVFramework::Logger::Error("UIManager: " + templateName + ": " + error);
  }
  // Every button of a view clicks audibly (the player's sound setting decides at play time).
  ForEachButton(slot->GetNode(), [](ADVFramework::Button& button) {
    button.onClick.AddListener([] { GameEvents::OnAudioPlay(SFXState::Button); });
  });
  // Views start hidden; entering their state shows them.
  slot->GetNode().SetActive(false);
  views_.push_back(slot);
}

void UIManager::Init(Main& main) {
  views_.clear();
  errors_.clear();
  Node& screens = *mainCanvas;
  Node& popups = *popUpCanvas;
  Create(homeView, homePrefab, screens, main);
  Create(gameplayView, gameplayPrefab, screens, main);
  Create(stickerBookView, stickerBookPrefab, screens, main);
  Create(myPacksView, myPackPrefab, screens, main);
  Create(popUpPackView, popUpPackPrefab, popups, main);
  Create(popUpStickerRewardView, stickerRewardPrefab, popups, main);
  Create(popUpStickerDescView, popUpStickerDesc, popups, main);
  Create(popUpSettingView, popUpSettingPrefab, popups, main);
  Create(popUpCrossPromoView, popUpCrossPromoPrefab, popups, main);
  Create(popUpTimeOutView, popUpTimeOutPrefab, popups, main);
  Create(popUpFBConnectView, popUpFBConnectPrefab, popups, main);
  Create(popUpForceUpdateView, popUpForceUpdatePrefab, popups, main);
  Create(popUpRetryView, popUpRetryPrefab, popups, main);
  Create(popUpNoInternetView, popUpNoInternetPrefab, popups, main);
  Create(popUpNotEnoughCoinView, popUpNotEnoughCoinPrefab, popups, main);
  Create(popUpRateView, popUpRatePrefab, popups, main);
  Create(popUpGenericView, popUpGenericPrefab, popups, main);
  Create(popUpNotificationView, popUpNotificationPrefab, popups, main);
  Create(popUpLoadingView, popUpLoadingPrefab, popups, main);
  Create(popUpExitView, popUpQuitPrefab, popups, main);
  Create(popUpAllowNotificationView, popUpAllowNotifPrefab, popups, main);
  Create(popUpCloudFBView, popUpCloudFBPrefab, popups, main);
}

void UIManager::Reset() {
  if (homeView) homeView->Reset();
  for (GameView* view : views_) view->GetNode().Destroy();
  views_.clear();
  homeView = nullptr;
  gameplayView = nullptr;
  stickerBookView = nullptr;
  myPacksView = nullptr;
  popUpPackView = nullptr;
  popUpStickerRewardView = nullptr;
  popUpStickerDescView = nullptr;
  popUpSettingView = nullptr;
  popUpCrossPromoView = nullptr;
  popUpTimeOutView = nullptr;
  popUpFBConnectView = nullptr;
  popUpForceUpdateView = nullptr;
  popUpRetryView = nullptr;
  popUpNoInternetView = nullptr;
  popUpNotEnoughCoinView = nullptr;
  popUpRateView = nullptr;
  popUpGenericView = nullptr;
  popUpNotificationView = nullptr;
  popUpLoadingView = nullptr;
  popUpExitView = nullptr;
  popUpAllowNotificationView = nullptr;
  popUpCloudFBView = nullptr;
}
