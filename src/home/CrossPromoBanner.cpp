/*
 * Fills or hides the footer strip from the ads configuration, the connection state and the
 * player's claimed promotions. Init stores its sources, wires the button and renders once;
 * afterwards the fake-footer event, subscribed in OnEnable and dropped in OnDisable, runs
 * RenderBanner again.
 */
#include "home/CrossPromoBanner.h"

#include "content/AssetManager.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

void CrossPromoBanner::Init(Main& main, const GameConfig& config) {
  main_ = &main;
  config_ = &config;
  // Each Init call adds another listener, so call it once per banner.
  if (auto* button = GetNode().GetBehaviour<Button>())
    button->onClick.AddListener([this] { main_->gameStateManager.PushStatePopUp(GameState::CrossPromo); });
  RenderBanner();
}

void CrossPromoBanner::RenderBanner() {
  // The subscription doesn't depend on Init, so the event may come before these pointers are set.
  if (!main_ || !config_) return;
  const bool realBanner = config_->adsConfig.footerBannerAdsEnabled && main_->internetAvailable;
  const CrossPromo* promo = nullptr;
  // The first match in list order wins; with none, promo stays null and the strip is hidden.
  for (const CrossPromo& p : main_->promosSystem.promos)
    if (!p.IsPackPromo() && !main_->userData.IsPromoClaimed(p)) {
      promo = &p;
      break;
    }
  const bool show = config_->adsConfig.fakeFooterBannerAdsEnabled && !realBanner && promo;
  GetNode().SetActive(show);
  if (!show) return;
  Node& root = GetNode();
  if (Node* n = root.Find("Picture"))
    if (auto* img = n->GetBehaviour<Image>())
      img->sprite = AssetManager::SpriteKey(AssetManager::promosBundleName, promo->imageName);
  if (Node* n = root.Find("Name"))
    if (auto* t = n->GetBehaviour<Text>()) t->text = promo->promoName;
  // A reward of 50 ends the pitch with 50; with 0 no coins are mentioned.
  if (Node* n = root.Find("Pitch"))
    if (auto* t = n->GetBehaviour<Text>())
      t->text = promo->rewardCoin > 0 ? "Try it and win \U0001FA99 " + std::to_string(promo->rewardCoin) : "Try it!";
}

void CrossPromoBanner::OnEnable() {
  if (listening_) return;
  listening_ = true;
  GameEvents::add_onChangeFakeFooterEvent(
      GameEvents::onChangeFakeFooterEventHandler::Bind<&CrossPromoBanner::RenderBanner>(this));
}

void CrossPromoBanner::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  // Binds the same method and object as OnEnable, to match the handler added there.
  GameEvents::remove_onChangeFakeFooterEvent(
      GameEvents::onChangeFakeFooterEventHandler::Bind<&CrossPromoBanner::RenderBanner>(this));
}
