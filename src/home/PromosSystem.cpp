#include "home/PromosSystem.h"

#include "analytics/TrackingHandler.h"
#include "content/AssetManager.h"
#include "core/GameSupport.h"
#include "core/Main.h"

void PromosSystem::Init(Main& inMain) {
  main = &inMain;
  promos.clear();
}

void PromosSystem::InitLocal(const std::vector<CrossPromo>& catalogue) {
  if (main && !main->assetManager.IsAssetLoaded(AssetManager::promosBundleName))
    main->assetManager.ProcessBundle(AssetManager::promosBundleName, true);
  promos = catalogue;
}

int PromosSystem::GetPromoPriceForPack(const PackHeaderData& header) const {
  int price = header.price;
  for (const CrossPromo& p : promos)
    if (p.IsPackPromo() && p.packId == header.packId) price = p.price;
  return price;
}

bool PromosSystem::IsCrossPromoAvailable() const {
  if (!main) return false;
  for (const CrossPromo& p : promos)
    if (!p.IsPackPromo() && !main->userData.IsPromoClaimed(p)) return true;
  return false;
}

bool PromosSystem::ShouldDisplayOnHomePage(const CrossPromo& promo) const {
  if (!main) return false;
  if (!promo.IsPackPromo()) return !main->userData.IsPromoClaimed(promo);
  const PackSystem& packs = main->packSystem;
  const Pack* pack = packs.GetPack(promo.packId);
  return pack && !pack->isPurchased && !packs.IsPackIgnored(promo.packId);
}

void PromosSystem::CrossPromoAction(Main& game, const CrossPromo& promo, ADVFramework::Node* from,
                                    std::function<void()> done) {
  if (promo.IsPackPromo()) {
    game.packSystem.SetPack(promo.packId);
    game.packSystem.OpenPack();
    return;
  }
  game.gameSupport->trackingHandler->TrackEvent("CrossPromo.pressed", {{"promoId", std::to_string(promo.promoId)}});
  if (!promo.url.empty()) game.gameSupport->nativeWrapper->OpenURL(promo.url);
  if (!game.userData.IsPromoClaimed(promo)) {
    game.userData.RedeemCrossPromo(promo);
    if (promo.rewardCoin > 0) game.AddCoin(promo.rewardCoin, from);  // saves the redeemed id too
    else game.SaveUserData();
  }
  if (done) done();
}
