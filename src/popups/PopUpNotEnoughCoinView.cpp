/*
 * Tells the player how many coins are missing and offers a video for free coins when the ads
 * handler allows one. SetNeeded stores the price and writes the message; Show then calls Render,
 * which turns the handler's refusal into the offer button, a reason line or neither. While
 * enabled, the view also renders again on video and connection events. The end of a video arrives
 * in OnVideoEnded, which closes the popup, updates it or reports the failure. Hide clears the
 * price, so a caller with a price must call SetNeeded again before the next Show.
 */
#include "popups/PopUpNotEnoughCoinView.h"

#include <cmath>
#include <memory>
#include <string>

#include "config/CopyManager.h"
#include "config/GameConfig.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "core/UIManager.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "popups/PopUpGenericView.h"

using namespace ADVFramework;
using Refusal = AdsHandler::FreeCoinsRefusal;

namespace {

// The kit's primary button, and the quiet look it takes while the video is the offer.
constexpr Color kPrimary{0x29 / 255.0f, 0x86 / 255.0f, 0x56 / 255.0f, 1};
constexpr Color kPrimaryText{1, 1, 1, 1};
constexpr Color kQuiet{0xe8 / 255.0f, 0xf6 / 255.0f, 0xff / 255.0f, 1};
constexpr Color kQuietText{0x30 / 255.0f, 0x67 / 255.0f, 0xde / 255.0f, 1};

// Only 1 takes the singular: 1 gives "1 more coin", 5 gives "5 more coins".
std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// "1 h 20 min", "45 min"; a delay under a minute is "1 min".
std::string Duration(float seconds) {
  // Rounded up so the text does not promise the video too early: 61 seconds read "2 min". The
  // lower bound of 1 covers zero and negative delays.
  const int minutes = std::max(1, static_cast<int>(std::ceil(seconds / 60.0f)));
  if (minutes < 60) return std::to_string(minutes) + " min";
  // 4800 seconds are 80 minutes and read "1 h 20 min"; 7200 seconds read just "2 h", since a
  // remainder of zero is left out.
  const int h = minutes / 60, m = minutes % 60;
  return std::to_string(h) + " h" + (m ? " " + std::to_string(m) + " min" : "");
}

}  // namespace

PopUpNotEnoughCoinView::PopUpNotEnoughCoinView() : TitledPopUpView("Close", "STR_BTN_OK") {}

void PopUpNotEnoughCoinView::BindMore(ViewBinding& bind) {
  offer_ = bind.Require<Button>("Panel/Offer");
  offerLabel_ = bind.Require<Text>("Panel/Offer/Label");
  reason_ = bind.RequireChild("Panel/Reason");
  reasonLabel_ = bind.Require<Text>("Panel/Reason/Label");
  closeImage_ = bind.Require<Image>("Panel/Close");
  if (offer_) offer_->onClick.AddListener([this] { OnOfferPressed(); });
}

void PopUpNotEnoughCoinView::SetNeeded(int price, int coins) {
  price_ = price;
  if (!message_) return;
  // A price of 200 with 150 coins leaves 50 missing. Zero or less, as in the call Show makes
  // without a price, takes the general text.
  const int missing = price - coins;
  message_->text =
      missing > 0 ? "You need " + Plural(missing, "more coin", "more coins") + " for this. Solve pictures to earn more!"
                  : "Solve more pictures to earn coins.";
}

void PopUpNotEnoughCoinView::Show() {
  // Replaces the message an earlier showing may have left behind when this caller gave no price.
  if (price_ == 0) SetNeeded(0, 0);
  Render();
  GameView::Show();
}

void PopUpNotEnoughCoinView::Hide() {
  price_ = 0;  // the next caller says its own price
  GameView::Hide();
}

void PopUpNotEnoughCoinView::OnEnable() {
  // The flag keeps the subscriptions in pairs: a repeated OnEnable adds nothing twice, and
  // OnDisable removes only what was added.
  if (!main_ || listening_) return;
  GameEvents::add_onFreeCoinsVideoEvent(
      GameEvents::onFreeCoinsVideoEventHandler::Bind<&PopUpNotEnoughCoinView::OnVideoChanged>(this));
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&PopUpNotEnoughCoinView::OnInternetChanged>(this));
  listening_ = true;
}

void PopUpNotEnoughCoinView::OnDisable() {
  if (!listening_) return;
  GameEvents::remove_onFreeCoinsVideoEvent(
      GameEvents::onFreeCoinsVideoEventHandler::Bind<&PopUpNotEnoughCoinView::OnVideoChanged>(this));
  GameEvents::remove_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&PopUpNotEnoughCoinView::OnInternetChanged>(this));
  listening_ = false;
}

void PopUpNotEnoughCoinView::Render() {
  // Without the bound button or an ads handler there is nothing to decide from, so the view stays
  // as it is.
  if (!main_ || !offer_ || !main_->gameSupport || !main_->gameSupport->adsHandler) return;
  const AdsHandler& ads = *main_->gameSupport->adsHandler;
  const AdsConfig& config = main_->gameConfig->adsConfig;
  const UserData& user = main_->userData;
  const Refusal refusal = ads.FreeCoinsVideoRefusal();
  std::string reason;
  switch (refusal) {
    case Refusal::None:
      break;
    case Refusal::VideosOff:
    case Refusal::Playing:
      break;  // nothing the player could act on
    case Refusal::TooFewAnswers:
      // With a limit of 10 and 7 answered, the line asks for 3 more pictures. The lower bound of 1
      // keeps it from asking for none while the handler still refuses.
      reason = "Solve " +
               Plural(std::max(1, config.questionLimitForVideoReward - user.answeredQuestion), "more picture",
                      "more pictures") +
               " to unlock free coin videos.";
      break;
    case Refusal::DailyLimit:
      reason = "You've watched today's free coin videos. More tomorrow!";
      break;
    case Refusal::CoolingDown:
      reason = "Your next free coin video is ready in " + Duration(user.currentDelayRewardedVideo) + ".";
      break;
    case Refusal::Offline:
      reason = "Connect to the internet to watch a video for free coins.";
      break;
    case Refusal::NoVideo:
      reason = "No video is ready yet. Try again in a moment.";
      break;
  }
  // The offer and the reason exclude each other, as a reason is written only for a refusal.
  // VideosOff and Playing leave both hidden.
  const bool offered = refusal == Refusal::None;
  offer_->GetNode().SetActive(offered);
  offerLabel_->text = "\U0001F3AC Watch a video: +" + std::to_string(config.watchVideoReward);
  reasonLabel_->text = reason;
  reason_->SetActive(!reason.empty());
  // While the video is on offer it is the way on; OK steps back.
  closeImage_->color = offered ? kQuiet : kPrimary;
  // The caption changes together with its background: white text would hardly show on the pale
  // quiet colour.
  buttonLabel_->color = offered ? kQuietText : kPrimaryText;
}

void PopUpNotEnoughCoinView::OnOfferPressed() {
  GameEvents::OnAudioPlay(SFXState::OK);
  AdsHandler& ads = *main_->gameSupport->adsHandler;
  // The callbacks may come after the game rebuilt its views: they do nothing then.
  std::weak_ptr<bool> alive = alive_;
  // The lambda holds only a weak pointer; a shared copy would keep the flag alive after the view
  // is gone, and the test would then always pass.
  ads.WatchFreeCoinsVideo(&offer_->GetNode(), "notEnoughCoins", [this, alive](AdsHandler::VideoEnd end) {
    if (!alive.expired()) OnVideoEnded(end);
  });
  Render();  // playing now, or refused: either way the offer is gone
}

void PopUpNotEnoughCoinView::OnVideoEnded(AdsHandler::VideoEnd end) {
  // The player may have closed this popup or opened another while the video ran. A pop takes
  // whatever is on top, so it is allowed only when that is this popup.
  const bool onTop = main_->gameStateManager.GetCurrentPopUpState() == GameState::PopUpNotEnoughCoin;
  if (end == AdsHandler::VideoEnd::Failed) {
    Render();
    // The generic popup gets its text before it is pushed, so it does not open with an earlier
    // caller's message.
    if (auto* generic = main_->uiManager ? main_->uiManager->Get<PopUpGenericView>() : nullptr)
      generic->SetText(ADV::Copy().GetCopy("STR_PU_VIDEOFAILED"), ADV::Copy().GetCopy("STR_BTN_OK"));
    main_->gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
    return;
  }
  // Enough coins now: the player goes back to what they wanted to pay for.
  if (end == AdsHandler::VideoEnd::Rewarded && onTop && price_ > 0 && main_->userData.coin >= price_) {
    main_->gameStateManager.PopStatePopUp();
    return;
  }
  // The coins may have grown and still fall short: with a price of 200 and 180 coins now, the
  // message asks for 20 more. A showing without a price keeps its general text.
  if (price_ > 0) SetNeeded(price_, main_->userData.coin);
  Render();
}

const std::string& PopUpNotEnoughCoinView::ReasonText() const {
  static const std::string none;
  return reason_ && reason_->ActiveSelf() ? reasonLabel_->text : none;
}

bool PopUpNotEnoughCoinView::OfferShown() const { return offer_ && offer_->GetNode().ActiveSelf(); }
