/*
 * Runs the question screen: header, level path, picture, booster panels, end card, notice and
 * banner room. Bind looks up the template's nodes and wires the buttons once; OnEnable then
 * subscribes to game events and resets whatever the last visit left behind, and OnDisable
 * unsubscribes. SetNextLevel fills the screen for a question, and ShowPackComplete swaps it for
 * the end card. Booster panels open and close through OnBooster, which keeps the shown flags, the
 * tap-catching area and the auto-close timer in step. Presses that change the game are passed on
 * to the board.
 */
#include "quiz/GameplayUIView.h"

#include <algorithm>
#include <cstdint>

#include "config/GameConfig.h"
#include "content/AssetManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "framework/anim/Animator.h"
#include "framework/render/ImageBank.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/Text.h"
#include "packs/Pack.h"
#include "quiz/QuestionBoard.h"
#include "stickers/StickerPackView.h"
#include "stickers/StickerSystem.h"

using namespace ADVFramework;

namespace {

// The path shows a window of at most this many levels, which RenderJourney slides along a longer
// pack.
constexpr int kPathPoints = 7;
// Distance from one point to the next; the track and progress lengths are multiples of it.
constexpr float kPointWidth = 78;
// Counted from the last panel movement, since OnBooster restarts the timer.
constexpr float kAutoCloseSeconds = 5;
constexpr float kNoticeSeconds = 3;

// Splits 0xRRGGBB into channels from 0 to 1: 0x298656 gives red 0x29 = 41 / 255, about 0.16, green
// 134 / 255 and blue 86 / 255.
constexpr Color Hex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}
// The path's looks: solved, current, still to come; and a video button that cannot be used.
constexpr Color kDone = Hex(0x298656);
constexpr Color kCurrent = Hex(0xc94b30);  // the palette's accent: its number is small white text
constexpr Color kAhead = Hex(0xffffff);
constexpr Color kAheadBorder = Hex(0x686d8b);
constexpr Color kWhite = Hex(0xffffff);
constexpr Color kVideo = Hex(0x3067de);
constexpr Color kDisabled = Hex(0xc9ced6);
// The end card's way home: quiet below the next pack, the main button when it is the only one.
constexpr Color kPrimaryButton = Hex(0x298656);
constexpr Color kQuietButton = Hex(0xe8f6ff);
constexpr Color kQuietText = Hex(0x3067de);

Text* TextAt(Node* n) { return n ? n->GetBehaviour<Text>() : nullptr; }

}  // namespace

// Collects all nodes first and checks bind.Ok() once, so nothing below that check has to test a
// required node for null. Listeners, path points and prices come only after the check.
void GameplayUIView::Bind(Main& main, QuestionBoard& board, std::span<const Booster> boosters, ViewBinding& bind) {
  main_ = &main;
  board_ = &board;
  title_ = bind.Require<Text>("Screen/Header/Title");
  level_ = bind.Require<Text>("Screen/Header/Level");
  coinAmount_ = bind.Require<Text>("Screen/Header/CoinCounter/Amount");
  coinIcon_ = bind.RequireChild("Screen/Header/CoinCounter/Coin");
  coinAnim_ = bind.Require<Animator>("Screen/Header/CoinCounter");
  points_ = bind.RequireChild("Screen/Journey/Points");
  track_ = bind.RequireChild("Screen/Journey/Track");
  progress_ = bind.RequireChild("Screen/Journey/Progress");
  checkPoint = bind.RequireChild("Screen/CheckPoint");
  iconAnim_ = bind.Require<Animator>("Screen/PictureArea/Card");
  picture_ = bind.Require<Image>("Screen/PictureArea/Card/Picture");
  missing_ = bind.RequireChild("Screen/PictureArea/Card/Missing");
  sparkles_ = bind.Require<ParticleSystem>("Screen/PictureArea/Card/Sparkles");
  askPanel_ = bind.Require<Animator>("Screen/LeftPanel");
  // Bind may run again: the old rows would otherwise stay and every booster would be listed twice.
  boosters_.clear();
  std::vector<Button*> toggles;
  for (const Booster& b : boosters) {
    const std::string panel = std::string("Screen/") + b.panel, flyout = panel + "/" + b.flyout;
    // The video button is looked up only for boosters that can be paid by video; for the others it
    // stays null, and the code that walks the panels has to expect that.
    boosters_.push_back({&b, bind.Require<Animator>(panel), bind.RequireChild(flyout),
                         bind.Require<Text>(flyout + "/UseCoins/Price"),
                         b.byVideo ? bind.Require<Button>(flyout + "/UseVideo") : nullptr});
    // Kept in the same order as boosters_, because the listeners below pair the two by index.
    toggles.push_back(bind.Require<Button>(panel + "/" + b.toggle));
  }
  areaTouch_ = bind.RequireChild("Screen/AreaTouch");
  removeControl_ = bind.RequireChild("Screen/Remove");
  keyboard_ = bind.RequireChild("Screen/Keyboard");
  packComplete_ = bind.RequireChild("Screen/PackComplete");
  completeMessage_ = bind.Require<Text>("Screen/PackComplete/Message");
  completeEarned_ = bind.RequireChild("Screen/PackComplete/Earned");
  completeEarnedLabel_ = bind.Require<Text>("Screen/PackComplete/Earned/Label");
  completeStickers_ = bind.RequireChild("Screen/PackComplete/Stickers");
  completeStickersCaption_ = bind.Require<Text>("Screen/PackComplete/Stickers/Caption");
  Node* strip = bind.RequireChild("Screen/PackComplete/Stickers/Strip");
  completeNext_ = bind.RequireChild("Screen/PackComplete/Next");
  completeNextLabel_ = bind.Require<Text>("Screen/PackComplete/Next/Label");
  completeHome_ = bind.RequireChild("Screen/PackComplete/Home");
  completeHomeImage_ = bind.Require<Image>("Screen/PackComplete/Home");
  completeHomeLabel_ = bind.Require<Text>("Screen/PackComplete/Home/Label");
  auto* next = bind.Require<Button>("Screen/PackComplete/Next");
  auto* home = bind.Require<Button>("Screen/PackComplete/Home");
  adsBanner_ = bind.RequireChild("Screen/AdsBanner");
  notice_ = bind.RequireChild("Screen/ShareNotice");
  noticeLabel_ = bind.Require<Text>("Screen/ShareNotice/Label");
  auto* area = bind.Require<Button>("Screen/AreaTouch");
  auto* remove = bind.Require<Button>("Screen/Remove");
  if (!bind.Ok()) return;

  // Several boosters may share one side panel, so each panel is listed once here; the ask panel
  // comes first and belongs to no booster.
  sidePanels_ = {askPanel_};
  for (size_t i = 0; i < boosters_.size(); ++i) {
    BoosterPanel& p = boosters_[i];
    const BoosterType type = p.booster->type;
    // The listener keeps the booster's type rather than a pointer into boosters_, which would
    // dangle once the vector is refilled.
    toggles[i]->onClick.AddListener([this, type] { OnBoosterToggled(type); });
    if (std::find(sidePanels_.begin(), sidePanels_.end(), p.panel) == sidePanels_.end()) sidePanels_.push_back(p.panel);
    // A panel's animation ending is what lets the next toggle through.
    for (const char* state : {p.booster->showTrigger, p.booster->hideTrigger})
      p.panel->OnStateEnd(state, [this] { SetAnimating(false); });
    // A closed flyout is put away: faded out where it slid to, it would still take taps there
    // (on a wide screen, over the board).
    p.panel->OnStateEnd(p.booster->hideTrigger, [this] { PutAwayFlyouts(); });
  }
  area->onClick.AddListener([this] { OnAreaTouched(); });
  remove->onClick.AddListener([this] { board_->OnRemoveKey(); });
  // The pack's end card leads on to the next pack, or home.
  home->onClick.AddListener([this] { board_->OnBackPressed(); });
  next->onClick.AddListener([this] {
    // Zero means that no unfinished pack is left.
    if (nextPackId_) board_->OnNextPackPressed(nextPackId_);
  });
  // Added only once, so a second Bind does not stack another strip on the same node.
  if (!completeStickerStrip_) completeStickerStrip_ = strip->AddBehaviour<StickerPackView>();
  // Where the template puts the way home and the next pack, and the card's height with both.
  homeBelowNext_ = completeHome_->rect.anchoredPosition.y;
  // These three values are the template's own layout. ShowPackComplete moves the way home and
  // resizes the card, and works from these each time so that repeated calls do not drift.
  nextAt_ = completeNext_->rect.anchoredPosition.y;
  cardHeight_ = packComplete_->rect.sizeDelta.y;
  if (ADV::HasPrefab())
    for (int i = 0; i < kPathPoints; ++i) MakePoint();
  RefreshPrices();
}

// Adds one point to the path, or logs and returns null when the template cannot be made.
// pointNodes_ may therefore hold fewer than kPathPoints, and RenderJourney loops over its real
// size.
Node* GameplayUIView::MakePoint() {
  std::string error;
  Node* point = ADV::Prefab().Library().Instantiate("journey_point", *points_, &error);
  if (!point) {
    Logger::Error("question screen: " + error);
    return nullptr;
  }
  point->SetName("Point" + std::to_string(pointNodes_.size() + 1));
  pointNodes_.push_back(point);
  return point;
}

// Does nothing before Bind has set main_. The listening_ flag keeps a second enable from
// subscribing twice, while the resets below run on each enable.
void GameplayUIView::OnEnable() {
  if (!main_) return;
  if (!listening_) {
    GameEvents::add_onAddCoinsEvent(GameEvents::onAddCoinsEventHandler::Bind<&GameplayUIView::OnAddCoins>(this));
    GameEvents::add_onParticleFinishedEvent(
        GameEvents::onParticleFinishedEventHandler::Bind<&GameplayUIView::OnParticleFinished>(this));
    GameEvents::add_onWrongAnswerEvent(
        GameEvents::onWrongAnswerEventHandler::Bind<&GameplayUIView::OnWrongAnswer>(this));
    GameEvents::add_onInternetChangedEvent(
        GameEvents::onInternetChangedEventHandler::Bind<&GameplayUIView::OnInternetChanged>(this));
    GameEvents::add_onAdsRemoveEvent(GameEvents::onAdsRemoveEventHandler::Bind<&GameplayUIView::OnAdsRemoved>(this));
    listening_ = true;
  }
  // Panels may have been left open or halfway through a slide when the screen was last hidden.
  ResetBoosterCondition();
  wrongCounter = 0;
  RefreshPrices();
  // The saved balance replaces whatever the counter showed last, including coins that landed while
  // this screen was not listening.
  SetCoinText(main_->userData.coin);
  OnToggleAds(adsRemoved_);
  notice_->SetActive(false);  // its hiding task stopped with the screen
  // Flying coins aim at this screen's counter while it is up.
  GameEvents::OnChangeTargetParticle(coinIcon_);
}

void GameplayUIView::OnDisable() {
  if (!listening_) return;
  GameEvents::remove_onAddCoinsEvent(GameEvents::onAddCoinsEventHandler::Bind<&GameplayUIView::OnAddCoins>(this));
  GameEvents::remove_onParticleFinishedEvent(
      GameEvents::onParticleFinishedEventHandler::Bind<&GameplayUIView::OnParticleFinished>(this));
  GameEvents::remove_onWrongAnswerEvent(
      GameEvents::onWrongAnswerEventHandler::Bind<&GameplayUIView::OnWrongAnswer>(this));
  GameEvents::remove_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&GameplayUIView::OnInternetChanged>(this));
  GameEvents::remove_onAdsRemoveEvent(GameEvents::onAdsRemoveEventHandler::Bind<&GameplayUIView::OnAdsRemoved>(this));
  listening_ = false;
  // With no target, the coin effect lands its flying coins on its next update instead of steering
  // them to a hidden counter.
  GameEvents::OnChangeTargetParticle(nullptr);
}

// Closes an open booster panel after five seconds. If a slide is under way at that moment the
// close is skipped, and since the timer restarts in either case, the next try comes a full
// interval later.
void GameplayUIView::Update(float dt) {
  dtBuff += dt;
  if (dtBuff < kAutoCloseSeconds) return;
  if (!isAnimating) HideAnyShownBooster();
  dtBuff = 0;
}

// --- title, path, picture ---

void GameplayUIView::SetNextLevel(const Pack& pack, const AssetManager& assetManager) {
  // Set before RenderJourney, which looks the pack up again by this id.
  packId_ = pack.packId;
  const std::string name = main_->packSystem.GetPackNameForId(pack.packId);
  title_->text = name.empty() ? "Pack " + std::to_string(pack.packId) : name;
  // Undoes what ShowPackComplete hid, since the same screen goes on to serve the next pack.
  packComplete_->SetActive(false);
  iconAnim_->GetNode().SetActive(true);
  for (Animator* panel : sidePanels_) panel->GetNode().SetActive(true);
  keyboard_->SetActive(true);

  pictureKey_.clear();
  const Question* q = pack.GetQuestion(pack.currentLevel);
  if (q && !q->imageName.empty()) {
    const std::string bundle = std::to_string(pack.packId);
    // The pack id is part of the key, so equal image names in two packs do not collide: image
    // "cat" of pack 3 becomes "pack/3/cat".
    const std::string key = "pack/" + bundle + "/" + q->imageName;
    ImageBank* bank = ADV::Images();
    // The bundle is read only when the bank does not hold the picture yet.
    if (bank && !bank->Has(key))
      if (auto bytes = assetManager.GetSprite(bundle, q->imageName)) bank->Put(key, std::move(*bytes));
    // Asked again after the Put, so the key is used only if the bank really has the picture;
    // otherwise it stays empty and the placeholder shows.
    if (bank && bank->Has(key)) pictureKey_ = key;
  }
  // A picture that is not in the bundle leaves a placeholder rather than an empty card.
  picture_->sprite = pictureKey_;
  picture_->GetNode().SetActive(!pictureKey_.empty());
  missing_->SetActive(pictureKey_.empty());
  RenderJourney(pack.currentLevel);
}

// Redraws the whole path around the current level. An unknown pack gives a total of 0, which hides
// every point as well as the track and the progress bar.
void GameplayUIView::RenderJourney(int currentLevel) {
  const Pack* pack = main_->packSystem.GetPack(packId_);
  const int total = pack ? pack->GetQuestionLength() : 0;
  const bool finished = pack && pack->isFinished;
  const PackHeaderData* header = main_->packSystem.GetPackHeader(packId_);
  const int shown = std::min(kPathPoints, total);
  level_->text = finished ? "Completed" : "Level " + std::to_string(currentLevel) + " of " + std::to_string(total);
  // Puts the current level in the middle of the window except near the ends. With 20 levels, level
  // 10 starts the window at 7 (7 to 13), level 1 at 1, and level 19 at 14 (14 to 20). A pack
  // shorter than the window starts at 1, because the inner max keeps the upper bound from falling
  // below the lower one.
  journeyStart_ = std::clamp(currentLevel - kPathPoints / 2, 1, std::max(1, total - kPathPoints + 1));
  for (int i = 0; i < static_cast<int>(pointNodes_.size()); ++i) {
    Node* point = pointNodes_[i];
    point->SetActive(i < shown);
    if (i >= shown) continue;
    const int level = journeyStart_ + i;
    // In a finished pack every point counts as solved, whatever currentLevel says, and none is
    // drawn as current.
    const bool done = finished || level < currentLevel;
    const bool current = !done && level == currentLevel;
    Node* dot = point->Find("Dot");
    dot->rect.sizeDelta = current ? Vec2{58, 58} : Vec2{46, 46};
    auto* image = dot->GetBehaviour<Image>();
    image->color = done ? kDone : current ? kCurrent : kAhead;
    // Half the side turns the square into a circle, so it has to follow the size set above.
    image->cornerRadius = dot->rect.sizeDelta.x / 2;
    Text* number = TextAt(dot->Find("Number"));
    number->text = std::to_string(level);
    number->color = done || current ? kWhite : kAheadBorder;
    number->fontSize = current ? 28 : 22;
    // Marks levels still ahead, or current, that the pack header lists as sticker positions. Level
    // 1 never gets the mark, even if it is listed.
    const bool gift = header && !done &&
                      std::find(header->stickerPosition.begin(), header->stickerPosition.end(), level) !=
                          header->stickerPosition.end() &&
                      level != 1;
    point->Find("Gift")->SetActive(gift);
  }
  // Points have one gap fewer than their number: seven points give 6 * 78 = 468.
  const float width = static_cast<float>(std::max(0, shown - 1)) * kPointWidth;
  track_->rect.sizeDelta.x = width;
  track_->SetActive(shown > 1);
  // Counts the gaps already covered: level 10 in a window that starts at 7 gives 3, so the bar is
  // 3 * 78 = 234 long. A finished pack fills the whole track.
  const int reached = finished ? shown - 1 : std::clamp(currentLevel - journeyStart_, 0, std::max(0, shown - 1));
  progress_->rect.anchoredPosition.x = -width / 2;
  progress_->rect.sizeDelta.x = static_cast<float>(reached) * kPointWidth;
  progress_->SetActive(shown > 1 && reached > 0);
}

// Gives one point the solved look that RenderJourney would give it, and pops it, without redrawing
// the path; the progress bar and the next point wait for the next RenderJourney. The level is
// turned into a window index, so level 10 in a window from 7 is point 3, and a level outside the
// window or on a hidden point is ignored.
void GameplayUIView::ChangeCurrentPointCond(int level) {
  const int i = level - journeyStart_;
  if (i < 0 || i >= static_cast<int>(pointNodes_.size()) || !pointNodes_[i]->ActiveSelf()) return;
  Node* dot = pointNodes_[i]->Find("Dot");
  dot->rect.sizeDelta = {46, 46};
  auto* image = dot->GetBehaviour<Image>();
  image->color = kDone;
  image->cornerRadius = 23;
  Text* number = TextAt(dot->Find("Number"));
  number->color = kWhite;
  number->fontSize = 22;
  pointNodes_[i]->GetBehaviour<Animator>()->SetTrigger("Pop");
}

void GameplayUIView::ShowRemove(bool shown) { removeControl_->SetActive(shown); }

// Replaces the question with the end card. The card is filled completely before it is shown, and
// SetNextLevel later brings the hidden parts back.
void GameplayUIView::ShowPackComplete(const Pack& pack) {
  PackSystem& packs = main_->packSystem;
  const std::string name = packs.GetPackNameForId(pack.packId);
  completeMessage_->text = "You solved all " + std::to_string(pack.GetQuestionLength()) + " pictures" +
                           (name.empty() ? "." : " of " + name + ".");
  // What the pack brought: its coins (a record from before they were counted has none to show)
  // and its stickers, won ones in colour.
  completeEarned_->SetActive(pack.coinsEarned > 0);
  completeEarnedLabel_->text = "🪙 +" + std::to_string(pack.coinsEarned) + " coins earned";
  const PackHeaderData* header = packs.GetPackHeader(pack.packId);
  const int stickers = header ? static_cast<int>(header->stickerIds.size()) : 0;
  // The strip needs the template library to be filled, so without one the whole sticker section
  // stays hidden.
  completeStickers_->SetActive(stickers > 0 && ADV::HasPrefab());
  if (stickers > 0 && ADV::HasPrefab()) {
    completeStickerStrip_->Fill(main_->stickerSystem, header->stickerIds);
    int won = 0;
    for (int id : header->stickerIds) won += main_->stickerSystem.GetSticker(id).isUnlocked ? 1 : 0;
    completeStickersCaption_->text =
        std::to_string(won) + " OF " + std::to_string(stickers) + (stickers == 1 ? " STICKER WON" : " STICKERS WON");
  }
  // The next pack not finished, through its own pack popup; with none left, home is the way.
  nextPackId_ = packs.NextPackToPlay(pack.packId);
  const std::string nextName = nextPackId_ ? packs.GetPackNameForId(nextPackId_) : "";
  completeNext_->SetActive(nextPackId_ != 0);
  completeNextLabel_->text = "Next pack: " + (nextName.empty() ? "Pack " + std::to_string(nextPackId_) : nextName);
  // The label's fixed start, "Next pack: ", takes 11 of the 22, so a pack name longer than 11
  // bytes gets the smaller font.
  completeNextLabel_->fontSize = completeNextLabel_->text.size() > 22 ? 30 : 36;
  // Without a next pack the way home takes its place and the card ends below it.
  completeHome_->rect.anchoredPosition.y = nextPackId_ ? homeBelowNext_ : nextAt_;
  // The card loses exactly the distance the way home moved up: with the two buttons 100 apart it
  // becomes 100 shorter.
  packComplete_->rect.sizeDelta.y = nextPackId_ ? cardHeight_ : cardHeight_ - (homeBelowNext_ - nextAt_);
  completeHomeImage_->color = nextPackId_ ? kQuietButton : kPrimaryButton;
  completeHomeLabel_->color = nextPackId_ ? kQuietText : kWhite;
  iconAnim_->GetNode().SetActive(false);
  // Nothing is left to help with or to type: the end card stands alone.
  for (Animator* panel : sidePanels_) panel->GetNode().SetActive(false);
  keyboard_->SetActive(false);
  packComplete_->SetActive(true);
  ShowRemove(false);
}

// Shows a message for three seconds. A new one replaces the old text at once and gets its own full
// time.
void GameplayUIView::ShowNotice(const std::string& text) {
  noticeLabel_->text = text;
  notice_->SetActive(true);
  StartTask(HideNoticeAfter(++noticeSerial_, kNoticeSeconds));
}

// Hides the notice only if no newer one has come since. If a second notice appears 2 s after the
// first, the first task wakes at 3 s, finds serial 1 against 2 and leaves it up; the second task
// hides it at 5 s.
FrameTask GameplayUIView::HideNoticeAfter(int serial, float seconds) {
  co_await Wait(seconds);
  if (serial == noticeSerial_) notice_->SetActive(false);
}

bool GameplayUIView::NoticeShown() const { return notice_ && notice_->ActiveSelf(); }

// Returns a reference, so the empty text used before Bind has to be a static that outlives the
// call.
const std::string& GameplayUIView::NoticeText() const {
  static const std::string none;
  return noticeLabel_ ? noticeLabel_->text : none;
}

// Clears all of the picture's triggers before setting the new one, so that one set earlier and not
// yet used cannot play after it.
void GameplayUIView::SetPictureTrigger(const char* trigger) {
  for (const char* t : {"NextOut", "NextIn", "SkipOut", "SkipIn", "Wobble"}) iconAnim_->ResetTrigger(t);
  iconAnim_->SetTrigger(trigger);
}

float GameplayUIView::PictureClipLength(const char* clip) const { return iconAnim_->GetClipLength(clip); }

void GameplayUIView::PlaySparkles() { sparkles_->Play(); }

// --- coins ---

void GameplayUIView::SetCoinText(int coins) {
  // The amount on screen, kept apart from the saved balance: while coins are flying the two
  // differ, and OnAddCoins counts up from this one.
  shownCoins_ = coins;
  coinAmount_->text = std::to_string(std::max(0, coins));
}

void GameplayUIView::OnAddCoins(int coin) {
  // Widened: the event carries what was asked for, which may be far past what was paid.
  SetCoinText(static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(shownCoins_) + coin, 0, UserData::MAX_COINS)));
  // Each landing coin raises its own event, so the counter bumps once per coin.
  coinAnim_->SetTrigger("Bump");
}

// Ends a burst on the saved balance, which corrects any difference left by the clamp in OnAddCoins
// or by a request that was not paid in full.
void GameplayUIView::OnParticleFinished() { SetCoinText(main_->userData.coin); }

// --- boosters ---

void GameplayUIView::RefreshPrices() {
  // Prices come from the configuration through the board, so the texts stay as they are until all
  // of these exist.
  if (!main_ || !main_->gameConfig || !board_) return;
  for (const BoosterPanel& p : boosters_)
    if (p.price) p.price->text = std::to_string(board_->PriceOf(*p.booster));
}

// Switches the video buttons together, in behaviour and in colour. Boosters paid in coins only
// have no such button and are skipped.
void GameplayUIView::SetVideoButtons(bool available) {
  for (const BoosterPanel& p : boosters_) {
    if (!p.video) continue;
    p.video->interactable = available;
    if (auto* image = p.video->GetNode().GetBehaviour<Image>()) image->color = available ? kVideo : kDisabled;
  }
}

// True only when there is at least one video booster and all of their buttons can be pressed; a
// table without any gives false.
bool GameplayUIView::VideoButtonsInteractable() const {
  bool any = false;
  for (const BoosterPanel& p : boosters_) {
    if (!p.booster->byVideo) continue;
    if (!p.video || !p.video->interactable) return false;
    any = true;
  }
  return any;
}

// Null when the type has no row, as for BoosterType::None. The pointer leads into boosters_ and is
// valid only until Bind refills it.
const GameplayUIView::BoosterPanel* GameplayUIView::PanelOf(BoosterType type) const {
  for (const BoosterPanel& p : boosters_)
    if (p.booster->type == type) return &p;
  return nullptr;
}

bool GameplayUIView::BoosterShown(BoosterType type) const {
  const BoosterPanel* p = PanelOf(type);
  return p && p->shown;
}

bool GameplayUIView::AnyBoosterShown() const {
  return std::any_of(boosters_.begin(), boosters_.end(), [](const BoosterPanel& p) { return p.shown; });
}

// Matches every flyout to its shown flag instead of hiding them all, because a hide can end after
// another booster has been opened and that flyout must stay.
void GameplayUIView::PutAwayFlyouts() {
  for (const BoosterPanel& p : boosters_)
    if (p.flyout) p.flyout->SetActive(p.shown);
}

// The one place where a panel opens or closes. It sets isAnimating, which the end of the panel's
// show or hide state clears again, and restarts the auto-close timer.
void GameplayUIView::OnBooster(BoosterType type, bool shouldShow) {
  BoosterPanel* p = PanelOf(type);
  if (!p) return;
  // Woken before the slide starts, since PutAwayFlyouts switched it off after the last close.
  if (shouldShow && p->flyout) p->flyout->SetActive(true);
  p->panel->SetTrigger(shouldShow ? p->booster->showTrigger : p->booster->hideTrigger);
  // Has to change before AnyBoosterShown is asked below, or the tap-catching area would follow the
  // old state.
  p->shown = shouldShow;
  GameEvents::OnAudioPlay(shouldShow ? SFXState::OpenPopUp : SFXState::ClosePopUp);
  isAnimating = true;
  dtBuff = 0;
  // While a panel is out, a tap anywhere else closes it.
  areaTouch_->SetActive(AnyBoosterShown());
  // Whether a video can be watched may have changed since the last opening, so the board is asked
  // again each time a panel opens.
  if (shouldShow) board_->OnBoosterVideoHandler();
}

// Taps during a slide are dropped. The check stands only at the entry: closing the other booster
// sets isAnimating as well, and the tapped one must still open in the same call.
void GameplayUIView::OnBoosterToggled(BoosterType type) {
  if (isAnimating) return;
  HideAnotherBooster(type);
  OnBooster(type, !BoosterShown(type));
}

void GameplayUIView::OnAreaTouched() { HideAnyShownBooster(); }

// Closes the first open booster in table order and stops there; with none open it does nothing, so
// the timer may call it freely.
void GameplayUIView::HideAnyShownBooster() {
  for (const BoosterPanel& p : boosters_)
    if (p.shown) return OnBooster(p.booster->type, false);
}

void GameplayUIView::HideAnotherBooster(BoosterType current) {
  for (const BoosterPanel& p : boosters_)
    if (p.shown && p.booster->type != current) return OnBooster(p.booster->type, false);
}

// Puts the panels straight into their resting state, without the slide, sound or events of a
// normal close.
void GameplayUIView::ResetBoosterCondition() {
  for (Animator* panel : sidePanels_) panel->Play("Idle");
  for (BoosterPanel& p : boosters_) p.shown = false;
  // Needs the shown flags cleared first, as it switches each flyout by its flag.
  PutAwayFlyouts();
  // An animation cut short by leaving the screen never reported its end.
  isAnimating = false;
  dtBuff = 0;
  if (areaTouch_) areaTouch_->SetActive(false);
}

void GameplayUIView::OnBackKey() {
  // Every open panel closes (in table order); with none open, the question is left.
  bool closed = false;
  for (const BoosterPanel& p : boosters_) {
    if (!p.shown) continue;
    OnBooster(p.booster->type, false);
    closed = true;
  }
  // With a popup open the question is not left from here, even when no panel was closed.
  if (!closed && main_->gameStateManager.GetCurrentPopUpState() == GameState::None) board_->OnBackPressed();
}

// Nudges the player on every second wrong answer: the first only raises the counter, the second
// resets it and nudges. Entering the screen starts the count again.
void GameplayUIView::OnWrongAnswer() {
  const bool second = wrongCounter >= 1;
  ++wrongCounter;
  if (!second) return;
  wrongCounter = 0;
  // Both ends are included, so three boosters give four equally likely results: 0 for the ask
  // panel and 1 to 3 for the boosters.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(boosters_.size()));
  Nudge(pick(random_));
}

// Takes 1 for the first booster in the table; 0 or a number past the end nudges the ask panel.
void GameplayUIView::Nudge(int which) {
  if (which >= 1 && which <= static_cast<int>(boosters_.size())) {
    const BoosterPanel& p = boosters_[static_cast<size_t>(which - 1)];
    p.panel->SetTrigger(p.booster->nudgeTrigger);
  } else if (askPanel_) {
    askPanel_->SetTrigger("NudgeAsk");
  }
}

// --- connectivity and the banner's room ---

void GameplayUIView::OnInternetChanged(bool) {
  // Passes on the remembered purchase state, because only the connection has changed; the
  // connection itself is read from main_ there.
  OnToggleAds(adsRemoved_);
  board_->OnBoosterVideoHandler();
}

void GameplayUIView::OnToggleAds(bool adsRemoved) {
  // Remembered before the early return, so a call made too soon still counts when OnEnable or a
  // connection change applies it again.
  adsRemoved_ = adsRemoved;
  if (!adsBanner_ || !main_ || !main_->gameConfig) return;
  const AdsConfig& ads = main_->gameConfig->adsConfig;
  // Room for the banner is kept only while ads are not removed, a real or fake footer banner is
  // enabled, and the device is online.
  adsBanner_->SetActive(!adsRemoved && (ads.footerBannerAdsEnabled || ads.fakeFooterBannerAdsEnabled) &&
                        main_->internetAvailable);
}

bool GameplayUIView::BannerRoomShown() const { return adsBanner_ && adsBanner_->ActiveSelf(); }
