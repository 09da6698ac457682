#pragma once
// Builds what the content server serves and what the app ships from a content source folder
// (its format: content/README.md).
//
// OUT/www/vexo/android/live/apiAmazon2.txt   the catalogue (a BootupData record)
// OUT/www/bundles/<name>, <name>.manifest     every bundle: pack ids in decimal, "icons", "promos"
// OUT/streaming/                              the app's shipped files: bootupData.txt (the same
//                                             catalogue), icons, promos and the shipped packs,
//                                             each with its manifest
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Bundles.h"
#include "Decoys.h"
#include "Pictures.h"

namespace pellumo::content {

inline constexpr const char* kCataloguePath = "www/vexo/android/live/apiAmazon2.txt";
inline constexpr const char* kBundlesDir = "www/bundles";
inline constexpr const char* kStreamingDir = "streaming";
inline constexpr const char* kShippedCatalogueName = "bootupData.txt";
inline constexpr const char* kIconsBundle = "icons";
inline constexpr const char* kPromosBundle = "promos";
inline constexpr const char* kQuestionsEntry = "questions.txt";

// The side in pixels each kind of picture is built at: the largest box the game shows it in,
// in canvas units, times the most pixels a unit of a supported screen has (the canvas is the
// 750 x 1334 phone expanded along the longer side, so 1080 x 2400 has 1080 / 750 = 1.44 pixels a
// unit, the most of them), rounded up to a multiple of 32. content/README.md gives each box.
inline constexpr int kDefaultPictureSize = 576;  // the question's picture, largest on a tall phone: 386 x 1.44 = 556
inline constexpr int kDefaultIconSize = 288;     // a pack's icon, largest in the pack popup: 190 x 1.44 = 274
inline constexpr int kDefaultPreviewSize = 160;  // a pack popup's preview: 106 x 1.44 = 153
inline constexpr int kDefaultStickerSize = 320;  // a sticker, largest in its reward popup: 220 x 1.44 = 317
inline constexpr int kDefaultPromoSize = 224;    // a promotion's picture on its card: 152 x 1.44 = 219
// The range each size may be set to; the top is the game's limit on a picture's side.
inline constexpr int kMinPictureSize = 16;
inline constexpr int kMaxPictureSize = 2048;

struct BuildOptions {
  std::filesystem::path source;
  std::filesystem::path out;
  std::string baseUrl;                    // where OUT/www is served; bundle addresses start with it
  int pictureSize = kDefaultPictureSize;  // the questions' pictures
  int iconSize = kDefaultIconSize;        // the packs' icons
  int previewSize = kDefaultPreviewSize;  // the packs' previews
  int stickerSize = kDefaultStickerSize;
  int promoSize = kDefaultPromoSize;
  std::string fontPath = kDefaultEmojiFont;
  // The secret key (128 hex digits) the catalogue is signed with; the game checks it with the
  // public key of its settings. Required.
  std::string signingKey;
  // Where pictures are kept from one build to the next (see PictureCache); empty:
  // OUT/.picture-cache. Pictures are drawn on several threads; `threads` 0 takes one a core.
  std::filesystem::path cacheDir;
  bool useCache = true;
  unsigned threads = 0;
  // For measuring the builder on catalogues larger than the game takes: what the game would
  // refuse for its limits is reported (one "past the game's limits: ..." progress line each) and
  // built all the same. Never for content that is to be served.
  bool pastGameLimits = false;
  // Receives one line per pack as it is packed, then a summary; null: quiet.
  std::function<void(const std::string&)> progress;
  // Asked between pictures, packs and before anything is written (from any of the drawing
  // threads): true ends the build at once, a failure that writes nothing. Null: never.
  std::function<bool()> stop;
};

struct BuildSummary {
  int packs = 0;
  int questions = 0;
  int stickers = 0;
  int promos = 0;
  int missions = 0;
  int bundles = 0;
  int bundlesMade = 0;         // drawn and packed by this build; the others were as the record had them
  int filesWritten = 0;        // files whose bytes changed; the others were left as they were
  std::string contentVersion;  // the version written
  int staleRemoved = 0;
};

// Reads and checks the source, renders its pictures (or takes them from the cache), and writes OUT, the catalogue
// signed. The content version written rises: it is the source's, unless OUT already holds a catalogue of that version
// or a later one, which is kept when the content is the same and otherwise followed by the next number (so a rebuild
// never writes a version the game would refuse). A source with problems writes nothing: `error` gets one line per
// problem, "<file>: <field>: <what>". Content the game's limits (content/ContentLimits.h) would refuse is a problem
// too, in the game's own words, found before anything is drawn: the catalogue, each pack's questions, each bundle.
// Every input is read only when it is a regular file (a FIFO, a device or a folder in its place is a problem, never
// waited on) of a bounded size. Every file is written to a temporary name and renamed into place,
// bundles first and the catalogue last. Files under OUT/www/bundles and OUT/streaming that the
// catalogue no longer names are removed when they are regular files with a name the builder gives
// (a pack id, "icons", "promos", their manifests, its own temporary names): nothing else there is
// touched, and OUT's output folders must be folders of its own, not links. The output's bytes
// depend only on the source, the font, the picture sizes, the image libraries and the key: not on
// the cache or the threads.
//
// Packs are streamed: each is drawn, packed, checked and written (to a temporary name, renamed
// into place once every bundle is good) by one of the threads and dropped, and the icons'
// pictures go to a spool file from which their bundle is written, so memory does not grow with
// the pack count. OUT/.build-record keeps what each bundle was made from: a rebuild makes again
// only the bundles whose inputs changed (see BuildRecord.h).
bool BuildContent(const BuildOptions& options, std::string* error, BuildSummary* summary = nullptr);
bool BuildContent(const std::filesystem::path& source, const std::filesystem::path& out, const std::string& baseUrl,
                  const std::string& signingKey, std::string* error);

// Reads a key file: its text with surrounding white space removed.
bool ReadKeyFile(const std::filesystem::path& path, std::string* key, std::string* error);

// The shipped file names for those shipped pack ids, sorted.
std::vector<std::string> ShippedFileNames(const std::vector<int64_t>& shippedPacks);

}  // namespace pellumo::content
