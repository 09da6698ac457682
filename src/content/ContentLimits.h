#pragma once
// What content from outside may hold: the catalogue, a pack's questions and the bundles. Every
// limit lives here, generous for real content (a real pack has 20 to 60 questions; the limit is
// 500). Content over a limit is refused whole, before anything of it is stored, with a line that
// names the limit ("... above the limit of 500 (PACK_QUESTIONS)"); the game goes on with what it
// has. The archive limits of the bundle loader come from here too.
#include <cstdint>
#include <string>
#include <string_view>

struct BootupData;
struct QuestionArray;
namespace platform {
class IAssetBundle;
}

namespace ContentLimits {

struct Limit {
  std::string_view name;
  std::uint64_t value;
};

// The catalogue.
inline constexpr Limit CATALOGUE_BYTES{"CATALOGUE_BYTES", 16u << 20};
// Home's cost is flat in the pack count (tiles for the rows on screen only), so memory sets this
// one: a pack costs the game about 21 KiB of heap (115.7 MiB at 5,000 packs, 11.4 at 10, in
// bench_home), and 6,000 keep the catalogue's share under 128 MiB.
inline constexpr Limit CATALOGUE_PACKS{"CATALOGUE_PACKS", 6000};
inline constexpr Limit CATALOGUE_STICKERS{"CATALOGUE_STICKERS", 20000};
inline constexpr Limit CATALOGUE_MISSIONS{"CATALOGUE_MISSIONS", 1000};
inline constexpr Limit CATALOGUE_PROMOS{"CATALOGUE_PROMOS", 200};
inline constexpr Limit PACK_STICKERS{"PACK_STICKERS", 500};  // sticker ids and positions of one pack
inline constexpr Limit PACK_PREVIEWS{"PACK_PREVIEWS", 16};
inline constexpr Limit PACK_CHILDREN{"PACK_CHILDREN", 100};
// Names, picture names, share ids, CRC and version texts, in bytes.
inline constexpr Limit TEXT_LENGTH{"TEXT_LENGTH", 256};
inline constexpr Limit URL_LENGTH{"URL_LENGTH", 2048};

// A pack's questions ("questions.txt").
inline constexpr Limit QUESTIONS_BYTES{"QUESTIONS_BYTES", 1u << 20};
inline constexpr Limit PACK_QUESTIONS{"PACK_QUESTIONS", 500};
inline constexpr Limit ANSWER_LENGTH{"ANSWER_LENGTH", 64};
inline constexpr Limit DECOY_LENGTH{"DECOY_LENGTH", 64};

// Bundles: a pack's pictures, the icons' and promotions' pictures (PNG), each picture's size.
inline constexpr Limit PACK_BUNDLE_PICTURES{"PACK_BUNDLE_PICTURES", 1000};
inline constexpr Limit SHARED_BUNDLE_PICTURES{"SHARED_BUNDLE_PICTURES", 32768};
inline constexpr Limit PICTURE_BYTES{"PICTURE_BYTES", 4u << 20};
inline constexpr Limit PICTURE_PIXELS{"PICTURE_PIXELS", 2048};  // width and height, each

// What the bundle loader refuses when it reads an archive's index, before any of the checks
// above: past these an archive is not worth looking into (an entry larger than any picture or
// questions text still has its own limit named when it is checked).
inline constexpr Limit ARCHIVE_ENTRY_BYTES{"ARCHIVE_ENTRY_BYTES", 64u << 20};
inline constexpr Limit ARCHIVE_TOTAL_BYTES{"ARCHIVE_TOTAL_BYTES", 256u << 20};
inline constexpr Limit ARCHIVE_RATIO{"ARCHIVE_RATIO", 1000};

// "<what> is <actual>, above the limit of <value> (<NAME>)".
std::string Exceeds(const Limit& limit, std::uint64_t actual, std::string_view what);

// The first limit broken, as that sentence; empty when the content keeps them all.
std::string CheckCatalogueSize(std::uint64_t bytes);
std::string CheckCatalogue(const BootupData& doc);
std::string CheckQuestionsSize(std::uint64_t bytes);
std::string CheckQuestions(const QuestionArray& questions);

enum class BundleKind { Pack, Shared };  // a pack's bundle; the icons or the promotions
// The entry count, every picture's size and pixel size (PNG only), and for a pack's bundle its
// questions, read and checked. Reads the entries one at a time.
std::string CheckBundle(const platform::IAssetBundle& bundle, BundleKind kind);

}  // namespace ContentLimits
