#pragma once
// Fixed constants and process-wide flags of the game.
#include <string>
#include <string_view>

class GameParameter {
 public:
  GameParameter() = delete;

  // Keys of the save store.
  static constexpr std::string_view USER_DATA_KEY = "userData";
  static constexpr std::string_view TRACKING_DATA_KEY = "trackingData";
  static constexpr std::string_view OWNED_PACK_ORDER_KEY = "ownedPackOrder";
  static constexpr std::string_view PACK_KEY_PREFIX = "pack_";
  static constexpr std::string_view STICKER_KEY_PREFIX = "sticker_";
  static constexpr std::string_view STICKER_PACK_INFIX = "_pack_";
  static constexpr std::string_view BOOTUP_DATA_KEY = "bootupData";
  static constexpr std::string_view ICONS_CRC_KEY = "iconsCRC";
  static constexpr std::string_view PROMOS_CRC_KEY = "promosCRC";
  static constexpr std::string_view TIME_URL_KEY = "timeURL";

  // "pack_" + pack id in decimal.
  static std::string PackKey(int packId) { return std::string(PACK_KEY_PREFIX) + std::to_string(packId); }
  // "sticker_" + sticker id + "_pack_" + pack id.
  static std::string StickerKey(int stickerId, int packId) {
    return std::string(STICKER_KEY_PREFIX) + std::to_string(stickerId) + std::string(STICKER_PACK_INFIX) +
           std::to_string(packId);
  }

  // A count of seconds as "hh:mm:ss", each part two digits (hours more when there are 100 or
  // more); a negative count is "00:00:00".
  static std::string ParseTimeToString(long long seconds) {
    if (seconds < 0) seconds = 0;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
  }

  static constexpr int MAXLETTERSPERWORD = 10;

  // The answer board's box sizes and the maxperRow thresholds that choose them.
  static constexpr int BoxSizeSuperLarge = 120;
  static constexpr int BoxSizeLarge = 75;
  static constexpr int BoxSizeMed = 60;
  static constexpr int BoxSizeSmall = 50;
  static constexpr float BoxFlagSuperLarge = 5.5f;
  static constexpr float BoxFlagLarge = 8.5f;
  static constexpr float BoxFlagMed = 10.5f;
  // The keyboard: more keys than KeyFlagSize take the small cells.
  static constexpr int KeyFlagSize = 21;
  static constexpr int KeySizeSmall = 70;
  static constexpr int KeySpaceSmall = 12;
  static constexpr int KeySizeLarge = 90;
  static constexpr int KeySpaceLarge = 12;
  // The canvas height the view templates are laid out for.
  static constexpr int CANVASHEIGHT = 1334;
  // Concurrent download requests.
  static constexpr int TOTAL_REQUEST_COUNT = 16;
  // The files the app ships in its streaming-assets folder, in the order they are seeded.
  static constexpr std::string_view SHIPPED_FILES[] = {"icons",          "icons.manifest",
                                                       "promos",         "promos.manifest",
                                                       "bootupData.txt", "1",
                                                       "1.manifest",     "3",
                                                       "3.manifest",     "5",
                                                       "5.manifest",     "32",
                                                       "32.manifest",    "33",
                                                       "33.manifest",    "34",
                                                       "34.manifest"};
  static constexpr std::string_view BOOTUP_DATA_FILE = "bootupData.txt";
  // The persistent folder's subfolder that holds the shipped and downloaded content, apart from
  // the save store and the logs.
  static constexpr std::string_view CONTENT_FOLDER = "content";

  // Whether input is accepted now; follows OnEventSystemChanged.
  static inline bool isInteractable = true;
};
