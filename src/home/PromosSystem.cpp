/*
 * Keeps the list of promotions in force and answers from it what a pack costs, which promotions
 * are worth showing and what a press on one does. Init must run before InitLocal, since it empties
 * the list and supplies the host that loads the bundle. Whether a reward was claimed is kept in
 * the player record, not here, so replacing the list does not make it payable again.
 */
#include "home/PromosSystem.h"

#include "analytics/EventTracker.h"
#include "content/BundleStore.h"
#include "core/SystemHost.h"
#include "data/UserData.h"
#include "packs/Pack.h"
#include "packs/PackAccess.h"
#include "packs/PackHeaderData.h"
#include "social/NativeWrapper.h"

void PromosSystem::Init(SystemHost& inMain) {
  main = &inMain;
  promos.clear();
}

void PromosSystem::InitLocal(const std::vector<CrossPromo>& catalogue) {
  if (main && !main->Assets().IsAssetLoaded(BundleStore::promosBundleName))
    main->Assets().ProcessBundle(BundleStore::promosBundleName, true);
  promos = catalogue;
}

int PromosSystem::GetPromoPriceForPack(const PackHeaderData& header) const {
  int price = header.price;
  // No early exit: with promotions of 80 and then 60 for one pack, the result is 60.
  for (const CrossPromo& p : promos)
    if (p.IsPackPromo() && p.packId == header.packId) price = p.price;
  return price;
}

bool PromosSystem::IsCrossPromoAvailable() const {
  if (!main) return false;
  for (const CrossPromo& p : promos)
    if (!p.IsPackPromo() && !main->Player().IsPromoClaimed(p)) return true;
  return false;
}

bool PromosSystem::ShouldDisplayOnHomePage(const CrossPromo& promo) const {
  if (!main) return false;
  if (!promo.IsPackPromo()) return !main->Player().IsPromoClaimed(promo);
  const PackAccess& packs = main->Packs();
  // A promotion naming an unknown pack gets null here and stays hidden.
  const Pack* pack = packs.GetPack(promo.packId);
  return pack && !pack->isPurchased && !packs.IsPackIgnored(promo.packId);
}

void PromosSystem::CrossPromoAction(SystemHost& game, const CrossPromo& promo, ADVFramework::Node* from,
                                    const std::function<void()>& done) {
  if (promo.IsPackPromo()) {
    // OpenPack takes no id, so the pack has to be made current first.
    game.Packs().SetPack(promo.packId);
    game.Packs().OpenPack();
    return;
  }
  game.Tracker()->TrackEvent("CrossPromo.pressed", {{"promoId", std::to_string(promo.promoId)}});
  if (!promo.url.empty()) game.Native()->OpenURL(promo.url);
  if (!game.Player().IsPromoClaimed(promo)) {
    // Redeemed before the coins are added, so that the save made with them already holds the id;
    // without a reward the save is made explicitly.
    game.Player().RedeemCrossPromo(promo);
    if (promo.rewardCoin > 0) game.AddCoin(promo.rewardCoin, from);  // saves the redeemed id too
    else game.SaveUserData();
  }
  if (done) done();
}
