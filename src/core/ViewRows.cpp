// The rows of the view table: the one place that names every view type. It belongs with the
// composition that builds the game, so the registry and the state machine never include a view.
#include "core/ViewTable.h"

#include "framework/scene/Node.h"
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

namespace {

// Gives each view type a plain function of one common signature, so a row can create its view
// without its users knowing the type. V must derive from GameView for the returned pointer to
// convert.
template <class V>
GameView* Attach(ADVFramework::Node& node) {
  return node.AddBehaviour<V>();
}

// The row keeps only a pointer to the type information, which lives as long as the program, and a
// view of the name, so pass a string literal or text that lives as long.
template <class V>
ViewEntry Row(std::string_view templateName, ViewCanvas canvas, GameState first, GameState last) {
  return {&typeid(V), &Attach<V>, templateName, canvas, first, last};
}
// For a view without modes: first and last state are equal, so HasModes is false.
template <class V>
ViewEntry Row(std::string_view templateName, ViewCanvas canvas, GameState state) {
  return Row<V>(templateName, canvas, state, state);
}

using enum GameState;
constexpr ViewCanvas Screens = ViewCanvas::Main;
constexpr ViewCanvas PopUps = ViewCanvas::PopUp;

// State ranges must not overlap, because ViewEntryFor takes the first row that matches. The pack
// popup covers every state from PopUpPlay to PopUpCompleted, so a state inserted between them in
// GameState becomes one of its modes. Order also sets the layering: popup_loading comes after
// popup_retry and so draws above it.
const ViewEntry kViews[] = {
    Row<HomeView>("home_view", Screens, Home),
    Row<AnswerViewController>("gameplay_view", Screens, Gameplay),
    Row<StickerBookView>("sticker_book_view", Screens, StickerBook),
    Row<MyPacksView>("my_packs_view", Screens, MyPack),
    Row<PopUpPackView>("popup_pack", PopUps, PopUpPlay, PopUpCompleted),
    Row<PopUpStickerRewardView>("popup_sticker_reward", PopUps, PopUpStickerReward),
    Row<PopUpStickerDescView>("popup_sticker_desc", PopUps, PopUpStickerDesc),
    Row<PopUpSettingView>("popup_settings", PopUps, PopUpSettings),
    Row<PopUpCrossPromoView>("popup_cross_promo", PopUps, CrossPromo),
    Row<PopUpTimeOutView>("popup_time_out", PopUps, PopUpTimeOut),
    Row<PopUpFBConnectView>("popup_fb_connect", PopUps, PopUpFBConnect),
    Row<PopUpForceUpdateView>("popup_force_update", PopUps, PopUpForceUpdate),
    Row<PopUpRetryView>("popup_retry", PopUps, PopUpRetry),
    Row<PopUpNoInternetView>("popup_no_internet", PopUps, PopUpNoInternet),
    Row<PopUpNotEnoughCoinView>("popup_not_enough_coin", PopUps, PopUpNotEnoughCoin),
    Row<PopUpRateView>("popup_rate", PopUps, PopUpRate),
    Row<PopUpGenericView>("popup_generic", PopUps, PopUpGeneric),
    Row<PopUpNotificationView>("popup_notification", PopUps, PopUpNotification),
    Row<PopUpLoadingView>("popup_loading", PopUps, PopUpLoading),
    Row<PopUpExitGame>("popup_quit", PopUps, PopUpQuit),
    Row<PopUpAllowNotification>("popup_allow_notif", PopUps, PopUpAllowNotif),
    Row<PopUpConnectFBView>("popup_cloud_fb", PopUps, PopUpCloudFB),
};

}  // namespace

// The span refers to the array itself, so row addresses stay fixed and RowOf can subtract them.
// The rows are built by ordinary function calls, so another file's static initialiser must not
// count on them being there.
std::span<const ViewEntry> ViewTable() { return kViews; }
