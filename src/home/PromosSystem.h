#pragma once
// The catalogue's cross promotions: other apps the player can try for a coin reward (once each),
// and pack promotions that lower a pack's price while they run.
#include <functional>
#include <vector>

#include "home/records/CrossPromo.h"

class SystemHost;
class PromoViewItem;
struct PackHeaderData;
namespace ADVFramework {
class Node;
}

class PromosSystem {
 public:
  std::vector<CrossPromo> promos;

  void Init(SystemHost& inMain);
  // The catalogue's promotions (with the promotions bundle loaded at start).
  void InitLocal(const std::vector<CrossPromo>& catalogue);
  // After a new promotions bundle.
  void ReInit(const std::vector<CrossPromo>& catalogue) { promos = catalogue; }

  // The pack's price in force: that of the last pack promotion naming it, else its own.
  int GetPromoPriceForPack(const PackHeaderData& header) const;
  // Some other app's promotion still pays its reward.
  bool IsCrossPromoAvailable() const;
  // An app promotion whose reward is not claimed yet, or a pack promotion for a pack the
  // player can still take.
  bool ShouldDisplayOnHomePage(const CrossPromo& promo) const;
  // What pressing a promotion does. Another app's: its page opens, its reward is paid once
  // (coins fly from `from`) and `done` runs, since it has nothing more to offer. A pack
  // promotion opens its pack's popup; `done` does not run while the pack can still be taken.
  void CrossPromoAction(SystemHost& main, const CrossPromo& promo, ADVFramework::Node* from,
                        const std::function<void()>& done);

 private:
  SystemHost* main = nullptr;
};
