/*
 * Describes a pack as the catalogue lists it, apart from the player's progress; flags and currency
 * are kept as plain ints, and small methods turn them into typed answers.
 */
#pragma once
// The catalogue's entry for one pack.
#include <cstdint>
#include <string>
#include <vector>

#include "content/Bundle.h"
#include "framework/json/Fields.h"

// The values are single bits, so they combine: flags of 5 is Popular and Free. Normal has no bit
// to test, and isNormal answers true whatever the flags.
enum class PackFlags : int { Normal = 0, Popular = 1, New = 2, Free = 4, InitialPack = 8 };
enum class PackCurrency : int { Coin = 0, Video = 1, Share = 2, Invite = 3 };

struct PackHeaderData {
  int flags = 0;  // PackFlags bits
  int currency = 0;
  int price = 0;
  int64_t packId = 0;
  std::vector<int> stickerIds;
  std::vector<int> stickerPosition;  // 1-based question numbers
  std::vector<std::string> previewIcons;
  // Ids of the packs this one contains; PackSystem hides them when this one is owned, and hides
  // this one when it is not.
  std::vector<int64_t> children;
  std::string packName;
  std::string iconName;
  int book = 0;
  Bundle bundle;
  ADVFramework::DateTime releaseDate{};  // not carried by the JSON serializer

  bool isPopular() const { return (flags & static_cast<int>(PackFlags::Popular)) != 0; }
  bool isNew() const { return (flags & static_cast<int>(PackFlags::New)) != 0; }
  bool isFree() const { return (flags & static_cast<int>(PackFlags::Free)) != 0; }
  bool isInitialPack() const { return (flags & static_cast<int>(PackFlags::InitialPack)) != 0; }
  bool isNormal() const { return true; }
  // A number outside 0 to 3 is cast as it stands and matches no named currency.
  PackCurrency GetCurrency() const { return static_cast<PackCurrency>(currency); }

  ADV_FIELDS(PackHeaderData, flags, currency, price, packId, stickerIds, stickerPosition, previewIcons, children,
             packName, iconName, book, bundle, releaseDate)
};

struct PackHeaderArray {
  std::vector<PackHeaderData> data;
  ADV_FIELDS(PackHeaderArray, data)
};
