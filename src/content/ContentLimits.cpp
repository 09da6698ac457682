/*
 * Measures untrusted content against the limits and answers with a sentence: empty means accepted,
 * anything else is the reason to refuse. Count and Text make the single comparisons and word a
 * broken limit through Exceeds; the public checks string them together and stop at the first one
 * that is not empty. Sizes and counts come before the work they bound, so oversized content is
 * turned down before it is parsed, looped over or read. Nothing here stores content or keeps state
 * between calls, which lets DownloadManager check a catalogue during a frame and a bundle on a
 * worker.
 */
#include "content/ContentLimits.h"

#include <algorithm>

#include "content/BootupData.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"
#include "platform/BundleLoader.h"

namespace ContentLimits {

namespace {

constexpr std::string_view kQuestionsEntry = "questions.txt";

// The limit itself is still allowed: with PACK_QUESTIONS at 500, 500 questions give an empty
// string and 501 give the sentence.
std::string Count(const Limit& limit, std::uint64_t n, std::string_view what) {
  return n > limit.value ? Exceeds(limit, n, what) : std::string();
}

// Measures bytes, not letters: a name in UTF-8 with 130 two-byte letters is 260 bytes and breaks
// the default limit of 256.
std::string Text(const std::string& s, std::string_view what, const Limit& limit = TEXT_LENGTH) {
  return s.size() > limit.value ? Exceeds(limit, s.size(), std::string(what) + " (bytes)") : std::string();
}

// Looks at lengths only, so an empty address or CRC passes here; DownloadManager judges the
// address itself when it takes a request.
std::string CheckBundleRecord(const Bundle& b, const std::string& what) {
  for (const std::string& why :
       {Text(b.assetURL, what + ".assetURL", URL_LENGTH), Text(b.manifestURL, what + ".manifestURL", URL_LENGTH),
        Text(b.assetCRC, what + ".assetCRC"), Text(b.manifestCRC, what + ".manifestCRC")})
    if (!why.empty()) return why;
  return {};
}

// Each byte is widened before its shift, since a plain uint8_t would become a signed int and a
// high first byte would overflow at << 24. The bytes 00 00 08 00 give 8 << 8 = 2048.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Width and height from a PNG's header; false when the bytes do not start as a PNG.
bool PngSize(const std::vector<std::uint8_t>& bytes, std::uint32_t* width, std::uint32_t* height) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover all that is read below: 8 of signature, 4 of chunk length, 4 of chunk type,
  // then width and height at 16 and 20.
  if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return false;
  // Offsets 16 and 20 hold the width and height only when the first chunk is IHDR.
  if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') return false;
  *width = BigEndian32(&bytes[16]);
  *height = BigEndian32(&bytes[20]);
  return true;
}

}  // namespace

std::string Exceeds(const Limit& limit, std::uint64_t actual, std::string_view what) {
  return std::string(what) + " is " + std::to_string(actual) + ", above the limit of " + std::to_string(limit.value) +
         " (" + std::string(limit.name) + ")";
}

std::string CheckCatalogueSize(std::uint64_t bytes) {
  return Count(CATALOGUE_BYTES, bytes, "the catalogue's size in bytes");
}

std::string CheckCatalogue(const BootupData& doc) {
  std::string why;
  // Keeps the first reason found and returns true once there is one, so a chain of || skips the
  // checks after it.
  auto first = [&why](std::string found) {
    if (why.empty()) why = std::move(found);
    return !why.empty();
  };
  // The list counts go first, which bounds the loops below.
  if (first(Count(CATALOGUE_PACKS, doc.packHeaders.size(), "the number of packs")) ||
      first(Count(CATALOGUE_STICKERS, doc.stickerHeaders.size(), "the number of stickers")) ||
      first(Count(CATALOGUE_MISSIONS, doc.dailyMissions.size(), "the number of daily missions")) ||
      first(Count(CATALOGUE_PROMOS, doc.promos.size(), "the number of promotions")) ||
      first(Text(doc.version, "version")) || first(Text(doc.iosVersion, "iosVersion")) ||
      first(Text(doc.androidVersion, "androidVersion")) || first(CheckBundleRecord(doc.icons, "icons")) ||
      first(CheckBundleRecord(doc.crossPromos, "crossPromos")))
    return why;
  for (const PackHeaderData& h : doc.packHeaders) {
    const std::string at = "pack " + std::to_string(h.packId);
    // The two lists may differ in length, and the longer one counts: 10 ids with 501 positions is
    // refused as 501.
    if (first(Count(PACK_STICKERS, std::max(h.stickerIds.size(), h.stickerPosition.size()),
                    at + ": the number of stickers")) ||
        first(Count(PACK_PREVIEWS, h.previewIcons.size(), at + ": the number of previews")) ||
        first(Count(PACK_CHILDREN, h.children.size(), at + ": the number of packs it contains")) ||
        first(Text(h.packName, at + ": packName")) || first(Text(h.iconName, at + ": iconName")) ||
        first(CheckBundleRecord(h.bundle, at + ": bundle")))
      return why;
    for (const std::string& preview : h.previewIcons)
      if (first(Text(preview, at + ": a preview's name"))) return why;
  }
  for (const StickerHeaderData& s : doc.stickerHeaders) {
    const std::string at = "sticker " + std::to_string(s.stickerId);
    if (first(Text(s.imageName, at + ": imageName")) || first(Text(s.stickerName, at + ": stickerName")) ||
        first(Text(s.shareId, at + ": shareId")))
      return why;
  }
  for (const DailyMissionData& m : doc.dailyMissions)
    if (first(CheckBundleRecord(m.bundle, "daily mission " + std::to_string(m.dailyMissionId) + ": bundle")))
      return why;
  for (const CrossPromo& p : doc.promos) {
    const std::string at = "promotion " + std::to_string(p.promoId);
    if (first(Text(p.promoName, at + ": promoName")) || first(Text(p.imageName, at + ": imageName")) ||
        first(Text(p.url, at + ": url", URL_LENGTH)))
      return why;
  }
  return why;
}

std::string CheckQuestionsSize(std::uint64_t bytes) {
  return Count(QUESTIONS_BYTES, bytes, "questions.txt's size in bytes");
}

std::string CheckQuestions(const QuestionArray& questions) {
  if (auto why = Count(PACK_QUESTIONS, questions.data.size(), "the number of questions"); !why.empty()) return why;
  for (size_t i = 0; i < questions.data.size(); ++i) {
    const Question& q = questions.data[i];
    // Counted from 1 for the reader: index 0 is reported as "question 1".
    const std::string at = "question " + std::to_string(i + 1);
    for (const std::string& why :
         {Text(q.answer, at + ": answer", ANSWER_LENGTH), Text(q.garbage, at + ": garbage", DECOY_LENGTH),
          Text(q.imageName, at + ": imageName"), Text(q.shareId, at + ": shareId")})
      if (!why.empty()) return why;
  }
  return {};
}

std::string CheckBundle(const platform::IAssetBundle& bundle, BundleKind kind) {
  const std::vector<std::string> names = bundle.EntryNames();
  const bool pack = kind == BundleKind::Pack;
  // In a pack's bundle the questions entry is no picture: 1001 entries including questions.txt
  // make 1000 pictures, just within the limit. In a shared bundle that name has no special meaning
  // and must pass as a PNG like the rest.
  const size_t pictures =
      names.size() - static_cast<size_t>(pack && std::find(names.begin(), names.end(), kQuestionsEntry) != names.end());
  if (auto why = Count(pack ? PACK_BUNDLE_PICTURES : SHARED_BUNDLE_PICTURES, pictures, "the number of pictures");
      !why.empty())
    return why;
  for (const std::string& name : names) {
    const std::uint64_t size = bundle.EntrySize(name).value_or(0);
    if (pack && name == kQuestionsEntry) {
      // The entry's size is judged before ReadText, so a text over the limit is never read into
      // memory.
      if (auto why = CheckQuestionsSize(size); !why.empty()) return why;
      std::string error;
      auto text = bundle.ReadText(name, &error);
      if (!text) return "questions.txt cannot be read: " + error;
      auto questions = ADVFramework::Json::FromJson<QuestionArray>(*text, &error);
      if (!questions) return "questions.txt cannot be read: " + error;
      if (auto why = CheckQuestions(*questions); !why.empty()) return "questions.txt: " + why;
      continue;
    }
    if (auto why = Count(PICTURE_BYTES, size, "picture " + name + "'s size in bytes"); !why.empty()) return why;
    std::string error;
    auto bytes = bundle.ReadBytes(name, &error);
    if (!bytes) return "picture " + name + " cannot be read: " + error;
    std::uint32_t width = 0, height = 0;
    if (!PngSize(*bytes, &width, &height)) return "picture " + name + " is not a PNG picture";
    // Checking the longer side covers both: 2048 x 100 passes, 100 x 2049 is refused as 2049. The
    // numbers come from the header alone; the picture is not decoded.
    if (auto why = Count(PICTURE_PIXELS, std::max(width, height), "picture " + name + "'s width or height in pixels");
        !why.empty())
      return why;
  }
  return {};
}

}  // namespace ContentLimits
