#pragma once
// One cross promotion of the catalogue: another app or offer shown in the home carousel.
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
  ADV_FIELDS(CrossPromo, promoId, promoName, imageName, url, rewardCoin)
};
