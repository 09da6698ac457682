#pragma once
// The content source as read from its folder: what the authors wrote, checked, before anything
// is rendered or packed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pellumo::content {

struct SourceSticker {
  int id = 0;
  std::string name;
  std::string emoji;  // an emoji or an image file (see NamesImageFile)
  int position = 0;   // 1-based question number after whose correct answer it is awarded
};

struct SourceQuestion {
  std::string answer;
  std::string picture;  // one emoji, or an image file of the source folder
  bool isEasy = false;
  std::string decoys;  // empty: generated
};

struct SourcePack {
  int64_t id = 0;
  std::string name;
  int flags = 0;     // PackFlags bits
  int currency = 0;  // PackCurrency
  int price = 0;
  int book = 0;
  std::string icon;  // an emoji or an image file
  // Each one an emoji, an image file, or the picture name of one of the pack's own questions.
  std::vector<std::string> previews;
  std::vector<int64_t> children;
  std::vector<SourceSticker> stickers;  // sorted by position once read
  std::vector<SourceQuestion> questions;
  std::string file;  // packs/<id>.json, as the messages name it
};

struct SourceMission {
  int id = 0;
  int day = 0;
  int rewardCoin = 0;
  int64_t packId = 0;
};

struct SourcePromo {
  int64_t id = 0;
  std::string name;
  std::string emoji;  // an emoji or an image file
  std::string url;
  int rewardCoin = 0;
  int64_t packId = 0;  // a pack promotion: the pack it lowers the price of (0: another app's)
  int price = 0;       // a pack promotion: the pack's price while it runs
};

struct ContentSource {
  std::string version;
  std::string androidVersion;
  std::vector<SourcePack> packs;  // display order
  std::vector<int64_t> shipped;
  std::vector<SourceMission> missions;
  std::vector<SourcePromo> promos;
};

// A question's picture name: its answer in lower case, spaces as underscores ("HOT DOG" ->
// "hot_dog"). Answers are unique within a pack, so the names are too.
std::string PictureName(const std::string& answer);

// What keeps a picture text (an emoji, or an image file's path) from being drawn as one
// picture; empty when it can be.
using PictureCheck = std::function<std::string(const std::string& picture)>;

// Reads and checks every file of the source folder. Each problem becomes one message
// "<file>: <field>: <what>"; the source is usable only when `errors` stays empty.
void ReadSource(const std::filesystem::path& folder, const PictureCheck& checkPicture, ContentSource& out,
                std::vector<std::string>& errors);

}  // namespace pellumo::content
