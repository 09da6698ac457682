/*
 * Drives the home screen: it binds the template's nodes, fills the promo pager, daily missions,
 * pack rows, browse grid and owned-pack strip, and turns presses into state changes or opened
 * packs. Initialize has to succeed before the view is shown, because the rest works on the
 * pointers it binds. The new, popular and owned rows get real tiles up front, while the browse
 * grid keeps only headers in browse_ and borrows pooled tiles for the rows in view. Update polls
 * the width, the scroll position and the mission version, while game events bring in purchases,
 * coins and tutorial steps.
 */
#include "home/HomeView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analytics/TrackingHandler.h"
#include "config/CopyManager.h"
#include "content/AssetManager.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameSupport.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "framework/anim/Animator.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/HorizontalLayoutGroup.h"
#include "framework/pool/ObjectPool.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameContext.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "home/CrossPromoBanner.h"
#include "home/DailyMissionItem.h"
#include "home/HomeLayoutSetting.h"
#include "home/PackViewItem.h"
#include "home/PromoViewItem.h"
#include "home/SnaptoObject.h"
#include "packs/PackHeaderData.h"
#include "popups/PopUpGenericView.h"

using namespace ADVFramework;

namespace {

constexpr const char* kPackTile = "pack_tile";
constexpr const char* kMyPackTile = "my_pack_tile";
constexpr const char* kPromoItem = "promo_item";
constexpr const char* kBullet = "promo_bullet";
constexpr const char* kDailyItem = "daily_mission_item";
// Upper limit of the counter while OnAddCoin moves it; it bounds the number drawn, not the
// player's balance.
constexpr int kMaxCoinsShown = 999999;
// The right padding of the own-pack strip while it is still empty (the tutorial's first step).
constexpr float kTutorialStripPadding = 30;
constexpr float kPromoAutoAdvanceSeconds = 5;

// A null node, or one without a Button, is skipped without an error, so a lookup that finds
// nothing can be passed straight in, as the social links do.
void OnClick(Node* node, std::function<void()> f) {
  if (auto* b = node ? node->GetBehaviour<Button>() : nullptr) b->onClick.AddListener(std::move(f));
}

template <class T>
bool Contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

HomeView::HomeView() = default;

HomeView::~HomeView() = default;

// Binds first and builds afterwards: a template that lacks a required node makes this return false
// before any tile, listener or promotion exists. The later steps depend on their order, since
// tiles must exist before they can be bounced or sorted, and the layout is sized once the rows and
// promotions are in place.
bool HomeView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  const std::string content = "ViewPortScroll/Content/";
  coinText = bind.Require<Text>("TitleBar/CoinBadge/Amount");
  Node* settings = bind.RequireChild("TitleBar/Settings");
  stickerButton = bind.RequireChild("TitleBar/StickerButton");
  stickerAnim = bind.Require<Animator>("TitleBar/StickerButton");
  stickerBookNewIcon = bind.RequireChild("TitleBar/StickerButton/NewIcon");
  videoIcon = bind.RequireChild("VideoIcon");
  videoReward = bind.Require<Text>("VideoIcon/Reward/Label");
  crossPromoIcon = bind.RequireChild("CrossPromoIcon");
  myPackParentObj = bind.RequireChild("LowerPanel/MyPackParentObj");
  myPackParentTutorial = bind.RequireChild("LowerPanel/MyPackParentTutorial");
  Node* dummy = bind.RequireChild("LowerPanel/MyPackParentTutorial/DummyPackItem");
  seeMore = bind.RequireChild("LowerPanel/MyPackParentObj/SeeMore");
  seeMoreAnim = bind.Require<Animator>("LowerPanel/MyPackParentObj/SeeMore");
  myPackScroll = bind.Require<ScrollView>("LowerPanel/MyPackParentObj/MyPackScroll");
  myPackParents = bind.RequireChild("LowerPanel/MyPackParentObj/MyPackScroll/MyPackParents");
  myPackLayout = bind.Require<HorizontalLayoutGroup>("LowerPanel/MyPackParentObj/MyPackScroll/MyPackParents");
  promos = bind.RequireChild(content + "Promos");
  Node* pager = bind.RequireChild(content + "Promos/Pager");
  promoParent = bind.RequireChild(content + "Promos/Pager/Items");
  bulletParent = bind.RequireChild(content + "Promos/Bullets");
  daily = bind.RequireChild(content + "Daily");
  dailyStrip = bind.RequireChild(content + "Daily/Card/Strip");
  dailyReward = bind.Require<Text>(content + "Daily/Card/Reward");
  auto* dailyTimer = bind.Require<Text>(content + "Daily/Card/Timer/Label");
  Node* nextDaily = bind.RequireChild(content + "Daily/Card/NextDaily");
  auto* nextTimer = bind.Require<Text>(content + "Daily/Card/NextDaily/Timer");
  newContent = bind.RequireChild(content + "NewContent");
  newParents = bind.RequireChild(content + "NewContent/Scroll/NewParents");
  popularContent = bind.RequireChild(content + "PopularContent");
  popularParents = bind.RequireChild(content + "PopularContent/Scroll/PopularParents");
  browseMore = bind.RequireChild(content + "BrowseMore");
  allParents = bind.RequireChild(content + "BrowseMoreObj");
  auto* grid = bind.Require<GridLayoutGroup>(content + "BrowseMoreObj");
  haveAllPacks = bind.RequireChild(content + "HaveAllPacks");
  Node* social = bind.RequireChild(content + "Social");
  Node* viewport = bind.RequireChild("ViewPortScroll");
  auto* viewportScroll = bind.Require<ScrollView>("ViewPortScroll");
  Node* column = bind.RequireChild("ViewPortScroll/Content");
  Node* lowerPanel = bind.RequireChild("LowerPanel");
  Node* background = bind.RequireChild("Background");
  Node* adsBanner = bind.RequireChild("AdsBanner");
  Node* banner = bind.RequireChild("CrossPromoBanner");
  offlineBadge = bind.RequireChild("OfflineBadge");
  auto* offlineLabel = bind.Require<Text>("OfflineBadge/Label");
  // The pointers bound above are not dereferenced until this check has passed; code that uses one
  // of them belongs below it.
  if (!bind.Check(error)) return false;
  offlineLabel->text = ADV::Copy().GetCopy("STR_HOME_OFFLINE");

  // 1. Services, the banner, the coins; the view starts inactive.
  crossPromoBanner = banner->AddBehaviour<CrossPromoBanner>();
  crossPromoBanner->Init(main, *main.gameConfig);
  homeLayout = GetNode().AddBehaviour<HomeLayoutSetting>();
  homeLayout->BrowseMoreObj = allParents;
  homeLayout->Content = column;
  homeLayout->LowerPanel = lowerPanel;
  homeLayout->ViewPortScroll = viewport;
  homeLayout->Background = background;
  homeLayout->ScrollContentBrowse = grid;
  homeLayout->ScrollNewContent = newParents->GetBehaviour<HorizontalLayoutGroup>();
  homeLayout->ScrollPopularContent = popularParents->GetBehaviour<HorizontalLayoutGroup>();
  homeLayout->scrollRectContent = viewportScroll;
  homeLayout->AdsBanner = adsBanner;
  homeLayout->dailyMissionTimer = dailyTimer;
  homeLayout->nextDaily = nextDaily;
  homeLayout->nextTimerText = nextTimer;
  snapObj = pager->AddBehaviour<SnaptoObject>();
  snapObj->autoAdvanceSeconds = kPromoAutoAdvanceSeconds;
  dummyPackItem = dummy->AddBehaviour<PackViewItem>();
  // The counter's own copy of the balance. It can run ahead of or behind userData.coin while coins
  // are being added, until SetRealCoinData copies the balance again.
  coinAmount = main.userData.coin;
  if (videoReward) videoReward->text = "+" + std::to_string(main.gameConfig->adsConfig.watchVideoReward);

  OnClick(settings, [this] { OnSettingsPressed(); });
  OnClick(stickerButton, [this] { OnStickerBookPressed(); });
  OnClick(seeMore, [this] { SeeMorePressed(); });
  OnClick(videoIcon, [this] { OnFreeVideoPressed(); });
  OnClick(crossPromoIcon, [this] { OnCrossPromoPressed(); });
  OnClick(social->Find("Facebook"), [this] { OnFBPressed(); });
  OnClick(social->Find("Twitter"), [this] { OnTwitterPressed(); });
  OnClick(social->Find("Instagram"), [this] { OnInstagramPressed(); });
  OnClick(social->Find("Mail"), [this] { OnSendMailPressed(); });
  OnClick(daily->Find("Card"), [this] { OnDailyMissionPressed(); });
  ADV::Log(ADVLogType::GameDebug, "Pack initialize count {0}", main.packSystem.packHeaders.data.size());

  // 2. to 5. The tiles, the buy-pack listener, the tutorial's bounce, the stored order.
  BuildTiles();
  // The flag keeps a repeated call from adding the two listeners twice, and tells Reset whether
  // there is anything to remove. Unlike those in OnEnable, these two stay on while the view is
  // inactive.
  if (!listeningForPacks_) {
    GameEvents::add_onBuyPackEvent(GameEvents::onBuyPackEventHandler::Bind<&HomeView::OnBuyPack>(this));
    // Ads removed or back (the developer panel's toggle) while another screen is up still lay
    // this one out: it listens from the start, like the bought packs.
    GameEvents::add_onAdsRemoveEvent(GameEvents::onAdsRemoveEventHandler::Bind<&HomeView::OnAdsRemoved>(this));
    listeningForPacks_ = true;
  }
  // In the tutorial's first step, the starter pack's tile in the new row bounces to draw the first
  // press. OnNextTutorialStateEvent turns it off again.
  if (InTutorialState(TutorialState::InitialState))
    for (PackViewItem* tile : newPacks)
      if (tile->Header().isInitialPack()) tile->BounceTutorial();
  // Moving each stored pack to the end in turn leaves them in the stored order. With tiles A, B, C
  // and a stored order of C, A, the strip becomes A, B, C and then B, C, A; a tile without a
  // stored place stays in front. StripTiles returns a copy, so moving nodes inside the loop does
  // not disturb it.
  for (int64_t id : main.ownedPackOrder.packId)
    for (PackViewItem* tile : StripTiles())
      if (tile->PackId() == id) tile->GetNode().SetSiblingIndex(myPackParents->ChildCount() - 1);

  // 6. and 7. The promotions and their pager.
  BuildPromos();

  // 8. The layout.
  homeLayout->Init(main, main.userData, main.timeManager);
  // The columns come first, because ShowBrowseRange divides the packs by the grid's
  // constraintCount. UpdatePacksView then decides which sections are active and sizes the column,
  // and only after that are the visible browse tiles taken from the pool.
  homeLayout->RenderScrollSize();
  RenderBullet();
  ShowSeeMore();
  UpdatePacksView();
  ShowBrowseRange();
  GetNode().SetActive(false);
  return true;
}

bool HomeView::InTutorialState(TutorialState state) const { return main_->userData.IsInTutorialState(state); }

// Makes a permanent tile for one of the rows; browse tiles come from BrowseTile instead. The price
// lookup is attached before the first Render, so that a promotion's price can already be used
// there. Returns null when no tile was made, and the callers then leave the pack out of their row.
PackViewItem* HomeView::MakeTile(const PackHeaderData& header, Node& parent, const char* templateName) {
  PackViewItem* tile = PackViewItem::CreatePackItem(main_->packSystem, header, parent, templateName,
                                                    [this](PackViewItem& t) { OnSelectPack(t); });
  if (!tile) return nullptr;
  tile->priceFor = [this](const PackHeaderData& h) { return main_->promosSystem.GetPromoPriceForPack(h); };
  tile->Render();
  tile->RenderAnimation();
  return tile;
}

// Works in two passes: the first picks which owned packs get a place in the strip, the second
// walks the catalogue and makes the tiles. Strip tiles are therefore created in catalogue order,
// and Initialize sorts them by the stored order afterwards.
void HomeView::BuildTiles() {
  PackSystem& packs = main_->packSystem;
  // With more owned packs than the strip holds, the ones the player had in the strip (the stored
  // order) keep their places, so a pack bought or played lately does not drop out at the next
  // start; the rest follow in catalogue order.
  std::vector<int64_t> strip;
  // Stored ids are filtered because the record can name a pack that no longer exists, is not
  // owned, is ignored or appears twice. If the strip held three, a stored order of 7, 2 with packs
  // 1, 2, 7 and 9 owned would pick 7, 2 and then 1, leaving 9 out.
  for (int64_t id : main_->ownedPackOrder.packId) {
    const Pack* p = packs.GetPack(id);
    if (p && p->isPurchased && !packs.IsPackIgnored(id) && !Contains(strip, id) &&
        static_cast<int>(strip.size()) < MAX_PACK_INMYPACK)
      strip.push_back(id);
  }
  // Headers and packs are matched by index, so the loop stops at the shorter of the two lists.
  for (size_t i = 0; i < packs.packHeaders.data.size() && i < packs.packs.size(); ++i) {
    const int64_t id = packs.packHeaders.data[i].packId;
    if (packs.packs[i].isPurchased && !packs.IsPackIgnored(id) && !Contains(strip, id) &&
        static_cast<int>(strip.size()) < MAX_PACK_INMYPACK)
      strip.push_back(id);
  }
  // One pack can land in several places: a new, popular pack that is not owned gets a tile in both
  // rows and an entry in browse_. Once owned, it is left out of the new row and the browse list
  // but stays in the popular row.
  for (size_t i = 0; i < packs.packHeaders.data.size(); ++i) {
    const PackHeaderData& header = packs.packHeaders.data[i];
    if (packs.IsPackIgnored(header.packId)) continue;
    // A header with no pack at its index counts as not purchased.
    const bool purchased = i < packs.packs.size() && packs.packs[i].isPurchased;
    if (header.isNew() && !purchased)
      if (PackViewItem* t = MakeTile(header, *newParents, kPackTile)) newPacks.push_back(t);
    if (header.isPopular())
      if (PackViewItem* t = MakeTile(header, *popularParents, kPackTile)) popularPacks.push_back(t);
    if (purchased && static_cast<int>(myPacks.size()) < MAX_PACK_INMYPACK && Contains(strip, header.packId))
      if (PackViewItem* t = MakeTile(header, *myPackParents, kMyPackTile)) myPacks.push_back(t);
    // Only the header is kept; ShowBrowseRange makes a tile when the row comes into view.
    if (!purchased) browse_.push_back(header);
  }
  // Makes the next ShowBrowseRange build its tiles even if the computed range equals the
  // remembered one.
  browseChanged_ = true;
}

void HomeView::FitToWidth() {
  // The column's width changes with the screen (a window resized, a phone turned): the promos
  // are a page each, the grid's columns fill its width.
  const float width = promos->LocalRect().w;
  // Update calls this every frame, so an unchanged width has to end here. Going on would repeat
  // the whole layout each frame, and RenderSizeContent also scrolls the column back to the top.
  if (width == fittedWidth_) return;
  fittedWidth_ = width;
  for (PromoViewItem* item : promoItems) item->SetWidth(width);
  homeLayout->RenderScrollSize();
  homeLayout->RenderSizeContent(false, InTutorialState(TutorialState::InitialState));
}

// Makes one page and one bullet for each promotion meant for the home page. promoItems and
// bulletItems grow together, so the same index means the same promotion in both; RenderBullet and
// RemovePromoItem rely on that.
void HomeView::BuildPromos() {
  const float canvasWidth = promos->LocalRect().w;
  for (const CrossPromo& promo : main_->promosSystem.promos) {
    if (!main_->promosSystem.ShouldDisplayOnHomePage(promo)) continue;
    std::string error;
    Node* node = ADV::Prefab().Library().Instantiate(kPromoItem, *promoParent, &error);
    Node* dot = node ? ADV::Prefab().Library().Instantiate(kBullet, *bulletParent, &error) : nullptr;
    // A page without its bullet would shift the indices of all later pairs, so when only the
    // bullet fails the page is destroyed too and the promotion is skipped.
    if (!node || !dot) {
      Logger::Error(platform::ErrorCategory::View, "promotion {0}: {1}", promo.promoId, error);
      if (node) node->Destroy();
      continue;
    }
    auto* item = node->AddBehaviour<PromoViewItem>();
    std::string pitch, cta, picture;
    if (promo.IsPackPromo()) {
      const PackHeaderData* header = main_->packSystem.GetPackHeader(promo.packId);
      // With no header the old price counts as 0, so the "instead of" part is left out. A pack
      // priced 800 and offered at 500 reads "for 500 instead of 800"; one offered at its normal
      // price or above shows just the offer.
      const int was = header ? header->price : 0;
      pitch = (header ? header->packName : std::string("A pack")) + " for \U0001FA99 " + std::to_string(promo.price) +
              (was > promo.price ? " instead of " + std::to_string(was) : "") + "!";
      cta = "GET IT";
      picture = header ? AssetManager::SpriteKey(AssetManager::iconsBundleName, header->iconName) : "";
      // The promotion's own picture replaces the pack's icon only when that sprite is really
      // there; otherwise the icon stays.
      if (!promo.imageName.empty() && main_->assetManager.HasSprite(AssetManager::promosBundleName, promo.imageName))
        picture = AssetManager::SpriteKey(AssetManager::promosBundleName, promo.imageName);
    } else {
      pitch =
          promo.rewardCoin > 0 ? "Try it and win \U0001FA99 " + std::to_string(promo.rewardCoin) : "Try it for free!";
      cta = promo.rewardCoin > 0 ? "PLAY +" + std::to_string(promo.rewardCoin) : "PLAY";
      picture = AssetManager::SpriteKey(AssetManager::promosBundleName, promo.imageName);
    }
    item->Init(promo, picture, pitch, cta);
    item->SetWidth(canvasWidth);
    item->onPress = [this](PromoViewItem& it) { OnPressPromoItem(it); };
    auto* bullet = dot->AddBehaviour<BulletViewItem>();
    bullet->item = item;
    promoItems.push_back(item);
    bulletItems.push_back(bullet);
  }
  promos->SetActive(!promoItems.empty());
  snapObj->Init(static_cast<int>(bulletItems.size()), 1);
  snapObj->onFinishSnap = [this](int page) { OnFinishSnap(page); };
}

// A call while the view is already shown does nothing. The order matters further down:
// UpdatePacksView decides whether the daily section is active, and RenderDailyMissions returns at
// once when it is not.
void HomeView::Show() {
  if (IsShown()) return;
  GameView::Show();
  SetRealCoinData();
  UpdatePacksView();
  OnFreeCoinsVideoHandler();
  RenderStickerButton();
  // Coin effects fly to this counter from now on; OnDestroy clears the target again.
  GameEvents::OnChangeTargetParticle(&coinText->GetNode());
  UpdateOwnedPacks();
  RenderTutorial();
  OnToggleAds(adsRemoved_, false, main_->gameConfig->adsConfig.footerBannerAdsEnabled);
  RenderDailyMissions();
}

// While the tutorial bounces the sticker button, its animation is left alone here, because
// RenderTutorial fires the "Tutorial" trigger and a "Bounce" or "Idle" set here would compete with
// it. The new-sticker icon is updated in either case.
void HomeView::RenderStickerButton() {
  const bool anyNew = main_->stickerSystem.AnyNewSticker();
  if (!InTutorialState(TutorialState::BouncingSticker)) {
    stickerAnim->ResetTrigger("Tutorial");
    stickerAnim->SetTrigger(anyNew ? "Bounce" : "Idle");
  }
  stickerBookNewIcon->SetActive(anyNew);
}

// Replaces whatever OnAddCoin has counted up to with the player's actual balance.
void HomeView::SetRealCoinData() {
  coinAmount = main_->userData.coin;
  coinText->text = std::to_string(coinAmount);
}

// Switches the sections on or off by what they have to show, then sizes the column. Call it after
// browse_, newPacks, popularPacks or the tutorial step has changed.
void HomeView::UpdatePacksView() {
  const bool none = browse_.empty();
  // The grid is sized for all the packs on offer, not for the few tiles in view, so the count
  // comes from browse_ and is set before the sizing below.
  homeLayout->ScrollContentBrowse->itemCount = static_cast<int>(browse_.size());
  haveAllPacks->SetActive(none);
  browseMore->SetActive(!none);
  allParents->SetActive(!none);
  // This row is only hidden here, never shown again: once BuildTiles has run, newPacks can only
  // shrink.
  if (newPacks.empty()) newContent->SetActive(false);
  popularContent->SetActive(!popularPacks.empty());
  // The daily mission is for players who have taken their first pack.
  daily->SetActive(!InTutorialState(TutorialState::InitialState) && !main_->dailyMissionSystem.Missions().empty());
  // Comes last, so that the heights are worked out from the sections as they have just been
  // switched.
  homeLayout->RenderSizeContent(adsRemoved_, InTutorialState(TutorialState::InitialState));
}

// Brings the strip up to date with play that happened elsewhere. Finished packs go to the end and
// keep their order among themselves: with A and C finished, A, B, C becomes B, C, A and then B, A,
// C.
void HomeView::UpdateOwnedPacks() {
  for (PackViewItem* tile : StripTiles()) {
    tile->UpdateLevel();
    const Pack* pack = tile->GetPack();
    if (pack && pack->isFinished) tile->GetNode().SetSiblingIndex(myPackParents->ChildCount() - 1);
    // A pack played by another way than its tile (the daily mission, the pack popup from a
    // row above) has no more use for the pointing hand either.
    if (tile->InTutorial() && pack && pack->isOpened) tile->TutorialOff();
    tile->Render();
  }
  for (PackViewItem* tile : popularPacks) tile->Render();
}

// Hides the sticker button and both strip panels first, then shows what the current step allows,
// so nothing from an earlier step is left behind. A step without a branch that shows something,
// such as InitialState, leaves all three hidden.
void HomeView::RenderTutorial() {
  stickerButton->SetActive(false);
  myPackParentObj->SetActive(false);
  myPackParentTutorial->SetActive(false);
  const UserData& user = main_->userData;
  if (user.IsInTutorialState(TutorialState::InitialState)) myPackLayout->padding.right = kTutorialStripPadding;
  if (user.IsInTutorialState(TutorialState::PurchaseOnePack)) myPackParentObj->SetActive(true);
  if (user.IsInTutorialState(TutorialState::BouncingSticker)) {
    stickerButton->SetActive(true);
    myPackParentObj->SetActive(true);
    // The "Idle" trigger is cleared first so that a leftover one cannot take the animation away
    // from "Tutorial".
    stickerAnim->ResetTrigger("Idle");
    stickerAnim->SetTrigger("Tutorial");
  }
  if (user.IsInTutorialState(TutorialState::UnlockedOneSticker)) {
    stickerButton->SetActive(true);
    myPackParentObj->SetActive(true);
  }
  // A record from before the tutorial existed has no step at all: its player is past it.
  if (user.tutorialState == TutorialState::None) {
    stickerButton->SetActive(true);
    myPackParentObj->SetActive(true);
  }
}

void HomeView::ShowSeeMore() {
  // The button appears one tile before the strip is full: if the strip held 10, it would show from
  // 9 tiles on. Below that, sideways scrolling is off as well.
  const bool many = static_cast<int>(myPacks.size()) >= MAX_PACK_INMYPACK - 1;
  seeMore->SetActive(many);
  myPackScroll->horizontal = many;
  if (many) seeMoreAnim->SetTrigger("IdleTutorial");
}

// Adds a new tile at the front of the strip, both among the nodes and in myPacks. It does not look
// for a tile the pack may already have, so a caller that is unsure has to check first, as
// ReorderMyPackFor does.
void HomeView::ReorganizeMyPack(const PackHeaderData& header) {
  ADV::Log(ADVLogType::GameDebug, "Check here reorganize");
  PackViewItem* tile = MakeTile(header, *myPackParents, kMyPackTile);
  if (!tile) return;
  tile->GetNode().SetSiblingIndex(0);
  myPacks.insert(myPacks.begin(), tile);
  if (static_cast<int>(myPacks.size()) > MAX_PACK_INMYPACK) {
    myPacks.back()->GetNode().Destroy();
    myPacks.pop_back();
  }
}

// Moves a bought pack from the offers to the strip: it gets a strip tile, leaves the browse list
// and the new row, and is redrawn in the popular row. Promotions for it are removed from the back,
// because RemovePromoItem erases from the list being walked. Visibility, sizes and the browse
// range are refreshed last, when the lists are final.
void HomeView::OnBuyPack(const PackHeaderData& header) {
  ReorganizeMyPack(header);
  auto dropFirst = [&](std::vector<PackViewItem*>& tiles) {
    auto it = std::find_if(tiles.begin(), tiles.end(), [&](PackViewItem* t) { return t->PackId() == header.packId; });
    if (it == tiles.end()) return;
    (*it)->GetNode().Destroy();
    tiles.erase(it);
  };
  if (auto it = std::find_if(browse_.begin(), browse_.end(), [&](auto& h) { return h.packId == header.packId; });
      it != browse_.end()) {
    // Erasing shifts every later pack down by one, so the tiles in view no longer match their
    // index. The flag makes ShowBrowseRange hand them all back and assign them anew.
    browse_.erase(it);
    browseChanged_ = true;
  }
  dropFirst(newPacks);
  for (PackViewItem* tile : popularPacks)
    if (tile->PackId() == header.packId) {
      tile->Render();
      tile->RenderAnimation();
    }
  // A pack promotion has nothing more to offer once its pack is owned.
  for (size_t i = promoItems.size(); i-- > 0;)
    if (promoItems[i]->Promo().packId == header.packId) RemovePromoItem(*promoItems[i]);
  ShowSeeMore();
  UpdatePacksView();
  ShowBrowseRange();
}

// Brings a pack to the front of the strip, making a tile if it has none there; an id without a
// header changes nothing. For an existing tile only the node moves, not its entry in myPacks. The
// order to store is read from the nodes by FillPackOrder.
void HomeView::ReorderMyPackFor(int64_t packId) {
  for (PackViewItem* tile : myPacks)
    if (tile->PackId() == packId && !tile->GetNode().PendingDestroy()) {
      tile->GetNode().SetSiblingIndex(0);
      return;
    }
  if (const PackHeaderData* header = main_->packSystem.GetPackHeader(packId)) {
    ReorganizeMyPack(*header);
    ShowSeeMore();
  }
}

// Takes a tile from the pool and dresses it for a pack. A reused tile may still carry another
// pack's data, so name, data and animation are set each time, while the behaviour and its handlers
// are added only on the node's first use.
PackViewItem* HomeView::BrowseTile(const PackHeaderData& header) {
  if (!browsePool_) browsePool_ = std::make_unique<ObjectPool>("browse tiles", ADV::Prefab().Library(), kPackTile);
  Node* node = browsePool_->Get(*allParents);
  if (!node) {
    Logger::Error(platform::ErrorCategory::View, "pack tile {0}: the template did not make a tile", header.packId);
    return nullptr;
  }
  auto* tile = node->GetBehaviour<PackViewItem>();
  if (!tile) {
    tile = node->AddBehaviour<PackViewItem>();
    tile->onSelect = [this](PackViewItem& t) { OnSelectPack(t); };
    tile->priceFor = [this](const PackHeaderData& h) { return main_->promosSystem.GetPromoPriceForPack(h); };
  }
  node->SetName("Pack" + std::to_string(header.packId));
  tile->SetData(main_->packSystem, header, AssetManager::SpriteKey(AssetManager::iconsBundleName, header.iconName));
  tile->RenderAnimation();
  return tile;
}

// Keeps pooled tiles only for the browse rows in view plus a margin. It turns the viewport into a
// range of rows, then into a half-open range of pack indices [first, last), and exchanges just the
// tiles that differ. Update calls it each frame, so scrolling needs no event of its own.
void HomeView::ShowBrowseRange() {
  GridLayoutGroup* grid = homeLayout ? homeLayout->ScrollContentBrowse : nullptr;
  if (!grid || !homeLayout->ViewPortScroll) return;
  const int count = static_cast<int>(browse_.size());
  const int cols = std::max(1, grid->constraintCount);
  // Rounds up so that a part-filled row counts: 10 packs in 3 columns give (10 + 2) / 3 = 4 rows.
  const int rows = (count + cols - 1) / cols;
  int first = 0, last = 0;
  if (rows > 0) {
    // The rows the viewport shows, from where the grid's first cell is on the canvas.
    const Rect view = homeLayout->ViewPortScroll->WorldRect();
    const Transform2D xf = allParents->WorldTransform();
    // The distance from one row to the next on the canvas. With a step of 220, a first cell at
    // -600 and a view from 100 to 900, the rows run from floor(700 / 220) = 3 to ceil(1500 / 220)
    // = 7 before the margin is added.
    const float step = (grid->cellSize.y + grid->spacing.y) * xf.scale.y;
    const float top = xf.Apply(grid->CellPosition(0)).y;
    // If the step is not positive the division makes no sense, so these defaults stand and all the
    // rows are taken.
    float from = 0, to = static_cast<float>(rows);
    if (step > 0) {
      from = std::floor((view.y - top) / step) - BROWSE_MARGIN_ROWS;
      to = std::ceil((view.y + view.h - top) / step) + BROWSE_MARGIN_ROWS;
    }
    // The clamps keep the first row inside the grid and the last at least one past it. Even with
    // the grid scrolled out of view one row stays in use, and last - first cannot turn negative.
    const int firstRow = static_cast<int>(std::clamp(from, 0.0f, static_cast<float>(rows - 1)));
    const int lastRow = static_cast<int>(std::clamp(to, static_cast<float>(firstRow + 1), static_cast<float>(rows)));
    first = firstRow * cols;
    // The last row may be short: 4 rows of 3 would reach index 12, but with 10 packs the range
    // ends at 10.
    last = std::min(count, lastRow * cols);
  }
  // The usual way out: nothing is touched while the same rows are in view and the list has not
  // changed.
  if (!browseChanged_ && first == browseFirst_ && last == browseLast_) return;
  // Tiles whose pack stays in range keep it; the others go back to the pool and come out again
  // for the packs that came into range.
  std::vector<PackViewItem*> tiles(static_cast<size_t>(last - first), nullptr);
  for (size_t k = 0; k < allPacks.size(); ++k) {
    // allPacks[k] shows the pack at browseFirst_ + k. That holds only while the list is unchanged,
    // so after a change no tile is kept by its index.
    const int index = browseFirst_ + static_cast<int>(k);
    if (!browseChanged_ && index >= first && index < last) tiles[static_cast<size_t>(index - first)] = allPacks[k];
    else browsePool_->Release(allPacks[k]->GetNode());
  }
  for (size_t k = 0; k < tiles.size(); ++k)
    if (!tiles[k]) tiles[k] = BrowseTile(browse_[static_cast<size_t>(first) + k]);
  // A tile the template failed to make leaves a gap: the next call makes the range again.
  const bool gap = std::erase(tiles, nullptr) > 0;
  // Tiles come out of the pool in no useful order, so the nodes are put back in the order of their
  // packs.
  for (size_t k = 0; k < tiles.size(); ++k) tiles[k]->GetNode().SetSiblingIndex(k);
  allPacks = std::move(tiles);
  // Only part of the list has tiles, so the grid needs the full count and the index of the first
  // pack that has one.
  grid->itemCount = count;
  grid->firstItem = first;
  browseFirst_ = first;
  browseLast_ = first + static_cast<int>(allPacks.size());
  browseChanged_ = gap;
}

// Lists the strip in the order the player sees, which is the order of the nodes and not that of
// myPacks. Nodes waiting to be destroyed are still among the children and are passed over, so a
// dropped tile is not counted or stored.
std::vector<PackViewItem*> HomeView::StripTiles() const {
  std::vector<PackViewItem*> tiles;
  if (!myPackParents) return tiles;
  for (const auto& child : myPackParents->Children())
    if (!child->PendingDestroy())
      if (auto* tile = child->GetBehaviour<PackViewItem>()) tiles.push_back(tile);
  return tiles;
}

// Replaces the contents of the given list with the strip's current order, the same kind of list
// that Initialize reads from ownedPackOrder.
void HomeView::FillPackOrder(std::vector<int64_t>& order) const {
  order.clear();
  for (PackViewItem* tile : StripTiles()) order.push_back(tile->PackId());
}

bool HomeView::IsAllowedToWatchVideo() const {
  return main_->userData.CanWatchRewardedVideo(main_->gameConfig->adsConfig) &&
         main_->gameSupport->adsHandler->IsAdsAvailable(AdsHandler::AdsType::RewardedVideo);
}

void HomeView::OnFreeCoinsVideoHandler() { ShowVideoIcon(IsAllowedToWatchVideo()); }

// The cross-promotion icon takes over only when the video icon is hidden and freeCoinUsedPerDay is
// not 0. With no cross-promotion available, that icon is left as it was.
void HomeView::ShowVideoIcon(bool show) {
  videoIcon->SetActive(show);
  if (main_->promosSystem.IsCrossPromoAvailable())
    crossPromoIcon->SetActive(!show && main_->userData.freeCoinUsedPerDay != 0);
}

// isWatchVideo is set just before the video is requested and cleared in all three callbacks, so
// presses in between are ignored. A new way out of the video has to clear it too, or the button
// stays dead.
void HomeView::OnFreeVideoPressed() {
  if (isWatchVideo) return;
  if (!main_->internetAvailable) {
    main_->gameStateManager.PushStatePopUp(GameState::PopUpNoInternet);
    return;
  }
  // Asked again at the press, because the icon may have been shown some time ago and the video or
  // the allowance can be gone since.
  if (!IsAllowedToWatchVideo()) return;
  isWatchVideo = true;
  main_->gameSupport->trackingHandler->TrackEvent("Video.watch", {{"placement", "freeCoins"}});
  // The first callback pays the reward, the second only refreshes the icon, and the third also
  // tells the player that the video failed.
  main_->gameSupport->adsHandler->ShowRewardedVideo(
      [this] {
        const AdsConfig& ads = main_->gameConfig->adsConfig;
        main_->gameSupport->trackingHandler->trackingData.AddCoinFromVideo(ads.watchVideoReward);
        // The watched video is recorded before the coins are added, because AddCoin saves the
        // game; the other way round, the save would miss the record.
        main_->userData.FinishWatchVideoRewardedVideo(ads);
        main_->AddCoin(ads.watchVideoReward, videoIcon);  // saves the game
        OnFreeCoinsVideoHandler();
        isWatchVideo = false;
      },
      [this] {
        OnFreeCoinsVideoHandler();
        isWatchVideo = false;
      },
      [this] {
        if (auto* generic = main_->uiManager ? main_->uiManager->Get<PopUpGenericView>() : nullptr)
          generic->SetText(ADV::Copy().GetCopy("STR_PU_VIDEOFAILED"), "OK");
        main_->gameStateManager.PushStatePopUp(GameState::PopUpGeneric);
        OnFreeCoinsVideoHandler();
        isWatchVideo = false;
      });
}

// Moves the shown amount at once, ahead of the coin effects; OnParticleFinished puts the real
// balance in when they end. The result stays between 0 and the display limit: 999990 plus 50 shows
// 999999, and 5 minus 20 shows 0.
void HomeView::OnAddCoin(int delta) {
  // Widened: the event carries what was asked for, which may be far past what was paid.
  coinAmount = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(coinAmount) + delta, 0, kMaxCoinsShown));
  coinText->text = std::to_string(coinAmount);
  StartTask(PunchCoins());
}

// Swells the counter for a moment and then drops it back. The scale grows with time from 1 towards
// 1.2, so 0.025 s in it is 1.1. The last line sets it to exactly 1 whatever the frame times were,
// which also holds when several of these run at once.
FrameTask HomeView::PunchCoins() {
  Node& node = coinText->GetNode();
  constexpr float kTime = 0.05f;
  for (float t = 0; t < kTime; t += FrameContext::Current().dt) {
    const float s = 1 + 0.2f * std::min(1.0f, t / kTime);
    node.rect.localScale = {s, s};
    co_await NextFrame();
  }
  node.rect.localScale = {1, 1};
}

void HomeView::OnParticleFinished() { SetRealCoinData(); }

void HomeView::HideHomepage() {
  if (GetNode().ActiveSelf()) GetNode().SetActive(false);
}

void HomeView::OnNextTutorialStateEvent(TutorialState state) {
  if (state != TutorialState::PurchaseOnePack) return;
  myPackParentTutorial->SetActive(true);
  if (!StripTiles().empty()) {
    PackViewItem* first = StripTiles().front();
    dummyPackItem->SetData(main_->packSystem, first->Header(), first->IconKey());
    dummyPackItem->onSelect = [this](PackViewItem& t) { OnSelectPack(t); };
    dummyPackItem->BounceTutorial();
  }
  StartTask(ShowRealLowerPanel());
  for (PackViewItem* tile : newPacks)
    if (tile->Header().isInitialPack()) tile->TutorialOff();
  // Having left InitialState, the daily section may now appear, and the column is sized for the
  // new step.
  UpdatePacksView();
}

// Runs across frames, so the pack can be opened during the wait. That is why isOpened is checked
// afterwards and not when the task starts.
FrameTask HomeView::ShowRealLowerPanel() {
  co_await Wait(1.0f);
  myPackParentObj->SetActive(true);
  myPackParentTutorial->SetActive(false);
  // The real tile takes over the tutorial's pointing hand until it is played.
  for (PackViewItem* tile : StripTiles())
    if (tile->PackId() == dummyPackItem->PackId() && tile->GetPack() && !tile->GetPack()->isOpened)
      tile->BounceTutorial();
}

void HomeView::OnSelectPack(PackViewItem& tile) {
  // The strip's pointing hand has done its job once its pack is opened.
  if (tile.InTutorial() && Contains(myPacks, &tile)) tile.TutorialOff();
  // OpenPack takes no id and works on the pack chosen here, so SetPack has to come first.
  main_->packSystem.SetPack(tile.PackId());
  main_->packSystem.OpenPack();
}

void HomeView::OnFinishSnap(int page) {
  if (page == currentPage) return;
  currentPage = page;
  RenderBullet();
}

// Marks the bullet of the current page. It also takes maxPage from the bullets, so it has to run
// again whenever one is added or removed.
void HomeView::RenderBullet() {
  for (size_t i = 0; i < bulletItems.size(); ++i) bulletItems[i]->Render(static_cast<int>(i) == currentPage);
  maxPage = static_cast<int>(bulletItems.size());
}

void HomeView::OnPressPromoItem(PromoViewItem& item) {
  main_->promosSystem.CrossPromoAction(*main_, item.Promo(), &item.GetNode(), [this, &item] { RemovePromoItem(item); });
}

// Removes a promotion's page together with its bullet and starts the pager again from the first
// page.
void HomeView::RemovePromoItem(PromoViewItem& item) {
  auto it = std::find(promoItems.begin(), promoItems.end(), &item);
  // The item may be gone already: OnBuyPack can remove it before the callback given in
  // OnPressPromoItem asks for the same. Up to here only the address is compared, so the second
  // request ends without effect.
  if (it == promoItems.end()) return;
  // Taken before the erase, since it is also the index of the matching bullet.
  const size_t index = static_cast<size_t>(it - promoItems.begin());
  item.GetNode().Destroy();
  promoItems.erase(it);
  if (index < bulletItems.size()) {
    bulletItems[index]->GetNode().Destroy();
    bulletItems.erase(bulletItems.begin() + static_cast<long>(index));
  }
  // The pager still counts the removed page, so it is set up again with the new number and page 0
  // becomes current.
  snapObj->Init(static_cast<int>(promoItems.size()), 1);
  snapObj->onFinishSnap = [this](int page) { OnFinishSnap(page); };
  currentPage = 0;
  RenderBullet();
  // Only losing the last promotion hides the section, and only then does the column's height need
  // working out again.
  if (promoItems.empty()) {
    promos->SetActive(false);
    homeLayout->RenderSizeContent(adsRemoved_, InTutorialState(TutorialState::InitialState));
  }
}

void HomeView::OnStickerBookPressed() { main_->gameStateManager.ChangeState(GameState::StickerBook); }

void HomeView::OnSettingsPressed() { main_->gameStateManager.PushStatePopUp(GameState::PopUpSettings); }

void HomeView::SeeMorePressed() {
  // Drops a press that arrives when the game's state is no longer Home.
  if (main_->gameStateManager.currentState != GameState::Home) return;
  main_->gameStateManager.ChangeState(GameState::MyPack);
}

void HomeView::OnCrossPromoPressed() {
  main_->gameSupport->trackingHandler->TrackEvent("MoreGames.request");
  main_->gameStateManager.PushStatePopUp(GameState::CrossPromo);
}

void HomeView::OnFBPressed() { main_->gameSupport->nativeWrapper->OpenURL(FB_LINK); }
void HomeView::OnTwitterPressed() { main_->gameSupport->nativeWrapper->OpenURL(TWITTER_LINK); }
void HomeView::OnInstagramPressed() { main_->gameSupport->nativeWrapper->OpenURL(INSTAGRAM_LINK); }
void HomeView::OnSendMailPressed() { main_->gameSupport->shareHandler->SendSupportMail(); }

void HomeView::OnNextDailyMissionStarted() {
  homeLayout->EnableNextDailyMission();
  RenderDailyMissions();
}

// Draws the mission strip and the card's text. Tiles are made once per day slot and reused, so
// later calls only update them. It does nothing while the daily section is hidden, which is why
// UpdatePacksView has to come first.
void HomeView::RenderDailyMissions() {
  DailyMissionSystem& missions = main_->dailyMissionSystem;
  if (!daily->ActiveSelf()) return;
  missions.Start();
  missions.Refresh();
  // Read after Refresh, so that a change made by Refresh itself does not make Update draw
  // everything a second time.
  dailyVersion_ = missions.Version();
  const auto& list = missions.Missions();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i >= dailyItems.size()) {
      std::string error;
      Node* node = ADV::Prefab().Library().Instantiate(kDailyItem, *dailyStrip, &error);
      if (!node) {
        Logger::Error(platform::ErrorCategory::View, "daily mission tile: {0}", error);
        return;
      }
      node->SetName("Day" + std::to_string(i + 1));
      auto* item = node->AddBehaviour<DailyMissionItem>();
      // The handler keeps the slot's index and not the mission, so a press looks up whatever
      // mission holds that slot by then.
      const size_t index = i;
      OnClick(node, [this, index] {
        // Today's tile opens its pack.
        const auto& ms = main_->dailyMissionSystem;
        if (ms.StateOf(static_cast<int>(index)) != DailyState::CURRENT) return;
        main_->packSystem.SetPack(ms.Missions()[index].packId);
        main_->packSystem.OpenPack();
      });
      dailyItems.push_back(item);
    }
    const DailyMissionData& m = list[i];
    const Pack* pack = main_->packSystem.GetPack(m.packId);
    const DailyState state = missions.StateOf(static_cast<int>(i));
    DailyMissionItem* item = dailyItems[i];
    if (const PackHeaderData* h = main_->packSystem.GetPackHeader(m.packId))
      item->SetIcon(AssetManager::SpriteKey(AssetManager::iconsBundleName, h->iconName));
    item->Initialize(state, static_cast<int>(i) + 1, pack, pack && pack->isPurchased, state == DailyState::CURRENT);
    // Gives the mission system today's tile as the node the reward starts from.
    if (state == DailyState::CURRENT) missions.rewardFrom = &item->GetNode();
  }
  if (const DailyMissionData* current = missions.Current()) {
    homeLayout->SetDailyMission(current->packId);
    // A cleared mission can still be the current one. The card then shows the wait for the next
    // mission in place of the reward on offer.
    const bool cleared = missions.StateOf(missions.CurrentIndex()) == DailyState::CLEARED;
    homeLayout->dailyMissionFinished = cleared;
    homeLayout->nextDaily->SetActive(cleared);
    const std::string name = main_->packSystem.GetPackNameForId(current->packId);
    dailyReward->text = cleared
                            ? "Well done! Come back tomorrow for the next one."
                            : "Finish " + name + " today to win \U0001FA99 " + std::to_string(current->rewardedCoin);
  }
}

void HomeView::OnToggleAds(bool adsRemoved, bool fakeFooter, bool footer) {
  if (homeLayout) homeLayout->OnToggleAds(adsRemoved, fakeFooter, footer);
  if (crossPromoBanner) crossPromoBanner->RenderBanner();
}

bool HomeView::OfflineBadgeShown() const { return offlineBadge && offlineBadge->ActiveSelf(); }

bool HomeView::BannerSlotShown() const { return homeLayout && homeLayout->BannerShown(); }

// The event's value is not used: the banner slot and the video icon work out their state afresh.
void HomeView::OnInternetChangedEvent(bool) {
  OnToggleAds(adsRemoved_, false, main_->gameConfig->adsConfig.footerBannerAdsEnabled);
  OnFreeCoinsVideoHandler();
}

// Can be called more than once, as the flag ends a second call. Each removal binds the same method
// and object as the matching add in Initialize; a listener added there needs its counterpart here.
void HomeView::Reset() {
  if (!listeningForPacks_) return;
  GameEvents::remove_onBuyPackEvent(GameEvents::onBuyPackEventHandler::Bind<&HomeView::OnBuyPack>(this));
  GameEvents::remove_onAdsRemoveEvent(GameEvents::onAdsRemoveEventHandler::Bind<&HomeView::OnAdsRemoved>(this));
  listeningForPacks_ = false;
}

// The value is kept because Show, OnInternetChangedEvent and UpdatePacksView use it later, long
// after the event has passed.
void HomeView::OnAdsRemoved(bool adsRemoved) {
  adsRemoved_ = adsRemoved;
  OnToggleAds(adsRemoved_, false, main_->gameConfig->adsConfig.footerBannerAdsEnabled);
  homeLayout->RenderSizeContent(adsRemoved_, InTutorialState(TutorialState::InitialState));
}

// The width is checked before the browse range, since a new width can change the number of columns
// the range is worked out from.
void HomeView::Update(float dt) {
  GameView::Update(dt);
  if (!main_) return;
  FitToWidth();
  ShowBrowseRange();
  // The content server's reach, as the download manager last saw it.
  const bool offline = main_->downloadManager && main_->downloadManager->IsOffline();
  if (offlineBadge->ActiveSelf() != offline) offlineBadge->SetActive(offline);
  DailyMissionSystem& missions = main_->dailyMissionSystem;
  if (!daily || !daily->ActiveSelf()) return;
  // Missions are ticked from here only while their section is shown, and redrawn only when the
  // version has moved on from the one last drawn.
  missions.Tick(dt);
  if (missions.Version() != dailyVersion_) RenderDailyMissions();
}

// Builds the handler type's name from the event's: onAddCoinsEvent becomes
// GameEvents::onAddCoinsEventHandler. Adding and removing go through the same macro so that both
// bind alike.
#define HOME_EVENT(event, method) (GameEvents::event##Handler::Bind<&HomeView::method>(this))

// These listeners matter only while the view is active. Coins added in the meantime are not
// missed, because Show reads the real balance again. The flag keeps a repeated call from adding
// them twice.
void HomeView::OnEnable() {
  if (listeningWhileEnabled_) return;
  listeningWhileEnabled_ = true;
  GameEvents::add_onAddCoinsEvent(HOME_EVENT(onAddCoinsEvent, OnAddCoin));
  GameEvents::add_onHideHomePageEvent(HOME_EVENT(onHideHomePageEvent, HideHomepage));
  GameEvents::add_onFreeCoinsVideoEvent(HOME_EVENT(onFreeCoinsVideoEvent, OnFreeCoinsVideoHandler));
  GameEvents::add_onParticleFinishedEvent(HOME_EVENT(onParticleFinishedEvent, OnParticleFinished));
  GameEvents::add_onNextTutorialEvent(HOME_EVENT(onNextTutorialEvent, OnNextTutorialStateEvent));
  GameEvents::add_onNextDailyMissionStartedEvent(HOME_EVENT(onNextDailyMissionStartedEvent, OnNextDailyMissionStarted));
  GameEvents::add_onInternetChangedEvent(HOME_EVENT(onInternetChangedEvent, OnInternetChangedEvent));
}

// Mirrors OnEnable entry by entry; an event added there has to be removed here as well.
void HomeView::OnDisable() {
  if (!listeningWhileEnabled_) return;
  listeningWhileEnabled_ = false;
  GameEvents::remove_onAddCoinsEvent(HOME_EVENT(onAddCoinsEvent, OnAddCoin));
  GameEvents::remove_onHideHomePageEvent(HOME_EVENT(onHideHomePageEvent, HideHomepage));
  GameEvents::remove_onFreeCoinsVideoEvent(HOME_EVENT(onFreeCoinsVideoEvent, OnFreeCoinsVideoHandler));
  GameEvents::remove_onParticleFinishedEvent(HOME_EVENT(onParticleFinishedEvent, OnParticleFinished));
  GameEvents::remove_onNextTutorialEvent(HOME_EVENT(onNextTutorialEvent, OnNextTutorialStateEvent));
  GameEvents::remove_onNextDailyMissionStartedEvent(
      HOME_EVENT(onNextDailyMissionStartedEvent, OnNextDailyMissionStarted));
  GameEvents::remove_onInternetChangedEvent(HOME_EVENT(onInternetChangedEvent, OnInternetChangedEvent));
}

#undef HOME_EVENT

void HomeView::OnDestroy() {
  Reset();  // no listener may outlive the view
  // Nor may the coin effects aim at its counter once it is gone (a reset rebuilds the views).
  GameEvents::OnChangeTargetParticle(nullptr);
}

void HomeView::OnBackKey() { main_->gameStateManager.PushStatePopUp(GameState::PopUpQuit); }
