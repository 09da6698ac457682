/*
 * Builds a paged list of the player's packs afresh at every Show and keeps tiles only near the
 * page in view. Rebuild settles the pack order, makes one page node and one dot for each group of
 * six, then hands over to FillPages, which makes or destroys the tiles. When a swipe settles, the
 * pager calls FillPages and RenderDots again with the new page. The order, the page nodes and the
 * tile lists share one indexing: pack i sits on page i / PACKS_PER_PAGE, so they have to be
 * rebuilt together.
 */
#include "home/MyPacksView.h"

#include <algorithm>
#include <cstdlib>

#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "framework/anim/Animator.h"
#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "home/HomeLayoutSetting.h"
#include "home/HomeView.h"
#include "home/PackViewItem.h"
#include "home/PromoViewItem.h"
#include "home/SnaptoObject.h"

using namespace ADVFramework;

namespace {
constexpr float kPagesTop = 150;
constexpr float kPagesBottom = 70;  // the dots
}  // namespace

// The child lookups are checked together by bind.Check, so none of the bound pointers is used
// before it has passed.
bool MyPacksView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* back = bind.Require<Button>("Header/Back");
  auto* title = bind.Require<Text>("Header/Title");
  badge_ = bind.Require<Text>("Header/Badge/Label");
  pages_ = bind.RequireChild("Pages");
  items_ = bind.RequireChild("Pages/Items");
  dots_ = bind.RequireChild("Dots");
  empty_ = bind.RequireChild("Empty");
  if (!bind.Check(error)) return false;
  title->text = "My Packs";
  back->onClick.AddListener([this] { main_->gameStateManager.ChangeState(GameState::Home); });
  pager_ = pages_->AddBehaviour<SnaptoObject>();
  pager_->onFinishSnap = [this](int page) {
    FillPages(page);
    RenderDots(page);
  };
  return true;
}

// The earlier state is read before GameView::Show. A Show while already up rebuilds the list but
// does not start the AfterShow wait a second time.
void MyPacksView::Show() {
  const bool wasShown = IsShown();
  GameView::Show();
  Rebuild();
  OnToggleAds(false);
  if (!wasShown) StartTask(AfterShow());
}

// Home stays up beneath this view until the "In" clip has played, and only then is told to hide;
// without an animator the wait is zero.
FrameTask MyPacksView::AfterShow() {
  auto* animator = GetNode().GetBehaviour<Animator>();
  co_await Wait(animator ? animator->GetClipLength("In") : 0.0f);
  GameEvents::OnHideHomePage();
}

// The pointer lists are cleared along with the nodes they point into, and the hand's place is
// searched for again from the start.
void MyPacksView::Rebuild() {
  for (size_t i = 0; i < items_->ChildCount(); ++i) items_->Child(i)->Destroy();
  for (size_t i = 0; i < dots_->ChildCount(); ++i) dots_->Child(i)->Destroy();
  tiles_.clear();
  bullets_.clear();
  pageNodes_.clear();
  pageTiles_.clear();
  order_.clear();
  handIndex_ = -1;

  PackSystem& packs = main_->packSystem;
  // The strip's order first, then the other owned packs, the latest taken first.
  std::vector<int64_t> order;
  // When there is no home view, order stays empty and every pack falls into the date-sorted part.
  if (HomeView* home = main_->uiManager ? main_->uiManager->Get<HomeView>() : nullptr) home->FillPackOrder(order);
  std::vector<const Pack*> rest;
  for (const Pack& p : packs.packs)
    if (p.isPurchased && !packs.IsPackIgnored(p.packId) &&
        std::find(order.begin(), order.end(), p.packId) == order.end())
      rest.push_back(&p);
  // The sort is stable, so packs with the same purchase date keep their order from packs.packs.
  std::stable_sort(rest.begin(), rest.end(),
                   [](const Pack* a, const Pack* b) { return a->purchaseDate > b->purchaseDate; });
  for (const Pack* p : rest) order.push_back(p->packId);
  // Ids without a header are skipped before the hand's place is taken, so handIndex_ counts only
  // packs that stay in order_. With ids A, B, C where B has no header and C is the first unplayed
  // one, handIndex_ is 1.
  for (int64_t id : order) {
    if (!packs.GetPackHeader(id)) continue;
    const Pack* pack = packs.GetPack(id);
    if (handIndex_ < 0 && pack && !pack->isOpened && !pack->isFinished) handIndex_ = static_cast<int>(order_.size());
    order_.push_back(id);
  }

  const float width = PageWidth();
  fittedWidth_ = width;
  // The step rounds up to whole pages: 14 packs give first = 0, 6 and 12, so three pages with two
  // packs on the last. An empty list makes no page.
  for (size_t first = 0; first < order_.size(); first += PACKS_PER_PAGE) {
    std::string error;
    Node* page = ADV::Prefab().Library().Instantiate("my_packs_page", *items_, &error);
    Node* dot = ADV::Prefab().Library().Instantiate("promo_bullet", *dots_, &error);
    if (!page || !dot) {
      Logger::Error(platform::ErrorCategory::View, "my packs: {0}", error);
      // Packs without a page are dropped, so the badge and the pager count only what can be
      // reached. If the third page fails, order_ is cut to 12.
      order_.resize(first);
      break;
    }
    page->SetName("Page" + std::to_string(first / PACKS_PER_PAGE + 1));
    page->rect.sizeDelta.x = width;
    pageNodes_.push_back(page);
    bullets_.push_back(dot->AddBehaviour<BulletViewItem>());
  }
  // FillPages indexes pageTiles_ by page node, so it needs one entry for each page before the
  // first call.
  pageTiles_.resize(pageNodes_.size());
  badge_->text = std::to_string(order_.size()) + (order_.size() == 1 ? " pack" : " packs");
  empty_->SetActive(order_.empty());
  dots_->SetActive(bullets_.size() > 1);
  pager_->Init(static_cast<int>(order_.size()), PACKS_PER_PAGE);
  FillPages(0);
  RenderDots(0);
}

// Safe to repeat for the same page, since a page that has tiles keeps them. With page 3 shown,
// pages 2, 3 and 4 have tiles and the rest are emptied; at page 0 only pages 0 and 1 do.
void MyPacksView::FillPages(int page) {
  PackSystem& packs = main_->packSystem;
  for (size_t p = 0; p < pageNodes_.size(); ++p) {
    std::vector<PackViewItem*>& made = pageTiles_[p];
    const bool near = std::abs(static_cast<int>(p) - page) <= 1;
    if (!near) {
      for (PackViewItem* tile : made) tile->GetNode().Destroy();
      made.clear();
      continue;
    }
    if (!made.empty()) continue;
    Node* grid = pageNodes_[p]->Find("Grid");
    // The upper bound stops at the end of the list: for 14 packs, page index 2 covers i = 12 and
    // 13.
    for (size_t i = p * PACKS_PER_PAGE; i < std::min(order_.size(), (p + 1) * PACKS_PER_PAGE); ++i) {
      const PackHeaderData* header = packs.GetPackHeader(order_[i]);
      PackViewItem* tile = header && grid ? PackViewItem::CreatePackItem(packs, *header, *grid, "pack_tile",
                                                                         [this](PackViewItem& t) {
                                                                           // Clearing handIndex_ keeps the hand from coming
                                                                           // back when this page's tiles are destroyed and made
                                                                           // again; the next Rebuild looks for an unplayed pack
                                                                           // anew.
                                                                           if (t.InTutorial()) {
                                                                             t.TutorialOff();
                                                                             handIndex_ = -1;
                                                                           }
                                                                           main_->packSystem.SetPack(t.PackId());
                                                                           main_->packSystem.OpenPack();
                                                                         })
                                          : nullptr;
      if (!tile) continue;
      tile->RenderAnimation();
      // The hand is tied to the place in the list, not to a tile object, so it returns when
      // swiping away and back has remade the tile.
      if (static_cast<int>(i) == handIndex_) tile->BounceTutorial();
      made.push_back(tile);
    }
  }
  // The flat list is remade after the destroyed tiles have left pageTiles_, so it holds no pointer
  // to them.
  tiles_.clear();
  for (auto& made : pageTiles_) tiles_.insert(tiles_.end(), made.begin(), made.end());
}

// The fixed width serves only until Initialize has bound pages_.
float MyPacksView::PageWidth() const { return pages_ ? pages_->LocalRect().w : 750; }

void MyPacksView::Update(float dt) {
  GameView::Update(dt);
  // A page is as wide as the pager that shows it, which follows the screen.
  if (const float width = PageWidth(); width != fittedWidth_) {
    // Remembering the width limits the resizing to frames where it changed; the tiles themselves
    // are kept.
    fittedWidth_ = width;
    for (size_t i = 0; i < items_->ChildCount(); ++i) items_->Child(i)->rect.sizeDelta.x = width;
  }
}

void MyPacksView::RenderDots(int page) {
  for (size_t i = 0; i < bullets_.size(); ++i) bullets_[i]->Render(static_cast<int>(i) == page);
}

void MyPacksView::OnToggleAds(bool adsRemoved) {
  const AdsConfig& ads = main_->gameConfig->adsConfig;
  // A real banner needs its setting and a connection, while the fake footer keeps its room offline
  // too. Removed ads override both.
  const bool room =
      !adsRemoved && ((ads.footerBannerAdsEnabled && main_->internetAvailable) || ads.fakeFooterBannerAdsEnabled);
  const float banner = room ? HomeLayoutSetting::kBannerHeight : 0;
  // Without a banner the height offset is -(150 + 70) = -220; with one, the pages lose the
  // banner's height as well and the dots shift by the same amount.
  pages_->rect.sizeDelta.y = -(kPagesTop + kPagesBottom + banner);
  dots_->rect.anchoredPosition.y = -(banner + 24);
}

// The flag pairs each subscription with one removal, so repeated enabling cannot register the
// handler twice.
void MyPacksView::OnEnable() {
  if (listening_) return;
  listening_ = true;
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&MyPacksView::OnInternetChanged>(this));
}

void MyPacksView::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  GameEvents::remove_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&MyPacksView::OnInternetChanged>(this));
}
