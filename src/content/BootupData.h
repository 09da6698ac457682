#pragma once
// The catalogue document: every pack, sticker, daily mission and promotion, and where the
// icons and promotions bundles come from.
#include <string>
#include <vector>

#include "content/Bundle.h"
#include "framework/json/Fields.h"
#include "home/records/CrossPromo.h"
#include "packs/PackHeaderData.h"
#include "stickers/records/StickerRecords.h"

struct DailyMissionData {
  int dailyMissionId = 0;
  int day = 0;
  int rewardedCoin = 0;
  int64_t packId = 0;
  Bundle bundle;
  ADV_FIELDS(DailyMissionData, dailyMissionId, day, rewardedCoin, packId, bundle)
};

struct BootupData {
  std::string version;
  std::string iosVersion;
  std::string androidVersion;
  std::vector<PackHeaderData> packHeaders;
  std::vector<StickerHeaderData> stickerHeaders;
  Bundle icons;
  std::vector<DailyMissionData> dailyMissions;
  std::vector<CrossPromo> promos;
  Bundle crossPromos;
  ADV_FIELDS(BootupData, version, iosVersion, androidVersion, packHeaders, stickerHeaders, icons, dailyMissions, promos,
             crossPromos)
};
