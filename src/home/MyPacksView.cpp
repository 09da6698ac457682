#include "home/MyPacksView.h"

#include <algorithm>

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
  pager_->onFinishSnap = [this](int page) { RenderDots(page); };
  return true;
}

void MyPacksView::Show() {
  const bool wasShown = IsShown();
  GameView::Show();
  Rebuild();
  OnToggleAds(false);
  if (!wasShown) StartTask(AfterShow());
}

FrameTask MyPacksView::AfterShow() {
  auto* animator = GetNode().GetBehaviour<Animator>();
  co_await Wait(animator ? animator->GetClipLength("In") : 0.0f);
  GameEvents::OnHideHomePage();
}

std::vector<int64_t> MyPacksView::ShownPacks() const {
  std::vector<int64_t> ids;
  for (const PackViewItem* t : tiles_) ids.push_back(t->PackId());
  return ids;
}

void MyPacksView::Rebuild() {
  for (size_t i = 0; i < items_->ChildCount(); ++i) items_->Child(i)->Destroy();
  for (size_t i = 0; i < dots_->ChildCount(); ++i) dots_->Child(i)->Destroy();
  tiles_.clear();
  bullets_.clear();

  PackSystem& packs = main_->packSystem;
  // The strip's order first, then the other owned packs, the latest taken first.
  std::vector<int64_t> order;
  if (HomeView* home = main_->uiManager ? main_->uiManager->Get<HomeView>() : nullptr) home->FillPackOrder(order);
  std::vector<const Pack*> rest;
  for (const Pack& p : packs.packs)
    if (p.isPurchased && !packs.IsPackIgnored(p.packId) &&
        std::find(order.begin(), order.end(), p.packId) == order.end())
      rest.push_back(&p);
  std::stable_sort(rest.begin(), rest.end(),
                   [](const Pack* a, const Pack* b) { return a->purchaseDate > b->purchaseDate; });
  for (const Pack* p : rest) order.push_back(p->packId);

  const float width = PageWidth();
  fittedWidth_ = width;
  Node* page = nullptr;
  bool handShown = false;
  for (size_t i = 0; i < order.size(); ++i) {
    const PackHeaderData* header = packs.GetPackHeader(order[i]);
    if (!header) continue;
    if (tiles_.size() % PACKS_PER_PAGE == 0) {
      std::string error;
      page = ADV::Prefab().Library().Instantiate("my_packs_page", *items_, &error);
      Node* dot = ADV::Prefab().Library().Instantiate("promo_bullet", *dots_, &error);
      if (!page || !dot) {
        Logger::Error(platform::ErrorCategory::View, "my packs: {0}", error);
        return;
      }
      page->SetName("Page" + std::to_string(tiles_.size() / PACKS_PER_PAGE + 1));
      page->rect.sizeDelta.x = width;
      bullets_.push_back(dot->AddBehaviour<BulletViewItem>());
    }
    PackViewItem* tile =
        PackViewItem::CreatePackItem(packs, *header, *page->Find("Grid"), "pack_tile", [this](PackViewItem& t) {
          if (t.InTutorial()) t.TutorialOff();
          main_->packSystem.SetPack(t.PackId());
          main_->packSystem.OpenPack();
        });
    if (!tile) continue;
    tile->RenderAnimation();
    const Pack* pack = tile->GetPack();
    if (!handShown && pack && !pack->isOpened && !pack->isFinished) {
      tile->BounceTutorial();
      handShown = true;
    }
    tiles_.push_back(tile);
  }
  badge_->text = std::to_string(tiles_.size()) + (tiles_.size() == 1 ? " pack" : " packs");
  empty_->SetActive(tiles_.empty());
  dots_->SetActive(bullets_.size() > 1);
  pager_->Init(static_cast<int>(tiles_.size()), PACKS_PER_PAGE);
  RenderDots(0);
}

float MyPacksView::PageWidth() const { return pages_ ? pages_->LocalRect().w : 750; }

void MyPacksView::Update(float dt) {
  GameView::Update(dt);
  // A page is as wide as the pager that shows it, which follows the screen.
  if (const float width = PageWidth(); width != fittedWidth_) {
    fittedWidth_ = width;
    for (size_t i = 0; i < items_->ChildCount(); ++i) items_->Child(i)->rect.sizeDelta.x = width;
  }
}

void MyPacksView::RenderDots(int page) {
  for (size_t i = 0; i < bullets_.size(); ++i) bullets_[i]->Render(static_cast<int>(i) == page);
}

void MyPacksView::OnToggleAds(bool adsRemoved) {
  const AdsConfig& ads = main_->gameConfig->adsConfig;
  const bool room =
      !adsRemoved && ((ads.footerBannerAdsEnabled && main_->internetAvailable) || ads.fakeFooterBannerAdsEnabled);
  const float banner = room ? HomeLayoutSetting::kBannerHeight : 0;
  pages_->rect.sizeDelta.y = -(kPagesTop + kPagesBottom + banner);
  dots_->rect.anchoredPosition.y = -(banner + 24);
}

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
