/*
 * Runs the popup in which a pack is bought, earned, downloaded, played or looked back on. Show
 * loads the current pack's header, and Show with a state picks the one panel for that state. A
 * press on a get button goes through CanBuy to a take or to a video, share or invitation, whose
 * counter may then lead to the take; after it StartContent switches to the progress panel, which
 * Update moves. The header is a copy in packData, while counters and level are read from the
 * current pack record. Hiding is done in two parts, joined by closing_.
 */
#include "home/PopUpPackView.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "analytics/TrackingHandler.h"
#include "config/CopyManager.h"
#include "content/AssetManager.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "core/UIManager.h"
#include "framework/anim/Animator.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "home/HomeView.h"
#include "home/PackViewItem.h"
#include "popups/PopUpGenericView.h"
#include "popups/PopUpNotEnoughCoinView.h"
#include "stickers/StickerBookView.h"
#include "stickers/StickerPackView.h"

using namespace ADVFramework;

namespace {

constexpr Color kWatchOn{0x71 / 255.0f, 0x58 / 255.0f, 0xf1 / 255.0f, 1};
constexpr Color kWatchOff{0xc9 / 255.0f, 0xce / 255.0f, 0xd6 / 255.0f, 1};

// Works byte by byte. The cast to unsigned char is needed because toupper has no defined result
// for a negative char, which the bytes of non-ASCII letters can be.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The sounds of the popup's moments, from the game's sound effects.
constexpr SFXState kClosePopUp = SFXState::Remove;
constexpr SFXState kCloseButton = SFXState::Tap;
constexpr SFXState kSpendCoins = SFXState::Coin;
constexpr SFXState kPlayGame = SFXState::Unlock;
constexpr SFXState kOKButton = SFXState::Tap;

// A null node, or one without a Button, is passed over and the listener is dropped.
void Listen(Node* node, std::function<void()> f) {
  if (auto* b = node ? node->GetBehaviour<Button>() : nullptr) b->onClick.AddListener(std::move(f));
}

}  // namespace

// A state that is not one of the popup's modes gives an empty title.
std::string_view PopUpPackView::ModeTitle(GameState mode) {
  switch (mode) {
    case GameState::PopUpPlay:
      return "Play";
    case GameState::PopUpGetNow:
      return "Get it now";
    case GameState::PopUpDownloadProgress:
      return "Downloading";
    case GameState::PopUpDownloadFailed:
      return "Download failed";
    case GameState::PopUpCompleted:
      return "Completed";
    default:
      return "";
  }
}

// The lookups up to Check only store what they find; the nodes and widgets are first used after it
// has passed, so a template with a missing part ends here with an error instead of a null access
// later.
bool PopUpPackView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  anim = bind.Require<Animator>("");
  header = bind.Require<Image>("Panel/Header");
  previewImage[0] = bind.Require<Image>("Panel/Header/Icon");
  iconAnim = bind.Require<Animator>("Panel/Previews");
  // Slots count from 1 to match the names in the template; index 0 of previewImage is the icon in
  // the header.
  for (int i = 1; i <= 4; ++i) {
    const std::string slot = "Panel/Previews/Slot" + std::to_string(i);
    previewSlot[i] = bind.RequireChild(slot);
    previewImage[i] = bind.Require<Image>(slot + "/Picture");
  }
  auto* strip = bind.RequireChild("Panel/Stickers/Strip");
  packName = bind.Require<Text>("Panel/Name");
  title = bind.Require<Text>("Panel/Header/Title/Label");
  closeButton = bind.RequireChild("Panel/Close");
  indicator = bind.RequireChild("Panel/Indicator");
  answeredCount = bind.Require<Text>("Panel/Indicator/Label");
  progressFill = bind.RequireChild("Panel/Indicator/Bar/Fill");
  indicatorCompleted = bind.RequireChild("Panel/IndicatorCompleted");
  popUpPlay = bind.RequireChild("Panel/PopUpPlay");
  popUpGetNow = bind.RequireChild("Panel/PopUpGetNow");
  popUpDownloadProgress = bind.RequireChild("Panel/PopUpDownloadProgress");
  popUpDownloadFailed = bind.RequireChild("Panel/PopUpDownloadFailed");
  popUpDownloadCompleted = bind.RequireChild("Panel/PopUpCompleted");
  btnCointoGet = bind.RequireChild("Panel/PopUpGetNow/BtnCoin");
  packCoinPrice = bind.Require<Text>("Panel/PopUpGetNow/BtnCoin/Price");
  coinIcon = bind.RequireChild("Panel/PopUpGetNow/BtnCoin/CoinIcon");
  btnWatchtoGet = bind.RequireChild("Panel/PopUpGetNow/BtnWatch");
  packWatchPrice = bind.Require<Text>("Panel/PopUpGetNow/BtnWatch/Price");
  packWatchProgress = bind.Require<Text>("Panel/PopUpGetNow/BtnWatch/Progress");
  videoColorButton = bind.Require<Animator>("Panel/PopUpGetNow/BtnWatch");
  btnSharetoGet = bind.RequireChild("Panel/PopUpGetNow/BtnShare");
  packSharePrice = bind.Require<Text>("Panel/PopUpGetNow/BtnShare/Price");
  btnInvitetoGet = bind.RequireChild("Panel/PopUpGetNow/BtnInvite");
  packInvitePrice = bind.Require<Text>("Panel/PopUpGetNow/BtnInvite/Price");
  downloadBar = bind.RequireChild("Panel/PopUpDownloadProgress/Bar/Fill");
  downloadPercentage = bind.Require<Text>("Panel/PopUpDownloadProgress/Percent");
  downloadDescriptionText = bind.Require<Text>("Panel/PopUpDownloadFailed/Description");
  completedDay = bind.Require<Text>("Panel/PopUpCompleted/Day");
  Node* play = bind.RequireChild("Panel/PopUpPlay/Play");
  Node* retry = bind.RequireChild("Panel/PopUpDownloadFailed/Retry");
  Node* seeCollection = bind.RequireChild("Panel/PopUpCompleted/SeeCollection");
  if (!bind.Check(error)) return false;

  stickerPackView = strip->AddBehaviour<StickerPackView>();
  for (Node* b : {btnCointoGet, btnWatchtoGet, btnSharetoGet, btnInvitetoGet}) Listen(b, [this] { OnBuyPressed(); });
  Listen(play, [this] { OnPlayPressed(); });
  Listen(retry, [this] { OnRetryDownload(); });
  Listen(seeCollection, [this] { OnSeeCollectionPressed(); });
  Listen(closeButton, [this] { OnClosePressed(); });
  // Hide only starts the "Out" animation. This listener switches the node off when it ends, so
  // without it the popup would stay active after closing.
  anim->OnStateEnd("Out", [this] { DeactivateObject(); });

  GetNode().SetActive(false);
  // The bar's full width, as laid out in the template: its track's.
  if (const Node* track = downloadBar->Parent()) maxWidthBar = track->rect.sizeDelta.x;
  // Starts the bar empty; RenderPercent explains the negative size.
  downloadBar->rect.sizeDelta.x = -maxWidthBar;
  return true;
}

Pack* PopUpPackView::CurrentPack() const { return main_->packSystem.currentPack(); }

// False as soon as closing starts, although the node stays active until the "Out" animation ends.
bool PopUpPackView::IsShown() const { return GetNode().ActiveSelf() && !closing_; }

bool PopUpPackView::IsTopmost() const { return IsPackMode(main_->gameStateManager.GetCurrentPopUpState()); }

// Leaves out the progress mode on purpose of the close rule: OnClosePressed asks this, so neither
// the close button nor the back key ends the popup during a download.
bool PopUpPackView::TopIsPackPanel() const {
  const GameState top = main_->gameStateManager.GetCurrentPopUpState();
  return top == GameState::PopUpPlay || top == GameState::PopUpGetNow || top == GameState::PopUpDownloadFailed ||
         top == GameState::PopUpCompleted;
}

// Can be called while the popup is still closing. Clearing closing_ makes DeactivateObject ignore
// the end of the old "Out" animation, and resetting the "Out" trigger keeps a pending one from
// closing the popup just opened.
void PopUpPackView::Show() {
  isDownloading = false;
  fakeDtBuff = 0;
  LoadPack();
  closing_ = false;
  GameView::Show();  // active, "In" from the start, the popup's sound
  anim->ResetTrigger("Out");
  anim->SetTrigger("In");
}

// Copies the header, so the popup keeps its own data from here on. With no current pack or no
// header for it, packData becomes a default header and the popup is filled from that.
void PopUpPackView::LoadPack() {
  const Pack* pack = CurrentPack();
  const PackHeaderData* h = pack ? main_->packSystem.GetPackHeader(pack->packId) : nullptr;
  packData = h ? *h : PackHeaderData{};
  packName->text = Upper(packData.packName);
  previewImage[0]->sprite = AssetManager::SpriteKey(AssetManager::iconsBundleName, packData.iconName);
  header->color = PackViewItem::TileColor(packData.packId);
  stickerPackView->Fill(main_->stickerSystem, packData.stickerIds);
}

// Puts everything back to hidden first and then turns on what the mode needs, so no panel is left
// over from the mode before. A state that is not a pack mode leaves the panels hidden and mode_ as
// it was.
void PopUpPackView::Show(GameState state) {
  closeButton->SetActive(true);
  indicator->SetActive(false);
  indicatorCompleted->SetActive(false);
  for (Node* panel : {popUpPlay, popUpGetNow, popUpDownloadProgress, popUpDownloadFailed, popUpDownloadCompleted})
    panel->SetActive(false);
  if (!IsPackMode(state)) return;
  mode_ = state;
  // Opened above another popup, it was not shown afresh: it must still show the current pack.
  if (const Pack* current = CurrentPack(); current && current->packId != packData.packId) LoadPack();
  title->text = std::string(ModeTitle(state));
  const Pack* pack = CurrentPack();
  const int questions = pack ? pack->GetQuestionLength() : 0;
  const int level = pack ? pack->currentLevel : 0;
  // The level is the question being played, so one fewer is solved: level 5 of 40 reads "5/40" but
  // fills 4/40, a tenth of the track. A finished pack fills it whole. With level 0 or 1, or no
  // questions, the fraction is 0 and the fill is hidden.
  auto showProgress = [&] {
    answeredCount->text = std::to_string(level) + "/" + std::to_string(questions);
    const float solved = pack && pack->isFinished ? questions : std::max(0, level - 1);
    const Node* track = progressFill->Parent();
    const float fraction = questions > 0 ? solved / static_cast<float>(questions) : 0;
    progressFill->rect.sizeDelta.x = (track ? track->rect.sizeDelta.x : 0) * fraction;
    progressFill->SetActive(fraction > 0);
  };
  switch (state) {
    case GameState::PopUpGetNow:
      popUpGetNow->SetActive(true);
      ShowIconPreview(false);
      ShowCurrentCurrency(packData.GetCurrency());
      break;
    case GameState::PopUpDownloadProgress:
      popUpDownloadProgress->SetActive(true);
      closeButton->SetActive(false);
      RenderPercent(0);
      // StartContent sets isFakeDownloading before it changes the state, so here it tells the two
      // kinds of progress apart. Update polls the download manager only for a real one.
      if (!isFakeDownloading) isDownloading = true;
      break;
    case GameState::PopUpDownloadFailed:
      popUpDownloadFailed->SetActive(true);
      isDownloading = false;
      ShowIconPreview(false);
      // Three cases: a failure remembered for this very pack gives its own reason; otherwise a
      // pack whose questions are known is offered as a free download again; with neither, the text
      // only says that the last download failed.
      if (ShownFailure()) {
        if (questions > 0) {
          indicator->SetActive(true);
          showProgress();
        }
        downloadDescriptionText->text = ADV::Copy().GetCopy(DownloadFailureCopyKey(failure_));
      } else if (questions > 0) {
        indicator->SetActive(true);
        showProgress();
        downloadDescriptionText->text = "RE-DOWNLOAD THIS PACK TO PLAY. IT'S FREE!";
      } else {
        downloadDescriptionText->text = "YOUR LAST DOWNLOAD WAS FAILED";
      }
      break;
    case GameState::PopUpCompleted:
      popUpDownloadCompleted->SetActive(true);
      completedDay->text = "COMPLETED ON " + (pack ? pack->completedDate : std::string());
      indicatorCompleted->SetActive(true);
      ShowIconPreview(true);
      break;
    case GameState::PopUpPlay:
      popUpPlay->SetActive(true);
      showProgress();
      // The bar's panel still appears for a pack without questions, but the count is hidden, as it
      // would read "0/0" at level 0.
      answeredCount->GetNode().SetActive(questions > 0);
      indicator->SetActive(true);
      ShowIconPreview(true);
      break;
    default:
      break;
  }
}

// Real pictures need a pack that passes IsPackValid, a caller that asks for them and at least two
// preview names. Otherwise the four slots play "FirstIn" in place of "In"; the opposite trigger is
// reset each time so a pending one cannot override the choice.
void PopUpPackView::ShowIconPreview(bool downloaded) {
  const Pack* pack = CurrentPack();
  const auto& icons = packData.previewIcons;
  const bool show = pack && pack->IsPackValid(main_->assetManager) && downloaded && icons.size() >= 2;
  if (show) {
    // The pack's own bundle first; the catalogue may keep its previews with the icons.
    const std::string bundle = std::to_string(packData.packId);
    for (int i = 1; i <= 4; ++i) {
      // Slots count from 1 and names from 0. With three names, slots 1 to 3 take names 0 to 2 and
      // slot 4 is hidden; the check also keeps the index below from running past the end.
      const bool has = static_cast<size_t>(i) <= icons.size();
      // Fewer than four previews: the slots left over stay away and the row closes up.
      previewSlot[i]->SetActive(has);
      if (!has) continue;
      const std::string& name = icons[i - 1];
      previewImage[i]->sprite = main_->assetManager.HasSprite(bundle, name)
                                    ? AssetManager::SpriteKey(bundle, name)
                                    : AssetManager::SpriteKey(AssetManager::iconsBundleName, name);
    }
    iconAnim->ResetTrigger("FirstIn");
    iconAnim->SetTrigger("In");
  } else {
    // An earlier pack with fewer previews may have hidden some slots, so they are turned on again.
    for (int i = 1; i <= 4; ++i) previewSlot[i]->SetActive(true);
    iconAnim->ResetTrigger("In");
    iconAnim->SetTrigger("FirstIn");
  }
}

// Shows the one button that fits the way the pack is got, and stores the price that CanBuy and
// DownloadAndBuyPack use later. It is also the refresh after a video, a counter change or a video
// event, so it must be able to run again at any time.
void PopUpPackView::ShowCurrentCurrency(PackCurrency currency) {
  for (Node* b : {btnCointoGet, btnWatchtoGet, btnSharetoGet, btnInvitetoGet}) b->SetActive(false);
  // Set first, so a press on a pack shown as free never compares with another pack's price.
  currentPackPrice = main_->promosSystem.GetPromoPriceForPack(packData);
  // Free and initial packs use the coin button without its coin, whatever currency the header
  // names.
  if (packData.isFree() || packData.isInitialPack()) {
    btnCointoGet->SetActive(true);
    packCoinPrice->text = "FREE";
    coinIcon->SetActive(false);
    return;
  }
  const Pack* pack = CurrentPack();
  switch (currency) {
    case PackCurrency::Coin:
      btnCointoGet->SetActive(true);
      packCoinPrice->text = std::to_string(currentPackPrice);
      coinIcon->SetActive(true);
      break;
    case PackCurrency::Video: {
      btnWatchtoGet->SetActive(true);
      packWatchPrice->text = "FREE";
      // The count shown is capped at the price. With a price of 3 and one video watched it reads
      // "WATCH 3 VIDEOS" and "1/3"; if a promotion lowers the price to 2 after three videos, it
      // reads "2/2" and not "3/2".
      const int watched = pack ? pack->watchedVideoCount : 0;
      packWatchProgress->text =
          "WATCH " + std::to_string(currentPackPrice) + (currentPackPrice == 1 ? " VIDEO" : " VIDEOS") + " \u00B7 " +
          std::to_string(std::min(watched, currentPackPrice)) + "/" + std::to_string(currentPackPrice);
      const bool available = VideoReady();
      // Button, colour and animation follow the same flag, so a greyed button is also one that
      // cannot be pressed.
      if (auto* b = btnWatchtoGet->GetBehaviour<Button>()) b->interactable = available;
      if (auto* img = btnWatchtoGet->GetBehaviour<Image>()) img->color = available ? kWatchOn : kWatchOff;
      videoColorButton->SetTrigger(available ? "On" : "Off");
      break;
    }
    case PackCurrency::Share:
      btnSharetoGet->SetActive(true);
      packSharePrice->text = "SHARE TO PLAY";
      break;
    case PackCurrency::Invite: {
      btnInvitetoGet->SetActive(true);
      // With a price of 5 and 2 friends invited it reads "INVITE 3 TO PLAY"; at 5 or more, the
      // rest is zero or less and it reads "FREE".
      const int remaining = currentPackPrice - (pack ? pack->invitedUsersCount : 0);
      packInvitePrice->text = remaining <= 0 ? std::string("FREE") : "INVITE " + std::to_string(remaining) + " TO PLAY";
      break;
    }
  }
}

bool PopUpPackView::VideoReady() const {
  return main_->gameSupport->adsHandler->IsAdsAvailable(AdsHandler::AdsType::RewardedVideo) && main_->internetAvailable;
}

// Decides without changing anything: the offer says whether the press is allowed and the step says
// what it does next. Both the coin path and the earned path end in CanTakePack, the earned one
// with a price of 0.
PackAction PopUpPackView::CanBuy() const {
  PackAction action;
  const Pack* pack = CurrentPack();
  const PackSystem& packs = main_->packSystem;
  if (!pack) {
    action.offer.refusal = PackRefusal::NoPack;
    return action;
  }
  // A free pack is taken for nothing, whatever it is sold for.
  const PackCurrency currency = packData.isFree() ? PackCurrency::Coin : packData.GetCurrency();
  if (currency == PackCurrency::Coin) {
    action.offer = packs.CanTakePack(pack->packId, packData.isFree() ? 0 : currentPackPrice);
    return action;
  }
  // Earned: online first, then the way it is earned; taken for nothing once enough is.
  int earned = 0;
  // The missing connection is checked first, so an offline player hears of that and not of a
  // missing video or login.
  if (!main_->internetAvailable) action.offer.refusal = PackRefusal::NoInternet;
  else if (currency == PackCurrency::Video) {
    if (!main_->gameSupport->adsHandler->IsAdsAvailable(AdsHandler::AdsType::RewardedVideo))
      action.offer.refusal = PackRefusal::NoVideo;
    action.step = PackStep::WatchVideo;
    earned = pack->watchedVideoCount;
  } else {
    if (!main_->gameSupport->fbHandler->IsLoggedIn()) action.offer.refusal = PackRefusal::NotLoggedIn;
    action.step = currency == PackCurrency::Share ? PackStep::Share : PackStep::Invite;
    earned = currency == PackCurrency::Share ? pack->shareCount : pack->invitedUsersCount;
  }
  // Must return before the offer is replaced below, or the refusal set above would be lost.
  if (!action.Allowed()) return action;
  // The counters are compared with the price in force (a promotion may lower it).
  if (earned >= currentPackPrice) action.step = PackStep::Take;
  // Asked even when there is still something to earn, so that a pack that cannot be taken is
  // refused before the player spends a video, share or invitation on it.
  action.offer = packs.CanTakePack(pack->packId, 0);
  return action;
}

// The state check drops a press that arrives after the popup has moved to another mode or another
// popup lies above it.
void PopUpPackView::OnBuyPressed() {
  if (main_->gameStateManager.GetCurrentPopUpState() != GameState::PopUpGetNow) return;
  const PackAction action = CanBuy();
  if (!action.Allowed()) {
    ShowRefusal(action.offer);
    return;
  }
  switch (action.step) {
    case PackStep::Take:
      DownloadAndBuyPack();
      return;  // paid as it is taken
    case PackStep::WatchVideo:
      WatchVideoForPack();
      return;
    case PackStep::Share:
      ShareForPack();
      return;
    case PackStep::Invite:
      InviteForPack();
      return;
  }
}

// Each refusal either opens the popup that explains it, starts the login, or passes silently. The
// purchase is not resumed afterwards from here; the player presses again.
void PopUpPackView::ShowRefusal(const PackOffer& offer) {
  GameStateManager& states = main_->gameStateManager;
  switch (offer.refusal) {
    case PackRefusal::None:
    case PackRefusal::NoPack:
    case PackRefusal::Owned:
      return;  // a second press while the first take goes on
    case PackRefusal::NoVideo:
      return;  // the watch button is shown disabled
    // The second number is the coins the player has: at a price of 100 with 30 missing it is 70.
    // They are handed over before the popup is pushed, so it can open with the right amounts.
    case PackRefusal::NotEnoughCoins:
      if (auto* short_ = main_->uiManager ? main_->uiManager->Get<PopUpNotEnoughCoinView>() : nullptr)
        short_->SetNeeded(offer.price, offer.price - offer.missing);
      states.PushStatePopUp(GameState::PopUpNotEnoughCoin);
      return;
    case PackRefusal::NoInternet:
      states.PushStatePopUp(GameState::PopUpNoInternet);
      return;
    case PackRefusal::NotLoggedIn:
      main_->gameSupport->fbHandler->Login();
      return;
  }
}

// Input is off while the video is up, so each of the three outcomes has to turn it on again; a
// path that forgot it would leave the game deaf to touches. The first does so at the end of
// OnWatchVideoSuccess. The other two count nothing and redraw the button, and the last also shows
// a message.
void PopUpPackView::WatchVideoForPack() {
  GameEvents::OnEventSystemChanged(false);
  main_->gameSupport->adsHandler->ShowRewardedVideo(
      [this] { OnWatchVideoSuccess(); },
      [this] {
        GameEvents::OnEventSystemChanged(true);
        ShowCurrentCurrency(packData.GetCurrency());
      },
      [this] {
        GameEvents::OnEventSystemChanged(true);
        if (auto* generic = main_->uiManager ? main_->uiManager->Get<PopUpGenericView>() : nullptr)
          generic->SetText(ADV::Copy().GetCopy("STR_PU_VIDEOFAILED"), "OK");
        main_->gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
        ShowCurrentCurrency(packData.GetCurrency());
      });
}

// A share or invitation the player cancels gives input back without counting.
void PopUpPackView::ShareForPack() {
  GameEvents::OnEventSystemChanged(false);
  main_->gameSupport->fbHandler->ShareLink(main_->gameConfig->generalConfig.packShareLink, [this](bool shared) {
    if (shared) OnShareFinished();
    else GameEvents::OnEventSystemChanged(true);
  });
}

// The callback gets a number, since one request can reach several friends; zero or less counts as
// cancelled.
void PopUpPackView::InviteForPack() {
  GameEvents::OnEventSystemChanged(false);
  main_->gameSupport->fbHandler->InviteFriends([this](int invited) {
    if (invited > 0) OnInviteFinished(invited);
    else GameEvents::OnEventSystemChanged(true);
  });
}

// Counts on the pack record, then lets CheckPackCounter redraw or take the pack. Input comes back
// last, so no press can fall between the count and the take.
void PopUpPackView::OnWatchVideoSuccess() {
  Pack* pack = CurrentPack();
  if (pack) ++pack->watchedVideoCount;
  CheckPackCounter(PackCurrency::Video, pack ? pack->watchedVideoCount : 0);
  GameEvents::OnEventSystemChanged(true);
}

void PopUpPackView::OnShareFinished() {
  Pack* pack = CurrentPack();
  if (pack) ++pack->shareCount;
  CheckPackCounter(PackCurrency::Share, pack ? pack->shareCount : 0);
  GameEvents::OnEventSystemChanged(true);
}

// Adds the whole number at once, so a single request may meet the price or pass it.
void PopUpPackView::OnInviteFinished(int count) {
  Pack* pack = CurrentPack();
  if (pack) pack->invitedUsersCount += count;
  CheckPackCounter(PackCurrency::Invite, pack ? pack->invitedUsersCount : 0);
  GameEvents::OnEventSystemChanged(true);
}

void PopUpPackView::CheckPackCounter(PackCurrency currency, int count) {
  SaveTransaction together(ADV::Save());  // the counter with the pack it may unlock
  if (count < packData.price) ShowCurrentCurrency(currency);
  else DownloadAndBuyPack();
  // Runs in both branches, so a counter that has not reached its goal is saved too.
  main_->Save();
}

// Takes the pack, records the event, moves the tutorial on and starts the content, in that order.
// A refused take stops before the other steps.
void PopUpPackView::DownloadAndBuyPack() {
  const Pack* pack = CurrentPack();
  if (!pack) return;
  // Copied because the pack pointer is not used again after TakePack.
  const int64_t packId = pack->packId;
  PackSystem& packs = main_->packSystem;
  // Coins are the price only of a pack paid in coins; a free one, and one earned by videos,
  // shares or invitations, is taken for nothing.
  const bool paysCoins = packData.GetCurrency() == PackCurrency::Coin && !packData.isFree();
  // Pays the price last stored by ShowCurrentCurrency, which is the one the button showed.
  const PackOffer taken = packs.TakePack(packId, paysCoins ? currentPackPrice : 0);
  if (!taken.Allowed()) {
    ShowRefusal(taken);
    return;
  }
  // The last sticker position serves as the number of questions: positions 10, 25 and 40 give 40.
  // The empty check is needed because back() on an empty vector is undefined.
  const int questions = packData.stickerPosition.empty() ? 0 : packData.stickerPosition.back();
  main_->gameSupport->trackingHandler->TrackEvent("Pack.taken",
                                                  {{"packId", std::to_string(packData.packId)},
                                                   {"packName", packData.packName},
                                                   {"questionCount", std::to_string(questions)},
                                                   {"releaseDate", TrackingHandler::ReleaseDateText(packData)},
                                                   {"coins", std::to_string(taken.price)}});
  UserData& user = main_->userData;
  // Only a player still in the first tutorial state moves on, so a later purchase does not set
  // PurchaseOnePack again from here.
  if (user.IsInTutorialState(TutorialState::InitialState)) {
    user.UnsetTutorialState(TutorialState::InitialState);
    user.SetTutorialState(TutorialState::PurchaseOnePack);
    main_->SaveUserData();
  }
  StartContent(packId);
  GameEvents::OnAudioPlay(kSpendCoins);
}

void PopUpPackView::StartContent(int64_t packId) {
  PackSystem& packs = main_->packSystem;
  // A pack that ships with the app, or whose bundle is on disk already, shows about a second
  // of progress and needs no network; any other is downloaded.
  const bool onDisk = packs.ContentSourceOf(packId) == PackContentSource::Disk;
  // Set before the state change, because the progress panel reads it to decide whether to poll a
  // real download. A pack on disk gets the timed bar and a content request, an initial pack not on
  // disk the timed bar alone, and any other pack a real download.
  isFakeDownloading = onDisk || packData.isInitialPack();
  fakeDtBuff = 0;
  main_->gameStateManager.ChangeState(GameState::PopUpDownloadProgress);
  // After the change, so a download refused at once turns this panel into the failed one.
  if (onDisk || !packData.isInitialPack()) packs.RequestContent(packId);
}

// The bar's size is what it lacks from full width, so it runs from minus the width up to 0. With a
// width of 200, 25 percent gives 50 - 200 = -150, and 100 percent gives 0. Clamping keeps the
// timed bar from growing past its track.
void PopUpPackView::RenderPercent(int percent) {
  percent = std::clamp(percent, 0, 100);
  downloadPercentage->text = std::to_string(percent) + "%";
  downloadBar->rect.sizeDelta.x = percent * maxWidthBar / 100 - maxWidthBar;
}

// Moves whichever progress is running, the real one first if both flags are set. The base class
// runs before the null check so the popup's common work is done in either case.
void PopUpPackView::Update(float dt) {
  GameView::Update(dt);  // the back key (OnClosePressed)
  if (!main_) return;
  if (isDownloading) {
    const float progress = main_->downloadManager ? main_->downloadManager->GetDownloadProgress(RequestType::Asset) : 0;
    RenderPercent(static_cast<int>(progress * 100));
  } else if (isFakeDownloading) {
    fakeDtBuff += dt;
    // Seconds serve directly as the fraction: half a second shows 50%.
    RenderPercent(static_cast<int>(fakeDtBuff * 100));
    if (fakeDtBuff > 1.0f) {
      // Cleared before InitQuestions, so the questions are set up once and the next frame does not
      // come back here.
      isFakeDownloading = false;
      if (Pack* pack = CurrentPack()) main_->packSystem.InitQuestions(*pack, true);
    }
  }
}

void PopUpPackView::OnClosePressed() {
  if (!TopIsPackPanel()) return;
  main_->gameStateManager.PopStatePopUp();
  GameEvents::OnAudioPlay(kCloseButton);
}

void PopUpPackView::OnPlayPressed() {
  if (main_->gameStateManager.GetCurrentPopUpState() != GameState::PopUpPlay) return;
  // Set before the pop, since Hide reads it to leave out the closing sound and then clears it.
  isPlayPressed = true;
  main_->gameStateManager.PopStatePopUp();
  main_->gameStateManager.ChangeState(GameState::Gameplay);
  if (Pack* pack = CurrentPack()) {
    pack->isOpened = true;
    if (HomeView* home = main_->uiManager ? main_->uiManager->Get<HomeView>() : nullptr)
      home->ReorderMyPackFor(pack->packId);
    TrackingData& tracking = main_->gameSupport->trackingHandler->trackingData;
    tracking.lastPackName = packData.packName;
    tracking.lastQuestionOrder = pack->currentLevel;
    main_->Save();
  }
  GameEvents::OnAudioPlay(kPlayGame);
}

// The pack and the reason are stored before the state change, because the failed panel reads them
// through ShownFailure when it is drawn.
void PopUpPackView::ShowFailure(int64_t packId, DownloadFailure why) {
  failedPackId_ = packId;
  failure_ = why;
  main_->gameStateManager.ChangeState(GameState::PopUpDownloadFailed);
}

// A reason counts only for the pack it was stored for: a failure of pack 12 gives nothing while
// pack 15 is shown. A negative id means none is stored.
std::optional<DownloadFailure> PopUpPackView::ShownFailure() const {
  if (failedPackId_ < 0 || failedPackId_ != packData.packId) return std::nullopt;
  return failure_;
}

// Goes straight to StartContent and not through DownloadAndBuyPack, so nothing is paid and no
// second "Pack.taken" event is sent.
void PopUpPackView::OnRetryDownload() {
  if (main_->gameStateManager.GetCurrentPopUpState() != GameState::PopUpDownloadFailed) return;
  // The pack is the player's already: asking for it again costs nothing, and a bundle on disk
  // needs no connection.
  const bool onDisk = main_->packSystem.ContentSourceOf(packData.packId) == PackContentSource::Disk;
  if (main_->internetAvailable || onDisk) StartContent(packData.packId);
  else main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
  GameEvents::OnAudioPlay(kOKButton);
}

// The state changes to the sticker book first, and then the book is told to open at the season
// this pack belongs to.
void PopUpPackView::OnSeeCollectionPressed() {
  if (main_->gameStateManager.GetCurrentPopUpState() != GameState::PopUpCompleted) return;
  main_->gameStateManager.PopStatePopUp();
  main_->gameStateManager.ChangeState(GameState::StickerBook);
  GameEvents::OnAudioPlay(kOKButton);
  if (auto* book = main_->uiManager ? main_->uiManager->Get<StickerBookView>() : nullptr)
    book->ShowSeasonBook(packData.book);
}

// Turns a sticker id into its place in the strip: with ids 7, 9 and 12, id 9 gives 1. An id that
// is not in this pack falls back to the first place.
void PopUpPackView::RenderMissingSticker(int stickerId) {
  const auto& ids = packData.stickerIds;
  const auto it = std::find(ids.begin(), ids.end(), stickerId);
  stickerPackView->ShowMissing(it == ids.end() ? 0 : static_cast<int>(it - ids.begin()));
}

void PopUpPackView::OnUnlockSticker(int index) { stickerPackView->OnUnlockSticker(index); }

// Starts the closing animation and leaves the node active for it; DeactivateObject finishes the
// job. On an inactive node there is nothing to play, but isPlayPressed is still cleared, so it
// cannot silence a later close.
void PopUpPackView::Hide() {
  if (GetNode().ActiveSelf()) {
    anim->ResetTrigger("In");
    anim->SetTrigger("Out");
    closing_ = true;
    if (!isPlayPressed) GameEvents::OnAudioPlay(kClosePopUp);
  }
  isPlayPressed = false;
}

// Acts only while a close is under way, so an "Out" that ends after the popup was shown again does
// not switch it off.
void PopUpPackView::DeactivateObject() {
  if (!closing_) return;
  closing_ = false;
  GetNode().SetActive(false);
}

// Redraws the get buttons in any mode. They sit inside the PopUpGetNow panel, so in the other
// modes the change stays out of sight.
void PopUpPackView::OnVideoEventChanged() { ShowCurrentCurrency(packData.GetCurrency()); }

// The listening_ flag keeps a repeated enable from subscribing twice, which would run the handlers
// twice per event.
void PopUpPackView::OnEnable() {
  if (listening_) return;
  listening_ = true;
  GameEvents::add_onBoosterVideoEvent(
      GameEvents::onBoosterVideoEventHandler::Bind<&PopUpPackView::OnVideoEventChanged>(this));
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&PopUpPackView::OnInternetChanged>(this));
}

// Removes the same method and object pairs that OnEnable added. Both lists must be kept in step,
// or a handler would stay subscribed while the popup is disabled.
void PopUpPackView::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  GameEvents::remove_onBoosterVideoEvent(
      GameEvents::onBoosterVideoEventHandler::Bind<&PopUpPackView::OnVideoEventChanged>(this));
  GameEvents::remove_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&PopUpPackView::OnInternetChanged>(this));
}
