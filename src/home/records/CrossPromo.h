#pragma once
// One cross promotion of the catalogue: another app or offer shown in the home carousel, or a
// pack promotion that lowers a pack's price while it runs.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/json/Fields.h"

struct CrossPromo {
  int64_t promoId = 0;
  std::string promoName;
  std::string imageName;  // picture in the promotions bundle
  std::string url;        // opened when the player taps it
  int rewardCoin = 0;     // paid once per promotion (redeemed ids are in the player record)
  int64_t packId = 0;     // a pack promotion: the pack it is for; 0 for another app's promotion
  int price = 0;          // a pack promotion: the pack's price while it runs
  ADV_FIELDS(CrossPromo, promoId, promoName, imageName, url, rewardCoin, packId, price)

  bool IsPackPromo() const { return packId != 0; }
};
