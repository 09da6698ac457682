/*
 * Runs the content builder and its checker on sources in temporary folders and reads the results
 * back from disk: JSON, zip entries, PNG headers and checksums. The sample tests share one build
 * of the repository's content, made before the first of them and only read afterwards. The other
 * builds start from a small fixture source, which WriteFixture writes out, with one text replaced
 * where a test needs a fault. On it rest the tests of error messages, rebuilding and versions, the
 * picture cache, inputs that are not plain files, and the build record. Whole folders are compared
 * as maps or listings taken before and after a build.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "BuildRecord.h"
#include "Check.h"
#include "ContentBuilder.h"
#include "Pictures.h"
#include "content/BootupData.h"
#include "content/SignedCatalogue.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"
#include "platform/Signature.h"
#include "support/FileTree.h"
#include "support/Signing.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
namespace Json = ADVFramework::Json;
using namespace pellumo::content;

namespace {

// Only a prefix for the addresses written into the catalogue: no test here connects to it. Served
// turns such an address back into a path on disk.
const std::string kBase = "http://content.test:8765";

// A file that is missing reads as empty text, not as an error. Where two files are compared, make
// sure that at least one of them is known to be there.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the folders it needs and replaces a file that exists. The stream is a temporary, closed
// when the statement ends, so a build on the next line sees the whole text.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every file under `root`, by its path relative to `root`; of the builder's record of a build
// only whether it is there (it tells the files' times, not what was built).
std::map<std::string, std::string> ReadTree(const fs::path& root) {
  // Sorted by path, so two trees compare equal whatever order the file system lists them in. Empty
  // folders leave no trace in it.
  std::map<std::string, std::string> files;
  // Iterating a folder that does not exist would throw; here it counts as an empty tree.
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] =
          e.path().filename() == kBuildRecordName ? "(a record)" : ReadFile(e.path());
  return files;
}

// The CRC-32 in the form the catalogue and the manifests use: eight lower-case hex digits, filled
// up with zeros, so that no bytes at all give 00000000. The buffer has room for these and the NUL.
std::string Crc(const std::string& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  return text;
}

// The archive's entries, read back with libzip; empty when it does not open.
std::map<std::string, std::string> ZipEntries(const fs::path& path) {
  std::map<std::string, std::string> out;
  int err = 0;
  // ZIP_CHECKCONS makes libzip compare the archive's headers with each other as it opens, so a
  // damaged archive is reported here and not by some later read. zip_discard closes without
  // writing anything back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> za(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err),
                                                    &zip_discard);
  if (!za) {
    // ADD_FAILURE and not an ASSERT, as those return without a value and this function returns a
    // map.
    ADD_FAILURE() << path << " is not a readable zip (libzip error " << err << ")";
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za.get(), 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st);
    // `st.size` is the size after unpacking, which is also what zip_fread delivers, so the bytes
    // are the entry's contents however it is stored.
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0);
    EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size)) << st.name;
    zip_fclose(f);
    // Two entries of the same name would end up as one here; the callers' comparisons of the
    // number of entries show that.
    out[st.name] = bytes;
  }
  return out;
}

// A PNG's width and height from its header; {0, 0} when the bytes are no PNG.
std::pair<int, int> PngSize(const std::string& b) {
  // 24 bytes is the least that holds the signature (8), the length and type of the first chunk (4
  // each), and the width and height (4 each). The length is tested first, so the later reads stay
  // within the string.
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
  // Big-endian, as PNG stores numbers: 0, 0, 2, 0 gives 512. The casts matter where char is
  // signed, since a byte of 0x80 or more would otherwise become negative and spoil the bits above
  // it.
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  return {be32(16), be32(20)};
}

const fs::path kSampleSource = fs::path(PELLUMO_SOURCE_DIR) / "content";

// The sample content is built once for the whole suite: the tests only read it.
class ContentBuilderSample : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. A failed build is only noted here; SetUp then
  // reports it for every test, with the builder's message.
  static void SetUpTestSuite() {
    // A pointer, so that the folder is made and removed with the suite and not with the program's
    // static objects.
    dir_ = new testsupport::TempDir;
    BuildOptions o;
    o.source = kSampleSource, o.out = Out(), o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
    // A folder set by the build and not part of `dir_`, so pictures drawn by an earlier run can be
    // used again. BuildingAgainGivesTheSameBytes draws them all anew and compares.
    o.cacheDir = PELLUMO_TEST_PICTURE_CACHE;
    ok_ = BuildContent(o, &error_);
    // An empty catalogue if the file does not parse, so that this step cannot crash. Tests that
    // loop over it should first assert that there is something in it.
    catalogue_ = Json::FromJson<BootupData>(ReadFile(Out() / kCataloguePath)).value_or(BootupData{});
  }
  static void TearDownTestSuite() {
    delete dir_;
    // The suite may be set up again in the same process, as with --gtest_repeat, and then starts
    // from null as the first time.
    dir_ = nullptr;
  }
  // A fatal failure in SetUp keeps the body of the test from running on a build that is not there.
  void SetUp() override { ASSERT_TRUE(ok_) << error_; }
  // Valid only between SetUpTestSuite and TearDownTestSuite, as it goes through `dir_`.
  static fs::path Out() { return dir_->Path() / "out"; }
  // The served file an address of the catalogue points at.
  static fs::path Served(const std::string& url) {
    EXPECT_EQ(url.rfind(kBase + "/", 0), 0u) << url;
    return Out() / "www" / url.substr(kBase.size() + 1);
  }
  // The two shared bundles first, then one for each pack and each daily mission, so that a test
  // over this list covers the whole catalogue.
  static std::vector<Bundle> AllBundles() {
    std::vector<Bundle> all = {catalogue_.icons, catalogue_.crossPromos};
    for (const auto& h : catalogue_.packHeaders) all.push_back(h.bundle);
    for (const auto& m : catalogue_.dailyMissions) all.push_back(m.bundle);
    return all;
  }

  static testsupport::TempDir* dir_;
  static bool ok_;
  static std::string error_;
  static BootupData catalogue_;
};
testsupport::TempDir* ContentBuilderSample::dir_ = nullptr;
bool ContentBuilderSample::ok_ = false;
std::string ContentBuilderSample::error_;
BootupData ContentBuilderSample::catalogue_;

TEST_F(ContentBuilderSample, BuildingAgainGivesTheSameBytes) {
  testsupport::TempDir other;
  std::string error;
  BuildOptions o;  // every picture drawn again
  o.source = kSampleSource, o.out = other.Path() / "out", o.baseUrl = kBase,
  o.signingKey = testsupport::DevSigningKey();
  // Without this both builds could take the same pictures from a cache, and a drawing that differs
  // from run to run would go unnoticed.
  o.useCache = false;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  auto first = ReadTree(Out()), second = ReadTree(other.Path() / "out");
  // With equal sizes, finding every name of the first tree in the second is enough to show that
  // neither has a file more.
  ASSERT_EQ(first.size(), second.size());
  // `count` is asked first because operator[] would add a missing name to the map.
  for (const auto& [name, bytes] : first) EXPECT_TRUE(second.count(name) && second[name] == bytes) << name;
}

TEST_F(ContentBuilderSample, EveryCatalogueCrcMatchesTheWrittenFiles) {
  for (const Bundle& b : AllBundles()) {
    SCOPED_TRACE(b.assetURL);
    EXPECT_EQ(b.manifestURL, b.assetURL + ".manifest");
    const std::string zip = ReadFile(Served(b.assetURL)), manifestText = ReadFile(Served(b.manifestURL));
    // Taken over the archive file as it is served, while the manifest's own CRCs further down are
    // over each unpacked entry.
    EXPECT_EQ(Crc(zip), b.assetCRC);
    EXPECT_EQ(Crc(manifestText), b.manifestCRC);
    // The manifest describes exactly what the archive holds.
    auto manifest = Json::FromJson<BundleManifest>(manifestText);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->name, fs::path(Served(b.assetURL)).filename().string());
    auto entries = ZipEntries(Served(b.assetURL));
    // Fatal, because the loop below steps through the map alongside the manifest and would run
    // past its end if the manifest were longer.
    ASSERT_EQ(manifest->entries.size(), entries.size());
    auto it = entries.begin();
    for (const ManifestEntry& e : manifest->entries) {  // the map is sorted by name, as the manifest must be
      EXPECT_EQ(e.name, it->first);
      EXPECT_EQ(e.size, static_cast<int64_t>(it->second.size())) << e.name;
      EXPECT_EQ(e.crc, Crc(it->second)) << e.name;
      ++it;
    }
  }
}

TEST_F(ContentBuilderSample, ArchivesCarryNoBuildTime) {
  std::tm dosEpoch{};
  // The 1st of January 1980, the earliest date a DOS time can hold: tm_year counts from 1900 and
  // tm_mon from 0. With tm_isdst at -1, mktime works out for itself whether summer time applied.
  dosEpoch.tm_year = 80, dosEpoch.tm_mon = 0, dosEpoch.tm_mday = 1, dosEpoch.tm_isdst = -1;
  const time_t fixed = std::mktime(&dosEpoch);  // libzip reads DOS times as local time
  for (const Bundle& b : AllBundles()) {
    int err = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> za(zip_open(Served(b.assetURL).c_str(), ZIP_RDONLY, &err),
                                                      &zip_discard);
    ASSERT_TRUE(za) << b.assetURL;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(zip_get_num_entries(za.get(), 0)); ++i) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat_index(za.get(), i, 0, &st), 0);
      EXPECT_EQ(st.mtime, fixed) << b.assetURL << " " << st.name;
      // Extra fields are where zip tools keep further time stamps.
      EXPECT_EQ(zip_file_extra_fields_count(za.get(), i, ZIP_FL_LOCAL | ZIP_FL_CENTRAL), 0) << st.name;
    }
  }
}

TEST_F(ContentBuilderSample, ShipsTheAppsFilesAsServed) {
  // The exact contents of the folder, so a change to what the sample ships needs a change here.
  // Each bundle comes with its manifest; the catalogue goes by another name here than where it is
  // served.
  const std::set<std::string> expected = {
      "bootupData.txt", "icons", "icons.manifest", "promos", "promos.manifest", "1",
      "1.manifest",     "3",     "3.manifest",     "5",      "5.manifest",      "32",
      "32.manifest",    "33",    "33.manifest",    "34",     "34.manifest"};
  std::set<std::string> shipped;
  for (const auto& e : fs::directory_iterator(Out() / kStreamingDir)) shipped.insert(e.path().filename().string());
  EXPECT_EQ(shipped, expected);
  for (const std::string& name : expected) {
    // The shipped files are held against the served ones byte by byte: the catalogue against its
    // served path, every other name against the same name among the bundles.
    const fs::path served = name == "bootupData.txt" ? Out() / kCataloguePath : Out() / kBundlesDir / name;
    EXPECT_EQ(ReadFile(Out() / kStreamingDir / name), ReadFile(served)) << name;
  }
}

TEST_F(ContentBuilderSample, PackBundlesHoldTheirQuestionsAndPictures) {
  // A lower bound, so that the sample may grow; it also keeps the loop from passing over an empty
  // catalogue.
  ASSERT_GE(catalogue_.packHeaders.size(), 10u);
  for (const PackHeaderData& h : catalogue_.packHeaders) {
    SCOPED_TRACE("pack " + std::to_string(h.packId));
    auto entries = ZipEntries(Served(h.bundle.assetURL));
    ASSERT_TRUE(entries.count("questions.txt"));
    std::string error;
    auto questions = Json::FromJson<QuestionArray>(entries["questions.txt"], &error);
    ASSERT_TRUE(questions) << error;
    const auto& qs = questions->data;
    EXPECT_GE(qs.size(), 12u);
    EXPECT_LE(qs.size(), 30u);
    // Starts with the one entry that is not a picture, so that the finished set can be compared
    // with the number of entries. A picture that two questions shared would count once, as it
    // would in the archive.
    std::set<std::string> pictures = {"questions.txt"}, shareIds;
    for (const Question& q : qs) {
      EXPECT_EQ(q.packId, h.packId);
      EXPECT_FALSE(q.isAnswered);
      EXPECT_EQ(q.revealedLetterUsed, 0);
      EXPECT_FALSE(q.garbage.empty()) << q.answer;
      // `insert` reports false for an id already in the set, which makes this the test that share
      // ids are unique within a pack.
      EXPECT_TRUE(shareIds.insert(q.shareId).second) << q.shareId;
      pictures.insert(q.imageName + ".png");
      // The sample's pictures are emoji: built at most at the size past which the strike shows no sharper.
      const int side = std::min(kDefaultPictureSize, kLargestEmojiPicture);
      // A picture that is missing reads as empty bytes, which PngSize turns into {0, 0}, so it
      // fails here under its name.
      EXPECT_EQ(PngSize(entries[q.imageName + ".png"]), std::make_pair(side, side)) << q.imageName;
    }
    // Nothing in the archive that no question names.
    EXPECT_EQ(pictures.size(), entries.size());
    // The sample keeps a stricter rule than the builder, which also accepts position 1: no sticker
    // at the very first question.
    for (int position : h.stickerPosition) {
      EXPECT_GT(position, 1);
      EXPECT_LE(position, static_cast<int>(qs.size()));
    }
  }
}

TEST_F(ContentBuilderSample, EveryPictureTheCatalogueNamesIsInItsBundle) {
  auto icons = ZipEntries(Served(catalogue_.icons.assetURL));
  auto promos = ZipEntries(Served(catalogue_.crossPromos.assetURL));
  // Each kind at the size the game shows it at.
  std::vector<std::pair<std::string, int>> named;
  for (const auto& h : catalogue_.packHeaders) {
    named.push_back({h.iconName, kDefaultIconSize});
    for (const std::string& p : h.previewIcons) named.push_back({p, kDefaultPreviewSize});
  }
  for (const auto& s : catalogue_.stickerHeaders) named.push_back({s.imageName, kDefaultStickerSize});
  for (const auto& [n, side] : named) EXPECT_EQ(PngSize(icons[n + ".png"]), std::make_pair(side, side)) << n;
  // Equal only if no name was collected twice and the bundle holds no picture that the catalogue
  // does not name.
  EXPECT_EQ(icons.size(), named.size());
  ASSERT_FALSE(catalogue_.promos.empty());
  for (const CrossPromo& p : catalogue_.promos)
    EXPECT_EQ(PngSize(promos[p.imageName + ".png"]).first, kDefaultPromoSize) << p.imageName;
  // A pack promotion lowers the price of a pack of the catalogue.
  auto sale = std::find_if(catalogue_.promos.begin(), catalogue_.promos.end(), [](auto& p) { return p.IsPackPromo(); });
  // Fatal, as is the same check on `pack` below, since both iterators are dereferenced at the end.
  ASSERT_NE(sale, catalogue_.promos.end());
  auto pack = std::find_if(catalogue_.packHeaders.begin(), catalogue_.packHeaders.end(),
                           [&](auto& h) { return h.packId == sale->packId; });
  ASSERT_NE(pack, catalogue_.packHeaders.end());
  EXPECT_LT(sale->price, pack->price);
}

TEST_F(ContentBuilderSample, SampleUsesEveryFlagAndCurrencyAndShipsTheFirstPacks) {
  // The flags of all packs joined with OR: the result is 1 | 2 | 4 | 8 = 15 only if each of the
  // four bits is set in at least one pack.
  int flags = 0;
  std::set<int> currencies;
  std::set<int64_t> withChildren;
  for (const auto& h : catalogue_.packHeaders) {
    flags |= h.flags;
    currencies.insert(h.currency);
    if (!h.children.empty()) withChildren.insert(h.packId);
    EXPECT_GE(h.stickerIds.size(), 2u) << h.packId;
    EXPECT_LE(h.stickerIds.size(), 4u) << h.packId;
    EXPECT_GE(h.previewIcons.size(), 2u) << h.packId;
    // A pack with either flag must have its bundle among the shipped files, or the test names the
    // pack.
    if (h.isInitialPack() || h.isFree()) {
      EXPECT_TRUE(fs::exists(Out() / kStreamingDir / std::to_string(h.packId))) << h.packId << " is not shipped";
    }
  }
  EXPECT_EQ(flags, 1 | 2 | 4 | 8);
  EXPECT_EQ(currencies, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(withChildren.size(), 1u);
  EXPECT_EQ(catalogue_.iosVersion, catalogue_.androidVersion);
  EXPECT_FALSE(catalogue_.dailyMissions.empty());
}

// --- broken sources ---

// A small source that builds: two packs, stickers, a mission and a promotion.
const std::map<std::string, std::string> kFixture = {
    {"catalogue.json", R"({
  "version": "7",
  "androidVersion": "2.0.0",
  "packs": [
    {"id": 1, "name": "Fruit", "flags": ["initial", "free"], "currency": "coin", "price": 0, "book": 1,
     "icon": "🍎", "previews": ["apple", "🍐"],
     "stickers": [{"id": 11, "name": "Juice", "emoji": "🧃", "position": 2}]},
    {"id": 2, "name": "Pets", "currency": "video", "price": 2, "book": 1, "icon": "🐶",
     "previews": ["dog", "cat"], "children": [1],
     "stickers": [{"id": 21, "name": "Bone", "emoji": "🦴", "position": 2},
                  {"id": 22, "name": "Paw", "emoji": "🐾", "position": 3}]}
  ],
  "shipped": [1]
})"},
    {"packs/1.json", R"({"questions": [
  {"answer": "APPLE", "picture": "🍎", "isEasy": true},
  {"answer": "BANANA", "picture": "🍌"},
  {"answer": "PEAR", "picture": "🍐"}
]})"},
    {"packs/2.json", R"({"questions": [
  {"answer": "DOG", "picture": "🐶"},
  {"answer": "CAT", "picture": "🐱"},
  {"answer": "HOT DOG", "picture": "🌭", "decoys": "XQZ"}
]})"},
    {"dailyMissions.json", R"({"missions": [{"id": 1, "day": 1, "rewardCoin": 10, "pack": 2}]})"},
    {"promos.json",
     R"({"promos": [{"id": 5, "name": "Other Game", "emoji": "🧩", "url": "https://x.example.invalid", "rewardCoin": 9}]})"},
};

// Writes the whole fixture, with `from` replaced by `to` in `file`. Without arguments the name ""
// matches no file and the fixture is written as it stands. Called again on the same folder, it
// undoes earlier replacements, since every fixture file is rewritten; other files in the folder
// stay.
void WriteFixture(const fs::path& dir, const std::string& file = "", const std::string& from = "",
                  const std::string& to = "") {
  // Each pair is copied, so the replacement does not reach kFixture itself.
  for (auto [name, text] : kFixture) {
    if (name == file) {
      auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from << " is not in " << name;
      // The text must occur exactly once, so that a case changes the place it means to. An ASSERT
      // leaves only this function, with the remaining files not written, and the caller goes on.
      ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from << " is in " << name << " twice";
      text.replace(at, from.size(), to);
    }
    WriteFile(dir / name, text);
  }
}

TEST(ContentBuilderFixture, BuildsAndKeepsGivenDecoys) {
  testsupport::TempDir tmp;
  WriteFixture(tmp.Path() / "src");
  std::string error;
  // The base address is given with a slash at its end here, unlike in the other tests, to see that
  // the addresses built from it do not get two.
  ASSERT_TRUE(BuildContent(tmp.Path() / "src", tmp.Path() / "out", kBase + "/", testsupport::DevSigningKey(), &error))
      << error;
  auto catalogue = Json::FromJson<BootupData>(ReadFile(tmp.Path() / "out" / kCataloguePath));
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->packHeaders.at(1).bundle.assetURL, kBase + "/bundles/2");  // the trailing slash dropped
  // The fixture names a version for Android only, and the builder uses it for iOS too.
  EXPECT_EQ(catalogue->iosVersion, "2.0.0");
  auto entries = ZipEntries(tmp.Path() / "out" / kBundlesDir / "2");
  auto questions = Json::FromJson<QuestionArray>(entries["questions.txt"]);
  ASSERT_TRUE(questions);
  // The decoys from the source are kept letter for letter; questions without any get generated
  // ones.
  EXPECT_EQ(questions->data.at(2).garbage, "XQZ");
  // The picture's name comes from the answer, in lower case and with an underscore for the space.
  EXPECT_EQ(questions->data.at(2).imageName, "hot_dog");
  // Pack id and the question's number counted from 1: the third question of pack 2, though its
  // index is 2.
  EXPECT_EQ(questions->data.at(2).shareId, "2-3");
}

// One replacement in the fixture and the message it must lead to. `from` goes through WriteFixture
// and so must occur exactly once in `file`.
struct BrokenSource {
  const char* what;
  const char* file;  // the fixture file changed, and the one the message must name
  const char* from;
  const char* to;
  const char* field;   // the field the message must name
  const char* reason;  // and a part of what it says
};

// Where a short text occurs more than once, `from` takes in some of its surroundings: `"position":
// 2` alone stands at two stickers, so one case includes the emoji before it. Indices in field
// names count from 0, sticker positions from 1: with three questions the range is 1 to 3, and both
// 0 and 4 are refused.
const BrokenSource kBroken[] = {
    {"empty picture", "packs/1.json", R"("🍌")", R"("")", "questions[1].picture", "empty"},
    {"picture the font lacks", "packs/1.json", R"("🍌")", R"("B")", "questions[1].picture",
     "U+0042 is not in the emoji font"},
    {"two pictures in one", "packs/1.json", R"("🍌")", R"("🍌🍎")", "questions[1].picture", "side by side"},
    {"answer with no letter", "packs/1.json", R"("BANANA")", R"("- -")", "questions[1].answer", "no letter or digit"},
    {"lower-case answer", "packs/1.json", R"("BANANA")", R"("Banana")", "questions[1].answer",
     "'a' (U+0061) is not allowed"},
    {"lower-case answer is told the upper case", "packs/2.json", R"("HOT DOG")", R"("Hot dog")", "questions[2].answer",
     "use upper case: \"HOT DOG\""},
    {"lower-case decoys are told the upper case", "packs/2.json", R"("XQZ")", R"("xqZ")", "questions[2].decoys",
     "use upper case: \"XQZ\""},
    {"accented answer", "packs/1.json", R"("BANANA")", R"("CAFÉ")", "questions[1].answer", "U+00C9"},
    {"word too long", "packs/1.json", R"("BANANA")", R"("BANANASPLITS")", "questions[1].answer", "12 letters"},
    {"double space", "packs/2.json", R"("HOT DOG")", R"("HOT  DOG")", "questions[2].answer", "one at a time"},
    {"same answer twice", "packs/2.json", R"("CAT")", R"("DOG")", "questions[1].answer",
     "already the answer of questions[0]"},
    {"same picture twice", "packs/2.json", R"("🐱")", R"("🐶")", "questions[1].picture", "same picture as questions[0]"},
    {"misspelt field", "packs/1.json", R"("isEasy")", R"("isEsay")", "questions[0].isEsay", "unknown field"},
    {"bad decoys", "packs/2.json", R"("XQZ")", R"("x")", "questions[2].decoys", "not allowed"},
    {"duplicate pack id", "catalogue.json", R"("id": 2,)", R"("id": 1,)", "packs[1].id", "already the id of packs[0]"},
    {"duplicate sticker id", "catalogue.json", R"("id": 22)", R"("id": 11)", "packs[1].stickers[1].id",
     "already the id of packs[0].stickers[0]"},
    {"sticker after the last question", "catalogue.json", R"("position": 3)", R"("position": 4)",
     "packs[1].stickers[1].position", "1 to 3"},
    {"sticker before the first question", "catalogue.json", R"("emoji": "🧃", "position": 2)",
     R"("emoji": "🧃", "position": 0)", "packs[0].stickers[0].position", "1 to 3"},
    {"two stickers at one question", "catalogue.json", R"("position": 3)", R"("position": 2)",
     "packs[1].stickers[1].position", "also the position of stickers[0]"},
    {"more stickers than questions", "catalogue.json", R"({"id": 11, "name": "Juice", "emoji": "🧃", "position": 2})",
     R"({"id": 11, "name": "A", "emoji": "🧃", "position": 1}, {"id": 12, "name": "B", "emoji": "🧃", "position": 2},
        {"id": 13, "name": "C", "emoji": "🧃", "position": 3}, {"id": 14, "name": "D", "emoji": "🧃", "position": 3})",
     "packs[0].stickers", "4 stickers but"},
    {"unknown child", "catalogue.json", R"("children": [1])", R"("children": [9])", "packs[1].children[0]",
     "no pack has the id 9"},
    {"unknown flag", "catalogue.json", R"("initial", "free")", R"("initial", "gratis")", "packs[0].flags[1]",
     "expected one of"},
    {"shipped pack it does not have", "catalogue.json", R"("shipped": [1])", R"("shipped": [1, 5])", "shipped[1]",
     "no pack has the id 5"},
    {"initial pack not shipped", "catalogue.json", R"("shipped": [1])", R"("shipped": [2])", "packs[0].flags",
     "initial but not in shipped"},
    {"preview naming no question", "catalogue.json", R"("dog", "cat")", R"("dog", "cow")", "packs[1].previews[1]",
     "'cow' is no question picture"},
    {"mission for an unknown pack", "dailyMissions.json", R"("pack": 2)", R"("pack": 3)", "missions[0].pack",
     "no pack has the id 3"},
    {"promotion picture the font lacks", "promos.json", R"("🧩")", R"("X")", "promos[0].emoji",
     "U+0058 is not in the emoji font"},
    {"pack promotion for an unknown pack", "promos.json", R"("url": "https://x.example.invalid", "rewardCoin": 9)",
     R"("pack": 4, "price": 1)", "promos[0].pack", "no pack has the id 4"},
    {"pack promotion without its price", "promos.json", R"("url": "https://x.example.invalid", "rewardCoin": 9)",
     R"("pack": 2)", "promos[0].price", "missing"},
    {"app promotion without its page", "promos.json", R"("url": "https://x.example.invalid", )", "", "promos[0].url",
     "missing"},
};

TEST(ContentBuilderErrors, EachBrokenSourceIsRefusedNamingFileAndField) {
  for (const BrokenSource& b : kBroken) {
    SCOPED_TRACE(b.what);
    testsupport::TempDir tmp;
    const fs::path src = tmp.Path() / "src", out = tmp.Path() / "out";
    WriteFixture(src, b.file, b.from, b.to);
    std::string error;
    EXPECT_FALSE(BuildContent(src, out, kBase, testsupport::DevSigningKey(), &error));
    // The whole beginning of a message: path, field, then the reason, each followed by a colon and
    // a space. With the path included, naming the right field in the wrong file does not pass.
    const std::string expected = (src / b.file).string() + ": " + b.field + ": ";
    const auto at = error.find(expected);
    ASSERT_NE(at, std::string::npos) << "expected " << expected << "\ngot: " << error;
    // Searched from `at` on, so the reason must follow the place it belongs to and not stand in a
    // message about something else.
    EXPECT_NE(error.find(b.reason, at), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out)) << "a refused source wrote output";
  }
}

// A text for packs/1.json that is not JSON, and where the parser must say it stopped.
struct SyntaxError {
  const char* what;
  const char* text;    // packs/1.json
  const char* place;   // "line:column" where the parser gives up, the column in characters
  const char* reason;  // a part of what the message says
};

const SyntaxError kSyntax[] = {
    {"missing comma between questions",
     "{\"questions\": [\n  {\"answer\": \"APPLE\", \"picture\": \"🍎\"}\n  {\"answer\": \"PEAR\", \"picture\": "
     "\"🍐\"}\n]}",
     "3:3", "unexpected '{'"},
    // The parser gives up at the closing quote of "isEasy": the 58th character, the 61st byte.
    {"an emoji counts as one column", "{\"questions\": [{\"answer\": \"APPLE\", \"picture\": \"🍎\" \"isEasy\": true}]}",
     "1:58", "unexpected string literal"},
    {"the file stops early", "{\"questions\": [\n  {\"answer\": \"APPLE\"", "2:21", "unexpected end of input"},
    {"a word that is no JSON value", "{\"questions\": [\n\n  {\"answer\": \"APPLE\", \"isEasy\": yes}]}", "3:33",
     "invalid literal"},
};

TEST(ContentBuilderErrors, JsonSyntaxErrorsNameFileLineAndColumn) {
  for (const SyntaxError& c : kSyntax) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir tmp;
    const fs::path src = tmp.Path() / "src";
    // The full fixture goes first, so that the text written over packs/1.json is the only thing
    // wrong with the source.
    WriteFixture(src);
    WriteFile(src / "packs/1.json", c.text);
    std::string error;
    EXPECT_FALSE(BuildContent(src, tmp.Path() / "out", kBase, testsupport::DevSigningKey(), &error));
    // Line and column follow the path directly, in the form that compilers use; a message about a
    // field has a space after the path's colon instead.
    const std::string expected = (src / "packs/1.json").string() + ":" + c.place + ": not JSON: ";
    const auto at = error.find(expected);
    ASSERT_NE(at, std::string::npos) << "expected " << expected << "\ngot: " << error;
    EXPECT_NE(error.find(c.reason, at), std::string::npos) << error;
  }
}

TEST(ContentCheck, ChecksAsTheBuildDoesAndWritesNothing) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src";
  WriteFixture(src);
  // Taken before the first check and compared at the end, to show that checking changes nothing in
  // the source.
  const auto sourceFiles = ReadTree(src);
  std::string error;
  CheckSummary summary;
  ASSERT_TRUE(CheckContent(src, kDefaultEmojiFont, &error, &summary)) << error;
  EXPECT_EQ(summary.packs, 2);
  // Two packs with three questions each; the stickers below are one of the first pack and two of
  // the second.
  EXPECT_EQ(summary.questions, 6);
  EXPECT_EQ(summary.stickers, 3);
  EXPECT_EQ(summary.promos, 1);
  EXPECT_EQ(summary.missions, 1);
  // Every broken source is refused with the build's own message, and nothing is written.
  for (const BrokenSource& b : kBroken) {
    SCOPED_TRACE(b.what);
    testsupport::TempDir broken;
    // The fixture goes straight into the temporary folder, and check and build read the same one.
    // The messages contain the path, so with two folders they could not be equal.
    WriteFixture(broken.Path(), b.file, b.from, b.to);
    std::string checkError, buildError;
    EXPECT_FALSE(CheckContent(broken.Path(), kDefaultEmojiFont, &checkError));
    EXPECT_FALSE(BuildContent(broken.Path(), broken.Path() / "out", kBase, testsupport::DevSigningKey(), &buildError));
    EXPECT_EQ(checkError, buildError);
  }
  EXPECT_EQ(ReadTree(src), sourceFiles);
  // Counts what lies in the temporary folder: the source alone. A folder or file left there by the
  // check would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(ContentBuilderErrors, ARefusedSourceLeavesThePreviousOutputAsItWas) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src", out = tmp.Path() / "out";
  WriteFixture(src);
  std::string error;
  ASSERT_TRUE(BuildContent(src, out, kBase, testsupport::DevSigningKey(), &error)) << error;
  const auto before = ReadTree(out);
  // The same source with one answer replaced, so that DOG is there twice and the build is refused
  // after a good one has filled OUT.
  WriteFixture(src, "packs/2.json", R"("CAT")", R"("DOG")");
  EXPECT_FALSE(BuildContent(src, out, kBase, testsupport::DevSigningKey(), &error));
  EXPECT_EQ(ReadTree(out), before);
}

TEST(ContentBuilderOutput, RebuildRewritesOnlyWhatChangedAndRemovesStaleFiles) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src", out = tmp.Path() / "out";
  WriteFixture(src);
  BuildOptions o;
  o.source = src, o.out = out, o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
  std::string error;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  const auto built = ReadTree(out);
  // Three files in the style of the builder's own that this source does not produce: a served
  // pack, its manifest, and a shipped pack that is not in the `shipped` list. They are the three
  // that `staleRemoved` counts below.
  WriteFile(out / kBundlesDir / "77", "old pack");
  WriteFile(out / kBundlesDir / "77.manifest", "{}");
  WriteFile(out / kStreamingDir / "2", "no longer shipped");

  // Only the catalogue and its shipped copy change when a pack is renamed.
  WriteFixture(src, "catalogue.json", R"("name": "Pets")", R"("name": "Pet Friends")");
  BuildSummary summary;
  ASSERT_TRUE(BuildContent(o, &error, &summary)) << error;
  // The served catalogue and its shipped copy. The pack's name stands in the catalogue only, so
  // the four bundles and their manifests are left alone.
  EXPECT_EQ(summary.filesWritten, 2);
  EXPECT_EQ(summary.staleRemoved, 3);
  auto rebuilt = ReadTree(out);
  // As many files as after the first build, which shows that the planted ones are gone and that
  // none of the others went with them.
  ASSERT_EQ(rebuilt.size(), built.size());
  for (const auto& [name, bytes] : built) {
    // These two carry the new name and a new version; every other file must have the bytes it had.
    if (name != kCataloguePath && name != std::string(kStreamingDir) + "/" + kShippedCatalogueName) {
      EXPECT_EQ(rebuilt[name], bytes) << name;
    }
  }
  EXPECT_NE(rebuilt[kCataloguePath].find("Pet Friends"), std::string::npos);
}

TEST(ContentBuilderOutput, ProgressNamesEveryPackThenSums) {
  testsupport::TempDir tmp;
  WriteFixture(tmp.Path() / "src");
  std::vector<std::string> lines;
  BuildOptions o;
  o.source = tmp.Path() / "src", o.out = tmp.Path() / "out", o.baseUrl = kBase,
  o.signingKey = testsupport::DevSigningKey();
  o.progress = [&](const std::string& l) { lines.push_back(l); };
  std::string error;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  // One line for each of the two packs and one with the sums; fatal, as the lines are then taken
  // by index.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "pack 1 Fruit: 3 questions");
  EXPECT_EQ(lines[1], "pack 2 Pets: 3 questions");
  // Only the beginning is compared, so the line may go on after the bundles. The four are the two
  // packs, the icons and the promotions; the mission points at pack 2 and adds none of its own.
  EXPECT_EQ(lines[2].rfind("built 2 packs (6 questions, 3 stickers), 1 promotion, 1 daily mission: 4 bundles", 0), 0u)
      << lines[2];
}

// The catalogue is signed, and its content version rises with every change of content: kept when
// a rebuild changes nothing, the next number when the content changes, the source's when that is
// higher. The served text still reads as a catalogue.
TEST(ContentBuilderOutput, TheCatalogueIsSignedAndItsVersionRises) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src", out = tmp.Path() / "out";
  WriteFixture(src);
  BuildOptions o;
  o.source = src, o.out = out, o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
  // Derived from the signing key, so that Verify accepts only a catalogue signed with that very
  // key.
  const std::string publicKey = platform::PublicKeyOf(o.signingKey);
  // Takes `o` by reference and builds into the same OUT each time, which is where the next version
  // has to come from. The ASSERTs leave only the lambda.
  auto build = [&](const std::string& expectVersion) {
    std::string error;
    BuildSummary summary;
    ASSERT_TRUE(BuildContent(o, &error, &summary)) << error;
    EXPECT_EQ(summary.contentVersion, expectVersion);
    const std::string served = ReadFile(out / kCataloguePath);
    std::string why;
    // Gives the catalogue's text without the signature. Both this text and the served file as a
    // whole must parse and show the same version.
    auto body = SignedCatalogue::Verify(served, publicKey, &why);
    ASSERT_TRUE(body) << why;
    EXPECT_EQ(Json::FromJson<BootupData>(*body)->version, expectVersion);
    EXPECT_EQ(Json::FromJson<BootupData>(served)->version, expectVersion);  // any reader of the format
    EXPECT_EQ(ReadFile(out / kStreamingDir / kShippedCatalogueName), served);
  };
  build("7");  // the source's
  const std::string first = ReadFile(out / kCataloguePath);
  build("7");
  // Nothing about a build, such as its time, may get into the catalogue, or an unchanged source
  // would give a new file each time.
  EXPECT_EQ(ReadFile(out / kCataloguePath), first);  // same content, same bytes
  WriteFixture(src, "catalogue.json", R"("name": "Pets")", R"("name": "Pet Friends")");
  build("8");
  // Restores the first content, with version 7 in the source, while the last build was 8: the
  // result is 9, as a game that already has 8 must see something newer.
  WriteFixture(src);
  build("9");  // back to the first content, but never back to its version
  // The last build was 9, so the next number would be 10; the source asks for 12, which is higher
  // and wins.
  WriteFixture(src, "catalogue.json", R"("version": "7")", R"("version": "12")");
  build("12");

  o.signingKey = "not a key";
  std::string error;
  EXPECT_FALSE(BuildContent(o, &error));
  EXPECT_NE(error.find("signing key"), std::string::npos) << error;
}

// --- decoys ---

TEST(ContentBuilderDecoys, SameQuestionSameDecoysAndNeverOnlyTheAnswersLetters) {
  // With this answer Z is the only letter that is not in it, so the check for a letter outside the
  // answer can pass only if the decoys contain a Z. The same string gives the hardest case of the
  // rule.
  const std::string allButZ = "THE QUICK BROWN FX JUMPS OVER A LAY DOG";  // every letter but Z
  std::set<std::string> seen;
  for (int n = 1; n <= 50; ++n) {
    for (const std::string& answer : {std::string("HOT DOG"), allButZ}) {
      const std::string d = GenerateDecoys(12, n, answer);
      // Called twice with the same arguments: the result may depend on these alone, not on any
      // state kept between calls.
      EXPECT_EQ(d, GenerateDecoys(12, n, answer));
      EXPECT_GE(d.size(), 4u);
      EXPECT_LE(d.size(), 6u);
      EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << d;
      EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](char c) { return answer.find(c) == std::string::npos; }))
          << d << " for " << answer;
      if (answer == allButZ) seen.insert(d);
    }
  }
  // At least 46 different results for 50 question numbers, so a few may coincide by chance, but
  // the number clearly has to enter the choice.
  EXPECT_GT(seen.size(), 45u);  // questions do not share one keyboard
  // Pinned: a different sequence would change every published bundle.
  EXPECT_EQ(GenerateDecoys(7, 1, "CHEF"), "KPSIUP");
}

}  // namespace

// --- pictures: threads and the cache ---

// Every picture of a fixture build, by bundle and entry name.
std::map<std::string, std::string> Pictures(const fs::path& out) {
  // The bundle names are those of the fixture and have to change with it. The length is tested
  // before the ending is compared, as the start position would wrap around for a name shorter than
  // four characters.
  std::map<std::string, std::string> all;
  for (const char* bundle : {"1", "2", "icons", "promos"})
    for (auto& [name, bytes] : ZipEntries(out / kBundlesDir / bundle))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        all[std::string(bundle) + "/" + name] = bytes;
  return all;
}

TEST(ContentBuilderPictures, ThreadsAndTheCacheLeaveTheOutputAsOneThreadDrawsIt) {
  testsupport::TempDir tmp;
  WriteFixture(tmp.Path() / "src");
  BuildOptions o;
  o.source = tmp.Path() / "src", o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
  std::string error;
  // One thread and no cache: the reference that the three other builds are compared with. Every
  // build has a fresh OUT, so each starts at the source's version and even the catalogues must be
  // equal.
  o.out = tmp.Path() / "one", o.useCache = false, o.threads = 1;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  o.out = tmp.Path() / "many", o.threads = 8;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  // From here on the cache lies outside every OUT, so that the last build can use what this one
  // stored and no cache files appear in the compared trees.
  o.out = tmp.Path() / "cached", o.useCache = true, o.cacheDir = tmp.Path() / "cache";
  ASSERT_TRUE(BuildContent(o, &error)) << error;  // fills the cache
  o.out = tmp.Path() / "from-cache";
  ASSERT_TRUE(BuildContent(o, &error)) << error;  // takes every picture from it
  const auto one = ReadTree(tmp.Path() / "one");
  EXPECT_FALSE(one.empty());
  for (const char* other : {"many", "cached", "from-cache"}) EXPECT_EQ(ReadTree(tmp.Path() / other), one) << other;
  // OUT/.picture-cache is where the cache goes when no folder is given for it, so with the cache
  // off it must not appear.
  EXPECT_FALSE(fs::exists(tmp.Path() / "one" / ".picture-cache")) << "no cache was asked for";
}

// An entry is reused while the emoji, the picture size and the font file are what it was drawn
// from; a change of either, or an entry that is not whole, draws the picture again.
TEST(ContentBuilderPictures, TheCacheIsUsedOnlyWhileThePicturesInputsAreUnchanged) {
  testsupport::TempDir tmp;
  WriteFixture(tmp.Path() / "src");
  const fs::path font = tmp.Path() / "emoji.ttf", cache = tmp.Path() / "cache";
  // A copy, since the font is changed further down.
  fs::copy_file(kDefaultEmojiFont, font);
  BuildOptions o;
  o.source = tmp.Path() / "src", o.baseUrl = kBase, o.fontPath = font.string(), o.cacheDir = cache;
  o.signingKey = testsupport::DevSigningKey();
  std::string error;
  o.out = tmp.Path() / "first";
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  const auto drawn = Pictures(o.out);
  ASSERT_FALSE(drawn.empty());

  // Each entry's picture marked: a build that reuses an entry shows the mark.
  const std::string mark = "<reused>";
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(cache)) entries.push_back(e.path());
  // Makes sure that there are entries to mark; with an empty cache the checks below would say
  // little.
  ASSERT_GE(entries.size(), 8u);
  for (const fs::path& e : entries) WriteFile(e, ReadFile(e) + mark);
  // Counts the pictures that still end in the mark. A picture drawn again cannot have it, so this
  // tells reuse apart from a drawing that gives the same image.
  auto reused = [&](const fs::path& out) {
    int n = 0;
    for (const auto& [name, png] : Pictures(out)) n += png.size() > mark.size() && png.ends_with(mark);
    return n;
  };
  o.out = tmp.Path() / "reused";
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  EXPECT_EQ(reused(o.out), static_cast<int>(drawn.size())) << "every picture comes from the cache";

  struct Change {
    const char* what;
    std::function<void()> make;
  } changes[] = {
      {"other picture sizes", [&] { o.pictureSize = o.iconSize = o.previewSize = o.stickerSize = o.promoSize = 96; }},
      {"another font file",
       [&] {
         // Back to the default sizes, which the marked entries were made with. The font is then
         // the only thing that differs from them, and finding none reused shows that the font
         // alone is enough.
         const BuildOptions defaults;
         o.pictureSize = defaults.pictureSize, o.iconSize = defaults.iconSize, o.previewSize = defaults.previewSize;
         o.stickerSize = defaults.stickerSize, o.promoSize = defaults.promoSize;
         std::ofstream(font, std::ios::app | std::ios::binary) << '\0';
       }},
  };
  for (const Change& c : changes) {
    c.make();
    o.out = tmp.Path() / c.what;
    ASSERT_TRUE(BuildContent(o, &error)) << c.what << ": " << error;
    // None at all: a single marked picture would mean that an entry was used for inputs it was not
    // drawn from.
    EXPECT_EQ(reused(o.out), 0) << c.what;
  }

  // Entries cut short are not pictures: drawn again, and the output is as first built (the
  // font file now has one byte more, which changes no glyph).
  for (const auto& e : fs::directory_iterator(cache)) WriteFile(e.path(), ReadFile(e.path()).substr(0, 40));
  // The options are still those of the last change, with default sizes and the longer font, and
  // every entry in the cache has just been cut to 40 bytes.
  o.out = tmp.Path() / "after-damage";
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  // Compared with the pictures of the very first build, which had no marks in them, so neither a
  // cut entry nor a marked one can have got through.
  EXPECT_EQ(Pictures(o.out), drawn);
}

// --- hostile inputs ---

namespace {

// Whatever a build reads may be something other than a file: a FIFO (which would hold a build
// for good), a device, a folder, a huge file; OUT may hold links to folders of someone else's;
// what the source builds to may be more than the game takes. Each case is built (and checked,
// for a source's problems) and must fail with the message given, or build, and in every case
// leave everything outside OUT as it was (and OUT too, when the build fails).
struct BuilderInput {
  const char* what;
  // Changes the fixture source, OUT (built once from the fixture first when `builtBefore`) or the
  // options, and may put files in a folder outside both.
  bool builtBefore;
  // Called after the first build, if there is one, and before OUT and `outside` are recorded, so
  // what it changes there belongs to the state that must be kept. It may change the options as
  // well.
  std::function<void(const fs::path& src, const fs::path& out, const fs::path& outside, BuildOptions& o)> prepare;
  const char* error;  // a part of the build's error; empty: it builds
  // Set where the fault lies in the source, the font or the base address, which a check can see.
  // Faults in OUT and requests to stop concern the build alone.
  bool check;         // `check` of the source refuses it with the same message
  std::function<void(const fs::path& out, const fs::path& outside)> after = nullptr;  // when it builds
};

// A function of its own because an ASSERT returns without a value; a failure is recorded and the
// case goes on.
void MustFifo(const fs::path& p) { ASSERT_TRUE(testsupport::MakeFifo(p)) << p; }

// Pack 1's questions: `count` questions, each with a picture file of its own, the first still
// APPLE (a preview shows its picture).
void ManyQuestions(const fs::path& src, int count) {
  std::string questions = "{\"questions\": [";
  for (int i = 0; i < count; ++i) {
    std::string answer = i == 0 ? "PPLE" : "";
    // The index in base 26, lowest digit first, so every answer is different: 1 gives QB, 26 gives
    // QAB, 27 gives QBB. Index 0 has no digits and becomes APPLE through the two special cases.
    for (int n = i; n > 0; n /= 26) answer += static_cast<char>('A' + n % 26);
    char colour[16];  // six digits for the counts the tests use; room for any int
    // A colour of its own for each picture, since the builder refuses two questions with the same
    // one: index 0 gives 000001, index 500 gives 00bd75.
    std::snprintf(colour, sizeof colour, "%06x", (i * 97 + 1) & 0xffffff);
    WriteFile(
        src / "pictures" / ("q" + std::to_string(i) + ".svg"),
        std::string(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#)") +
            colour + R"("/></svg>)");
    questions += std::string(i ? "," : "") + "{\"answer\": \"" + (i == 0 ? "A" : "Q") + answer +
                 "\", \"picture\": \"pictures/q" + std::to_string(i) + ".svg\"}";
  }
  WriteFile(src / "packs/1.json", questions + "]}");
}

const std::vector<BuilderInput>& BuilderInputs() {
  // Made once, at the first call. The rows are independent of each other, as each is run in a
  // folder of its own.
  static const std::vector<BuilderInput> cases = {
      {"a FIFO for a pack's questions", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         // The regular file has to go first, since a FIFO cannot be made under a name that is
         // taken.
         fs::remove(src / "packs/1.json");
         MustFifo(src / "packs/1.json");
       },
       "packs/1.json: a FIFO, not a regular file", true},
      {"a link to a FIFO elsewhere for the catalogue", false,
       [](const fs::path& src, const fs::path&, const fs::path& outside, BuildOptions&) {
         MustFifo(outside / "pipe");
         fs::remove(src / "catalogue.json");
         // The link itself is harmless to look at; what it leads to is the FIFO, and the message
         // must speak of that.
         fs::create_symlink(outside / "pipe", src / "catalogue.json");
       },
       "catalogue.json: a FIFO, not a regular file", true},
      {"a FIFO for the daily missions", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         fs::remove(src / "dailyMissions.json");
         MustFifo(src / "dailyMissions.json");
       },
       "dailyMissions.json: a FIFO, not a regular file", true},
      {"a folder for the promotions", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         fs::remove(src / "promos.json");
         fs::create_directories(src / "promos.json");
       },
       "promos.json: a folder, not a regular file", true},
      {"a FIFO for a picture file", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         // Writes the fixture again with a file's path in place of the emoji, which makes the
         // builder read a picture file from the source.
         WriteFixture(src, "packs/1.json", R"("🍌")", R"("pictures/banana.png")");
         MustFifo(src / "pictures/banana.png");
       },
       "pictures/banana.png: a FIFO, not a regular file", true},
      {"a link to a device for a picture file", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         WriteFixture(src, "packs/1.json", R"("🍌")", R"("pictures/zero.png")");
         fs::create_directories(src / "pictures");
         // /dev/zero never ends, so reading it whole would never finish. The builder refuses it
         // earlier, for where the link leads.
         fs::create_symlink("/dev/zero", src / "pictures/zero.png");
       },
       "pictures/zero.png: lies outside the source folder", true},
      {"a source file larger than any", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         // 100 times 2^20 is the 104857600 of the message, against a limit of 67108864, which is
         // 64 times 2^20. The file gets only its size and hardly any space on disk.
         fs::resize_file(src / "packs/2.json", 100u << 20);  // sparse
       },
       "packs/2.json: 104857600 bytes; at most 67108864", true},
      {"a FIFO for the font", false,
       [](const fs::path&, const fs::path&, const fs::path& outside, BuildOptions& o) {
         MustFifo(outside / "font.ttf");
         o.fontPath = (outside / "font.ttf").string();
       },
       "font.ttf: the emoji font did not open: a FIFO, not a regular file", true},
      {"a FIFO in OUT in the catalogue's place", false,
       [](const fs::path&, const fs::path& out, const fs::path&, BuildOptions&) { MustFifo(out / kCataloguePath); },
       "apiAmazon2.txt: a FIFO, not a regular file", false},
      {"a FIFO in the picture cache in a picture's place", true,
       [](const fs::path&, const fs::path&, const fs::path& outside, BuildOptions& o) {
         // The cache of the first build, every picture of it a FIFO now.
         for (const auto& e : fs::directory_iterator(o.out / ".picture-cache")) {
           // The options name no cache folder, so the first build left its cache in OUT. Each
           // entry is replaced under its own name, where the next build will look for it; the
           // pictures have to be drawn again without waiting on the FIFOs.
           fs::remove(e.path());
           MustFifo(e.path());
         }
         (void)outside;
       },
       "", false},
      {"a pack name longer than the game takes", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         WriteFixture(src, "catalogue.json", R"("name": "Fruit")", "\"name\": \"" + std::string(300, 'N') + "\"");
       },
       "catalogue.json: pack 1: packName (bytes) is 300, above the limit of 256 (TEXT_LENGTH)", true},
      {"a sticker name longer than the game takes", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         // 257 is the first length above the limit of 256, so this also shows that the limit
         // itself is not moved by one.
         WriteFixture(src, "catalogue.json", R"("name": "Juice")", "\"name\": \"" + std::string(257, 'J') + "\"");
       },
       "catalogue.json: sticker 11: stickerName (bytes) is 257, above the limit of 256 (TEXT_LENGTH)", true},
      {"an answer longer than the game takes", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) {
         std::string answer = "BANANA";
         while (answer.size() < 65) answer += " SPLIT";
         // BANANA and ten times SPLIT with its space make 66 characters, cut here to 65, one above
         // the limit. The words stay short, so the rule on long words does not refuse the answer
         // first.
         WriteFixture(src, "packs/1.json", R"("BANANA")", "\"" + answer.substr(0, 65) + "\"");
       },
       "packs/1.json: questions.txt: question 2: answer (bytes) is 65, above the limit of 64 (ANSWER_LENGTH)", true},
      {"more questions than the game takes", false,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions&) { ManyQuestions(src, 501); },
       "packs/1.json: questions.txt: the number of questions is 501, above the limit of 500 (PACK_QUESTIONS)", true},
      {"a base address that makes the bundle addresses too long", false,
       [](const fs::path&, const fs::path&, const fs::path&, BuildOptions& o) {
         // The base is 20 + 2040 = 2060 bytes long, and `/bundles/icons` adds 14: the 2074 of the
         // message, above 2048.
         o.baseUrl = "http://content.test/" + std::string(2040, 'p');
       },
       "catalogue.json: icons.assetURL (bytes) is 2074, above the limit of 2048 (URL_LENGTH)", true},
      {"OUT/streaming a link to a folder elsewhere", true,
       [](const fs::path&, const fs::path& out, const fs::path& outside, BuildOptions&) {
         // Both names are of the kind the builder removes as stale from its own folder. If it
         // followed the link, it would delete them, and the comparison of `outside` would show it.
         WriteFile(outside / "mine" / "2", "not the builder's");
         WriteFile(outside / "mine" / "77.manifest", "not the builder's either");
         fs::remove_all(out / kStreamingDir);
         fs::create_directory_symlink(outside / "mine", out / kStreamingDir);
       },
       "streaming: a link; the builder writes only into folders of OUT's own", false},
      {"OUT/www/bundles a link to a folder elsewhere", true,
       [](const fs::path&, const fs::path& out, const fs::path& outside, BuildOptions&) {
         // A numeric name, like that of a served pack which no longer exists, to tempt the removal
         // of stale files through the link.
         WriteFile(outside / "mine" / "5", "not the builder's");
         fs::remove_all(out / kBundlesDir);
         fs::create_directory_symlink(outside / "mine", out / kBundlesDir);
       },
       "www/bundles: a link; the builder writes only into folders of OUT's own", false},
      {"files of someone else's beside the builder's", true,
       [](const fs::path&, const fs::path& out, const fs::path& outside, BuildOptions&) {
         // Names that come close to the builder's without being any of them: a letter after the
         // number, leading zeros, a further ending. None of these may be taken for a stale file.
         for (const char* name : {"notes.txt", "12a", "007", "icons.png", "1.manifest.bak"}) {
           WriteFile(out / kStreamingDir / name, "someone's");
           WriteFile(out / kBundlesDir / name, "someone's");
         }
         // Stale ones of the builder's own: no longer shipped or served, and a killed build's leftover.
         WriteFile(out / kStreamingDir / "2", "old");
         WriteFile(out / kBundlesDir / "77", "old");
         WriteFile(out / kBundlesDir / "77.manifest", "old");
         // The name a file has while it is being written; one that is still there was left by a
         // build that did not finish.
         WriteFile(out / kBundlesDir / "1.tmp-123-456", "half");
         // A link with a builder's name: not a file the builder wrote, and what it names stays.
         WriteFile(outside / "kept", "someone's");
         // 78 would be a stale pack if it were a regular file. As a link it must stay, and so must
         // the file it points to.
         fs::create_symlink(outside / "kept", out / kBundlesDir / "78");
       },
       "", false,
       [](const fs::path& out, const fs::path&) {
         for (const char* name : {"notes.txt", "12a", "007", "icons.png", "1.manifest.bak"}) {
           EXPECT_EQ(ReadFile(out / kStreamingDir / name), "someone's") << name;
           EXPECT_EQ(ReadFile(out / kBundlesDir / name), "someone's") << name;
         }
         // Exactly the four stale files planted above.
         for (const char* gone :
              {"streaming/2", "www/bundles/77", "www/bundles/77.manifest", "www/bundles/1.tmp-123-456"})
           EXPECT_FALSE(fs::exists(out / gone)) << gone;
         // Asks about the link itself, not about the file it leads to.
         EXPECT_TRUE(fs::is_symlink(out / kBundlesDir / "78"));
       }},
      {"a link in OUT in the catalogue's place, to a file elsewhere", true,
       [](const fs::path&, const fs::path& out, const fs::path& outside, BuildOptions&) {
         // The real catalogue moves outside and a link takes its place, so a build that wrote
         // through the link would change the file outside.
         fs::rename(out / kCataloguePath, outside / "catalogue.txt");
         fs::create_symlink(outside / "catalogue.txt", out / kCataloguePath);
       },
       "", false,
       [](const fs::path& out, const fs::path&) {
         // Replaced by the builder's own file; what the link named is as it was.
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / kCataloguePath)));
       }},
      {"a build asked to stop", false,
       [](const fs::path&, const fs::path&, const fs::path&, BuildOptions& o) { o.stop = [] { return true; }; },
       "stopped before the build was done; nothing written", false},
      {"a build asked to stop once its first pack is packed", true,
       [](const fs::path& src, const fs::path&, const fs::path&, BuildOptions& o) {
         // Gives the second build something to change, so that a catalogue written before the stop
         // would show in OUT.
         WriteFixture(src, "catalogue.json", R"("name": "Pets")", R"("name": "Pet Friends")");
         // Shared by both callbacks, which live on in the options after this function has
         // returned, and atomic because the build works with several threads that may ask whether
         // to stop.
         auto packed = std::make_shared<std::atomic<bool>>(false);
         o.progress = [packed](const std::string& line) {
           // Set by the first line about a pack, so the stop comes in the middle of the work and
           // not before it, as in the case above.
           if (line.rfind("pack ", 0) == 0) *packed = true;
         };
         o.stop = [packed] { return packed->load(); };
       },
       "stopped before the build was done; nothing written", false},
  };
  return cases;
}

}  // namespace

TEST(ContentBuilderInputs, EachHostileInputIsRefusedOrBuiltWithoutTouchingAnythingElse) {
  for (const BuilderInput& c : BuilderInputs()) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir tmp;
    const fs::path src = tmp.Path() / "src", out = tmp.Path() / "out", outside = tmp.Path() / "outside";
    WriteFixture(src);
    // Something to lose: with at least one file there, the comparison at the end does not merely
    // compare two empty folders.
    WriteFile(outside / "keep.txt", "someone's");
    BuildOptions o;
    o.source = src, o.out = out, o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
    std::string error;
    if (c.builtBefore) {
      ASSERT_TRUE(BuildContent(o, &error)) << error;
    }
    c.prepare(src, out, outside, o);
    // Recorded after `prepare`, so the links and FIFOs it made are part of what must be unchanged.
    const auto outsideBefore = testsupport::FileTree(outside);
    const auto outBefore = testsupport::FileTree(out);
    // A build that waits on a FIFO after all is let go after a while, to fail here, not hang.
    std::atomic<bool> done{false};
    // Waits up to 600 times 50 ms, which is 30 seconds, then opens each FIFO for writing and
    // closes it again. That releases a reader stuck in opening it, which then finds the end of the
    // file. O_NONBLOCK makes the open fail at once where nobody reads, instead of blocking the
    // watchdog too. Links are not followed, so only FIFOs inside the temporary folder are touched.
    std::thread watchdog([&] {
      for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (done) return;
      for (const auto& e : fs::recursive_directory_iterator(tmp.Path()))
        if (fs::is_fifo(e.symlink_status()))
          if (int fd = ::open(e.path().c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    });
    // Clears what the first build may have left, so the message compared below is that of this
    // build.
    error.clear();
    const bool built = BuildContent(o, &error);
    std::string checkError;
    // Inside the watchdog's time as well, since a check reads the same inputs. The base address is
    // passed on because the length of the bundle addresses counts against a limit.
    const bool checked = c.check && CheckContent(src, o.fontPath, &checkError, nullptr, o.baseUrl);
    // Before the join, so that the watchdog ends at its next look, within about 50 ms, and not
    // after the full 30 seconds.
    done = true;
    watchdog.join();
    // An empty message marks the cases that must build; `after` then looks at what they left.
    if (*c.error == '\0') {
      EXPECT_TRUE(built) << error;
      if (c.after) c.after(out, outside);
    } else {
      EXPECT_FALSE(built);
      EXPECT_NE(error.find(c.error), std::string::npos) << "expected " << c.error << "\ngot: " << error;
      EXPECT_EQ(testsupport::FileTree(out), outBefore) << "a refused build changed OUT";
    }
    if (c.check) {
      EXPECT_FALSE(checked);
      // Word for word the same, so someone who checks a source first learns exactly what the build
      // would say.
      EXPECT_EQ(checkError, error);
    }
    // Holds for every case, whether it built or not.
    EXPECT_EQ(testsupport::FileTree(outside), outsideBefore);
  }
  // The signing key is read as the other inputs are.
  testsupport::TempDir tmp;
  ASSERT_TRUE(testsupport::MakeFifo(tmp.Path() / "key"));
  std::string key, error;
  EXPECT_FALSE(ReadKeyFile(tmp.Path() / "key", &key, &error));
  EXPECT_NE(error.find("a FIFO, not a regular file"), std::string::npos) << error;
}

// --- the build record ---

// A rebuild makes again exactly the bundles whose inputs changed, decided from the inputs: each
// change below is made to a fixture built once, and the rebuild must make the bundles named and
// give the same output as a build from nothing of the changed source. A bundle's file taken away
// or changed is made again too; a record that no longer holds is not trusted at all.
TEST(ContentBuilderRecord, ARebuildMakesAgainWhatItsInputsChangedAndNothingElse) {
  // Replaces the first occurrence in one file and leaves the rest of the source alone.
  // WriteFixture would not do here: it would write all the files again and undo the picture file
  // that this test puts into pack 1.
  const auto replace = [](const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    ASSERT_NE(text.find(from), std::string::npos) << from;
    WriteFile(file, text.replace(text.find(from), from.size(), to));
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& src, const fs::path& out, BuildOptions& o)> change;
    // Only the number of names is compared with the summary. That the right bundles were made
    // shows in the comparison with the build from nothing, where one left out would still have its
    // old bytes.
    std::vector<std::string> made;  // bundle names; "*": every bundle
  };
  // Some inputs count for every bundle: another key, any of the picture sizes, or a record from
  // another builder makes all four again, even though the icon size shows in the icons alone.
  const std::vector<Case> cases = {
      {"nothing", [](const fs::path&, const fs::path&, BuildOptions&) {}, {}},
      {"a pack's answer",
       [&](const fs::path& src, const fs::path&, BuildOptions&) {
         // The answer is in the questions of pack 2 and nowhere else, so the catalogue's other
         // bundles are unaffected.
         replace(src / "packs/2.json", R"("HOT DOG")", R"("CHILI DOG")");
       },
       {"2"}},
      {"a sticker's picture",
       [&](const fs::path& src, const fs::path&, BuildOptions&) {
         replace(src / "catalogue.json", R"("emoji": "🦴")", R"("emoji": "🍖")");
       },
       {"icons"}},
      {"an image file's bytes",
       [](const fs::path& src, const fs::path&, BuildOptions&) {
         // Only the rectangle's height changes, from 8 to 6; packs/1.json still names the same
         // file. The builder therefore has to look at the picture's bytes and not just at its
         // name.
         WriteFile(
             src / "pear.svg",
             R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="6" fill="#0a0"/></svg>)");
       },
       {"1"}},
      {"the signing key",
       [](const fs::path&, const fs::path&, BuildOptions& o) {
         o.signingKey = platform::MakeSigningKeyPair().secretKeyHex;
       },
       {"*"}},
      {"a picture size", [](const fs::path&, const fs::path&, BuildOptions& o) { o.iconSize = 96; }, {"*"}},
      {"a served bundle taken away",
       [](const fs::path&, const fs::path& out, BuildOptions&) { fs::remove(out / kBundlesDir / "2"); },
       {"2"}},
      {"a shipped copy changed in place",
       [](const fs::path&, const fs::path& out, BuildOptions&) {
         // One byte more in the shipped copy, while the served bundle is whole: each of the two
         // places must hold the right bytes for a bundle to be left as it is.
         std::ofstream(out / kStreamingDir / "1", std::ios::binary | std::ios::app) << "x";
       },
       {"1"}},
      {"the record made by another builder",
       [](const fs::path&, const fs::path& out, BuildOptions&) {
         std::string record = ReadFile(out / kBuildRecordName);
         // `"shared":"` is 10 characters long, so this overwrites the first four characters of the
         // value and leaves the record's length and form as they were.
         record.replace(record.find("\"shared\":\"") + 10, 4, "0000");
         WriteFile(out / kBuildRecordName, record);
       },
       {"*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir tmp;
    const fs::path src = tmp.Path() / "src", out = tmp.Path() / "out";
    // Gives pack 1 a picture from a file, which the case on an image file's bytes needs; the
    // fixture by itself has only emoji.
    WriteFixture(src, "packs/1.json", R"("picture": "🍐")", R"("picture": "pear.svg")");
    WriteFile(
        src / "pear.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#0a0"/></svg>)");
    BuildOptions o;
    o.source = src, o.out = out, o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
    // Without a cache, a bundle that is made again has its pictures drawn again too, and does not
    // owe its bytes to the first build.
    o.useCache = false;
    std::string error;
    BuildSummary summary;
    ASSERT_TRUE(BuildContent(o, &error, &summary)) << error;
    // All four on the first build: packs 1 and 2, the icons and the promotions. The same `summary`
    // is used for the rebuild.
    ASSERT_EQ(summary.bundlesMade, 4);
    c.change(src, out, o);
    ASSERT_TRUE(BuildContent(o, &error, &summary)) << error;
    const int expected = c.made == std::vector<std::string>{"*"} ? 4 : static_cast<int>(c.made.size());
    EXPECT_EQ(summary.bundlesMade, expected);
    // Copied after the change, so that a new key or size applies to the build from nothing as
    // well.
    BuildOptions fresh = o;
    fresh.out = tmp.Path() / "fresh";
    ASSERT_TRUE(BuildContent(fresh, &error)) << error;
    // Every bundle as a build from nothing makes it (the catalogue's version rose, as it should).
    for (const char* folder : {kBundlesDir, kStreamingDir}) {
      auto rebuilt = ReadTree(out / folder), made = ReadTree(fresh.out / folder);
      // The shipped catalogue is left out because the two versions may differ: the rebuild
      // continues from the one in OUT, while the fresh build starts at the source's. For the
      // served bundles there is nothing to erase.
      rebuilt.erase(kShippedCatalogueName), made.erase(kShippedCatalogueName);
      EXPECT_EQ(rebuilt.size(), made.size()) << folder;
      // The sizes were compared just before, since operator[] adds an empty text for a name that
      // is missing, which then differs from the bytes expected.
      for (const auto& [name, bytes] : made) EXPECT_TRUE(rebuilt[name] == bytes) << folder << "/" << name;
    }
  }
}
