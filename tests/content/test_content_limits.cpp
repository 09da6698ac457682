// The content limits: each one broken by a small fixture is refused with a sentence that names
// it; content at the edge of every limit, and the sample content, pass.
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <string>
#include <vector>

#include "content/BootupData.h"
#include "content/ContentLimits.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"
#include "platform/desktop/ZipBundleLoader.h"

namespace {

namespace L = ContentLimits;

// A PNG's first 24 bytes (signature and header chunk) for a picture of that size.
std::string PngHead(std::uint32_t w, std::uint32_t h) {
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // Eight bytes of signature, four of chunk length (13) and the four letters IHDR make the 16.
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  // Width, then height, each as four bytes with the highest first, as PNG stores them: 160 becomes
  // 00 00 00 A0.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  // Bit depth 8, colour type 6 and three zeros end the header's data. No pixels follow, so the
  // fixture can be measured but not decoded.
  return s + std::string("\x08\x06\0\0\0", 5);
}

// Stored (not deflated) when `stored`: a fixture of zeros would deflate past the archive's own
// ratio check, which would refuse it before the content limit is reached.
std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& entries, bool stored = false) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
  // Closing the archive gives up its reference to the buffer. This extra one keeps the written
  // bytes readable afterwards, until the free at the end.
  zip_source_keep(buffer);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
  for (const auto& [name, data] : entries) {
    // The last argument, 0, leaves the memory with the caller: the archive only points at `data`,
    // so `entries` must live until zip_close has read it.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(za, name.c_str(), src, 0);
    if (stored) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The archive is written into the buffer here, so its size can't be asked for earlier.
  zip_close(za);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// All the questions are the same, so a fixture can break a limit only by their number or by the
// length of the answer.
std::string QuestionsText(size_t count, const std::string& answer = "CAT") {
  QuestionArray q;
  for (size_t i = 0; i < count; ++i) q.data.push_back({false, 7, answer, "XYZ", "cat", "7-1", false, 0});
  return ADVFramework::Json::ToJson(q);
}

// A small catalogue that passes: one pack with one sticker. The cases break one thing in a copy of
// it, so a refusal can be traced to that change.
BootupData Catalogue() {
  BootupData doc;
  doc.version = "3";
  PackHeaderData h;
  h.packId = 7;
  h.packName = "Animals";
  h.stickerIds = {1};
  h.stickerPosition = {5};
  h.previewIcons = {"cat", "dog"};
  h.bundle.assetURL = "http://127.0.0.1/bundles/7";
  doc.packHeaders.push_back(h);
  doc.stickerHeaders.push_back({7, 1, "sticker_1", "Paw", "sticker-1"});
  return doc;
}

// The fixture is built inside `check`, when the test runs, and not while the cases are being
// registered.
struct Case {
  const char* name;
  std::function<std::string()> check;  // the sentence, or empty
  std::string_view limit;              // empty: passes
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
  // object's raw bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

std::string CatalogueWith(const std::function<void(BootupData&)>& change) {
  BootupData doc = Catalogue();
  change(doc);
  return L::CheckCatalogue(doc);
}

// Goes through a real archive in memory, so the loader's own checks come before the content
// limits. If the loader refuses it, the text begins "not opened", which fails a case that should
// pass and shows the loader's reason.
std::string PackBundle(const std::vector<std::pair<std::string, std::string>>& entries, bool stored = false) {
  platform::desktop::ZipBundleLoader loader;
  std::string error;
  auto bundle = loader.Inspect(Zip(entries, stored), &error);
  if (!bundle) return "not opened: " + error;
  return L::CheckBundle(*bundle, L::BundleKind::Pack);
}

class ContentLimitsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ContentLimitsTest, RefusedWithTheLimitNamedOrPassed) {
  const std::string why = GetParam().check();
  if (GetParam().limit.empty()) {
    EXPECT_EQ(why, "");
  } else {
    // The name must stand in brackets, as in "(PACK_STICKERS)", so a refusal for some other limit
    // fails the case and prints its sentence.
    EXPECT_NE(why.find("(" + std::string(GetParam().limit) + ")"), std::string::npos) << why;
  }
}

const std::string kPicture = PngHead(160, 160);

INSTANTIATE_TEST_SUITE_P(
    Limits, ContentLimitsTest,
    ::testing::Values(
        Case{"CatalogueWithinLimits", [] { return CatalogueWith([](BootupData&) {}); }, ""},
        Case{"CatalogueAtEveryCountLimit",
             [] {
               // The limits are inclusive: exactly the limit passes here, and the cases below go
               // one over. The lists are filled with copies of a good first entry, so ids repeat,
               // which this check accepts.
               return CatalogueWith([](BootupData& d) {
                 d.packHeaders.resize(L::CATALOGUE_PACKS.value, d.packHeaders[0]);
                 d.stickerHeaders.resize(L::CATALOGUE_STICKERS.value, d.stickerHeaders[0]);
                 d.packHeaders[0].packName = std::string(L::TEXT_LENGTH.value, 'a');
               });
             },
             ""},
        Case{"TooManyPacks",
             [] { return CatalogueWith([](BootupData& d) { d.packHeaders.resize(L::CATALOGUE_PACKS.value + 1); }); },
             "CATALOGUE_PACKS"},
        Case{"TooManyStickers",
             [] {
               // The added headers are default-constructed and mostly empty; the sentence must
               // still be about their number.
               return CatalogueWith([](BootupData& d) { d.stickerHeaders.resize(L::CATALOGUE_STICKERS.value + 1); });
             },
             "CATALOGUE_STICKERS"},
        Case{"TooManyMissions",
             [] {
               return CatalogueWith([](BootupData& d) { d.dailyMissions.resize(L::CATALOGUE_MISSIONS.value + 1); });
             },
             "CATALOGUE_MISSIONS"},
        Case{"TooManyPromos",
             [] { return CatalogueWith([](BootupData& d) { d.promos.resize(L::CATALOGUE_PROMOS.value + 1); }); },
             "CATALOGUE_PROMOS"},
        Case{"APackWithTooManyStickers",
             [] {
               // Only the positions grow, while stickerIds keeps its single entry, so the limit
               // has to be applied to the positions too.
               return CatalogueWith(
                   [](BootupData& d) { d.packHeaders[0].stickerPosition.resize(L::PACK_STICKERS.value + 1); });
             },
             "PACK_STICKERS"},
        Case{"APackWithTooManyPreviews",
             [] {
               return CatalogueWith(
                   [](BootupData& d) { d.packHeaders[0].previewIcons.resize(L::PACK_PREVIEWS.value + 1); });
             },
             "PACK_PREVIEWS"},
        Case{"APackContainingTooMany",
             [] {
               return CatalogueWith(
                   [](BootupData& d) { d.packHeaders[0].children.resize(L::PACK_CHILDREN.value + 1); });
             },
             "PACK_CHILDREN"},
        Case{"ALongPackName",
             [] {
               return CatalogueWith(
                   [](BootupData& d) { d.packHeaders[0].packName = std::string(L::TEXT_LENGTH.value + 1, 'a'); });
             },
             "TEXT_LENGTH"},
        Case{"ALongStickerName",
             [] {
               return CatalogueWith(
                   [](BootupData& d) { d.stickerHeaders[0].stickerName = std::string(L::TEXT_LENGTH.value + 1, 'a'); });
             },
             "TEXT_LENGTH"},
        Case{"ALongBundleAddress",
             [] {
               return CatalogueWith([](BootupData& d) {
                 d.packHeaders[0].bundle.assetURL = "http://x/" + std::string(L::URL_LENGTH.value, 'a');
               });
             },
             "URL_LENGTH"},
        Case{"ALargeCatalogueText", [] { return L::CheckCatalogueSize(L::CATALOGUE_BYTES.value + 1); },
             "CATALOGUE_BYTES"},
        Case{"QuestionsAtTheLimit",
             [] {
               return PackBundle({{"cat.png", kPicture}, {"questions.txt", QuestionsText(L::PACK_QUESTIONS.value)}});
             },
             ""},
        Case{
            "TooManyQuestions",
            [] {
              return PackBundle({{"cat.png", kPicture}, {"questions.txt", QuestionsText(L::PACK_QUESTIONS.value + 1)}});
            },
            "PACK_QUESTIONS"},
        Case{"ALongAnswer",
             [] {
               return PackBundle({{"cat.png", kPicture},
                                  {"questions.txt", QuestionsText(2, std::string(L::ANSWER_LENGTH.value + 1, 'A'))}});
             },
             "ANSWER_LENGTH"},
        Case{"LongDecoys",
             [] {
               // The decoys are fixed in QuestionsText, so this case builds its question by hand
               // and calls the questions check without an archive.
               QuestionArray q;
               q.data.push_back({false, 7, "CAT", std::string(L::DECOY_LENGTH.value + 1, 'X'), "cat", "7-1", false, 0});
               return L::CheckQuestions(q);
             },
             "DECOY_LENGTH"},
        // As the attack's bundle: a questions text of 34 MB. Its stated size is refused before a
        // byte of it is read (the game's test serves the deflated one).
        Case{"AHugeQuestionsText",
             [] {
               // Spaces after the closing bracket are still valid JSON, so only the size, 34 *
               // 1,048,576 = 35,651,584 bytes, is wrong with this text.
               std::string huge = QuestionsText(1);
               huge.resize(34u << 20, ' ');
               return PackBundle({{"cat.png", kPicture}, {"questions.txt", huge}}, true);
             },
             "QUESTIONS_BYTES"},
        Case{"TooManyPictures",
             [] {
               std::vector<std::pair<std::string, std::string>> entries;
               // Counting from 0 up to and including the limit makes one picture more than is
               // allowed, each under its own name.
               for (std::uint64_t i = 0; i <= L::PACK_BUNDLE_PICTURES.value; ++i)
                 entries.push_back({"p" + std::to_string(i) + ".png", kPicture});
               return PackBundle(entries);
             },
             "PACK_BUNDLE_PICTURES"},
        Case{"AWidePicture",
             [] {
               return PackBundle({{"wide.png", PngHead(L::PICTURE_PIXELS.value + 1, 16)}});
             },
             "PICTURE_PIXELS"},
        Case{"ATallPicture",
             [] {
               // The height is 1,073,741,824 while the width is small, so the height must be
               // checked by itself.
               return PackBundle({{"tall.png", PngHead(16, 1u << 30)}});
             },
             "PICTURE_PIXELS"},
        Case{"ALargePicture",
             [] {
               // The zeros alone fill the limit and the header before them takes the file over it.
               // It is stored for the reason given at Zip.
               return PackBundle({{"big.png", kPicture + std::string(L::PICTURE_BYTES.value, '\0')}}, true);
             },
             "PICTURE_BYTES"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(ContentLimitsBundle, APictureThatIsNotAPngIsRefused) {
  // The name says PNG but the first bytes are a GIF's, so the contents decide. The dots take it
  // past the 24 bytes a PNG's size needs.
  EXPECT_NE(PackBundle({{"cat.png", "GIF89a..........................."}}).find("not a PNG"), std::string::npos);
}

}  // namespace
