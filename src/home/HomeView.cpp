#include "home/HomeView.h"

#include <algorithm>

#include "core/GameEvents.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "packs/PackHeaderData.h"

using namespace ADVFramework;

namespace {

// The kit's row and text looks (assets/style/palette.json, as in the showcase's pack list).
constexpr Color kRowA{0xff / 255.0f, 0xf8 / 255.0f, 0xec / 255.0f, 1};
constexpr Color kRowB{0xf1 / 255.0f, 0xf7 / 255.0f, 0xff / 255.0f, 1};
constexpr Color kInk{0x2e / 255.0f, 0x33 / 255.0f, 0x50 / 255.0f, 1};
constexpr float kRowHeight = 80;
// The room the footer banner takes, and what the title and bottom bars take from the body.
constexpr float kBannerRoom = 90;
constexpr float kBarsHeight = 110 + 150;


}  // namespace

bool HomeView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  coins_ = bind.Require<Text>("TitleBar/CoinBadge/Amount");
  packList_ = bind.RequireChild("Body/Packs/List/Content");
  noPacks_ = bind.RequireChild("Body/Packs/Empty");
  bind.RequireChild("Body/Card");
  body_ = bind.RequireChild("Body");
  bottomBar_ = bind.RequireChild("BottomBar");
  adsBanner_ = bind.RequireChild("AdsBanner");
  auto* settings = bind.Require<Button>("BottomBar/Settings");
  auto* stickers = bind.Require<Button>("BottomBar/Stickers");
  auto* myPacks = bind.Require<Button>("BottomBar/MyPacks");
  if (!bind.Check(error)) return false;

  settings->onClick.AddListener([this] { main_->gameStateManager.PushStatePopUp(GameState::PopUpSettings); });
  stickers->onClick.AddListener([this] { main_->gameStateManager.ChangeState(GameState::StickerBook); });
  myPacks->onClick.AddListener([this] { main_->gameStateManager.ChangeState(GameState::MyPack); });
  if (!listeningForPacks_) {
    GameEvents::add_onBuyPackEvent(GameEvents::onBuyPackEventHandler::Bind<&HomeView::OnBuyPack>(this));
    listeningForPacks_ = true;
  }
  RefreshCoins();
  RefreshPacks();
  return true;
}

void HomeView::Show() {
  RefreshCoins();
  RefreshPacks();
  OnToggleAds(false, false, main_->gameConfig->adsConfig.footerBannerAdsEnabled);
  GameView::Show();
}

void HomeView::OnToggleAds(bool adsRemoved, bool fakeFooter, bool footer) {
  if (!adsBanner_) return;
  const bool shown = !adsRemoved && footer && main_->internetAvailable;
  adsBanner_->SetActive(shown);
  bottomBar_->rect.anchoredPosition.y = shown ? -kBannerRoom : 0;
  body_->rect.sizeDelta.y = -(kBarsHeight + (shown ? kBannerRoom : 0));
}

bool HomeView::BannerSlotShown() const { return adsBanner_ && adsBanner_->ActiveSelf(); }

void HomeView::OnInternetChanged(bool) {
  OnToggleAds(false, false, main_->gameConfig->adsConfig.footerBannerAdsEnabled);
}

void HomeView::Reset() {
  if (!listeningForPacks_) return;
  GameEvents::remove_onBuyPackEvent(GameEvents::onBuyPackEventHandler::Bind<&HomeView::OnBuyPack>(this));
  listeningForPacks_ = false;
}

void HomeView::OnEnable() {
  if (listeningWhileEnabled_) return;
  GameEvents::add_onAddCoinsEvent(GameEvents::onAddCoinsEventHandler::Bind<&HomeView::OnAddCoins>(this));
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&HomeView::OnInternetChanged>(this));
  listeningWhileEnabled_ = true;
}

void HomeView::OnDisable() {
  if (!listeningWhileEnabled_) return;
  GameEvents::remove_onAddCoinsEvent(GameEvents::onAddCoinsEventHandler::Bind<&HomeView::OnAddCoins>(this));
  GameEvents::remove_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&HomeView::OnInternetChanged>(this));
  listeningWhileEnabled_ = false;
}

void HomeView::OnDestroy() { Reset(); }  // no listener may outlive the view

void HomeView::OnBackKey() { main_->gameStateManager.PushStatePopUp(GameState::PopUpQuit); }

void HomeView::OnAddCoins(int) { RefreshCoins(); }

void HomeView::OnBuyPack(const PackHeaderData&) { RefreshPacks(); }

void HomeView::RefreshCoins() {
  if (!main_ || !coins_) return;
  coins_->text = "\U0001FA99 " + std::to_string(main_->userData.coin);
}

void HomeView::FillPackOrder(std::vector<int64_t>& order) const {
  const std::vector<Pack>& packs = main_->packSystem.packs;
  auto owned = [&](int64_t id) {
    return std::any_of(packs.begin(), packs.end(), [id](const Pack& p) { return p.packId == id && p.isPurchased; });
  };
  auto listed = [](const std::vector<int64_t>& ids, int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  std::vector<int64_t> result;
  for (int64_t id : order)
    if (owned(id) && !listed(result, id)) result.push_back(id);
  for (const Pack& p : packs)
    if (p.isPurchased && !listed(result, p.packId)) result.push_back(p.packId);
  order = std::move(result);
}

void HomeView::RefreshPacks() {
  if (!main_ || !packList_) return;
  std::vector<int64_t> order = main_->ownedPackOrder.packId;
  FillPackOrder(order);
  for (size_t i = 0; i < order.size(); ++i) {
    const PackHeaderData* header = main_->packSystem.GetPackHeader(order[i]);
    Node* row = Row(i);
    row->SetActive(true);
    row->Find("Name")->GetBehaviour<Text>()->text =
        header && !header->packName.empty() ? header->packName : "Pack " + std::to_string(order[i]);
  }
  // Rows are kept for reuse rather than destroyed, so a refresh during a frame is safe.
  for (size_t i = order.size(); i < packList_->ChildCount(); ++i) packList_->Child(i)->SetActive(false);
  noPacks_->SetActive(order.empty());
}

std::vector<std::string> HomeView::ShownPackNames() const {
  std::vector<std::string> names;
  if (!packList_) return names;
  for (const auto& row : packList_->Children())
    if (row->ActiveSelf()) names.push_back(row->Find("Name")->GetBehaviour<Text>()->text);
  return names;
}

Node* HomeView::Row(size_t index) {
  if (Node* row = packList_->Child(index)) return row;
  Node* row = packList_->CreateChild("Row" + std::to_string(index + 1));
  row->rect.sizeDelta = {0, kRowHeight};
  auto* bg = row->AddBehaviour<Image>();
  bg->color = index % 2 == 0 ? kRowA : kRowB;
  bg->cornerRadius = 16;

  Node* icon = row->CreateChild("Icon");
  icon->rect = RectTransform::TopLeft({16, 8}, {64, 64});
  auto* iconText = icon->AddBehaviour<Text>();
  iconText->text = "\U0001F4E6";
  iconText->fontSize = 48;
  iconText->hAlign = HAlign::Center;
  iconText->vAlign = VAlign::Middle;

  Node* name = row->CreateChild("Name");
  name->rect = {{0, 0}, {1, 1}, {0, 0}, {100, 0}, {-120, 0}, {1, 1}};
  auto* nameText = name->AddBehaviour<Text>();
  nameText->font = "bold";
  nameText->fontSize = 30;
  nameText->color = kInk;
  nameText->vAlign = VAlign::Middle;
  nameText->wrap = true;  // a long name takes a second line rather than running out of the row
  return row;
}
