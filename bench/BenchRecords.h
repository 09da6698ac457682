/*
 * Builds made-up catalogue data that depends only on the arguments, so repeated runs measure the
 * same content. MakeCatalogue calls MakePack once per id, and each pack carries its bundle and
 * questions nested inside it. Every struct names its members a second time in ADV_FIELDS, so the
 * two lists have to be kept in step by hand.
 */
#pragma once
// Records shaped like the game's pack and question records, for the JSON and save benchmarks.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/json/Record.h"

namespace bench {

struct Question {
  bool isEasy = false;
  int64_t packId = 0;
  std::string answer;
  std::string garbage;
  std::string imageName;
  std::string shareId;
  bool isAnswered = false;
  int revealedLetterUsed = 0;
  ADV_FIELDS(Question, isEasy, packId, answer, garbage, imageName, shareId, isAnswered, revealedLetterUsed)
};

struct QuestionArray {
  std::vector<Question> data;
  ADV_FIELDS(QuestionArray, data)
};

struct Bundle {
  std::string url;
  std::string crc;
  std::string manifestUrl;
  std::string manifestCrc;
  ADV_FIELDS(Bundle, url, crc, manifestUrl, manifestCrc)
};

struct Pack {
  int flags = 0;
  int currency = 0;
  int price = 0;
  int64_t packId = 0;
  std::vector<int> stickerIds;
  std::vector<int> stickerPosition;
  std::vector<std::string> previewIcons;
  std::string packName;
  std::string iconName;
  int currentLevel = 1;
  bool isPurchased = false;
  float progress = 0;
  Bundle bundle;
  QuestionArray questions;
  ADV_FIELDS(Pack, flags, currency, price, packId, stickerIds, stickerPosition, previewIcons, packName, iconName,
             currentLevel, isPurchased, progress, bundle, questions)
};

struct Catalogue {
  std::string version;
  std::vector<Pack> packHeaders;
  ADV_FIELDS(Catalogue, version, packHeaders)
};

// Numbers and names derive from the id: 17 gives flags 1, price 117 and stickers 170, 171 and 172.
// Ids above 214748364 would push the sticker ids past a 32-bit int.
inline Pack MakePack(int64_t id, int questions) {
  static const char* words[] = {"CAT", "BLUE WHALE", "ICE CREAM", "SUNFLOWER", "TRAIN", "ROCKET", "PIZZA"};
  Pack p;
  p.flags = static_cast<int>(id % 16);
  p.price = 100 + static_cast<int>(id);
  p.packId = id;
  p.stickerIds = {static_cast<int>(id * 10), static_cast<int>(id * 10 + 1), static_cast<int>(id * 10 + 2)};
  p.stickerPosition = {4, 8, 12};
  p.previewIcons = {"q1.png", "q2.png", "q3.png"};
  p.packName = "Pack number " + std::to_string(id);
  p.iconName = "icon_" + std::to_string(id) + ".png";
  p.progress = 0.25f;
  // Filled by position, so reordering Bundle's members would silently put these strings in the
  // wrong fields.
  p.bundle = {"http://127.0.0.1:8080/bundles/" + std::to_string(id), "1a2b3c4d",
              "http://127.0.0.1:8080/bundles/" + std::to_string(id) + ".manifest", "5e6f7a8b"};
  for (int q = 0; q < questions; ++q) {
    Question x;
    x.isEasy = q % 3 == 0;
    x.packId = id;
    // The 7 must match the length of words; question 8 takes index 1, "BLUE WHALE".
    x.answer = words[q % 7];
    x.garbage = "QZXJK";
    x.imageName = "pic_" + std::to_string(q) + ".png";
    x.shareId = "s" + std::to_string(id) + "_" + std::to_string(q);
    x.revealedLetterUsed = q % 2;
    p.questions.data.push_back(std::move(x));
  }
  return p;
}

// The defaults give 500 packs with 10500 questions; a count of zero or less gives an empty list.
inline Catalogue MakeCatalogue(int packs = 500, int questions = 21) {
  Catalogue c;
  c.version = "42";
  for (int i = 1; i <= packs; ++i) c.packHeaders.push_back(MakePack(i, questions));
  return c;
}

}  // namespace bench
