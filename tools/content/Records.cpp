/*
 * Builds the game's records from a checked source and holds them to the game's limits. QuestionsOf
 * makes one pack's questions and CatalogueOf the catalogue, with the picture names from the small
 * functions at the top. GameLimitProblems runs both through the same code the build uses, turns
 * the results to JSON and measures them, so what is checked has the shape of what is written.
 * Nothing here keeps state between calls.
 */
#include "Records.h"

#include <map>
#include <string_view>

#include "Decoys.h"
#include "content/ContentLimits.h"
#include "content/SignedCatalogue.h"
#include "framework/json/Record.h"

namespace pellumo::content {

std::string IconName(const SourcePack& p) { return "pack_" + std::to_string(p.id); }
std::string PreviewName(const SourcePack& p, size_t i) {
  // `i` counts from 0 and the name from 1: the first preview of pack 7 is "preview_7_1".
  return "preview_" + std::to_string(p.id) + "_" + std::to_string(i + 1);
}
std::string StickerName(const SourceSticker& s) { return "sticker_" + std::to_string(s.id); }
std::string PromoName(const SourcePromo& p) { return "promo_" + std::to_string(p.id); }

// The result refers into `p` or is `preview` itself, so neither may be a temporary that ends
// before the result is used. A preview that matches no question's picture name, such as an emoji,
// comes back unchanged.
const std::string& PreviewPicture(const SourcePack& p, const std::string& preview) {
  for (const SourceQuestion& q : p.questions)
    if (PictureName(q.answer) == preview) return q.picture;
  return preview;
}

QuestionArray QuestionsOf(const SourcePack& p) {
  QuestionArray questions;
  for (size_t i = 0; i < p.questions.size(); ++i) {
    const SourceQuestion& sq = p.questions[i];
    const int number = static_cast<int>(i) + 1;
    Question q;
    q.isEasy = sq.isEasy;
    q.packId = p.id;
    q.answer = sq.answer;
    q.garbage = sq.decoys.empty() ? GenerateDecoys(p.id, number, sq.answer) : sq.decoys;
    q.imageName = PictureName(sq.answer);
    // Questions are numbered by their place: the second of pack 7 gets "7-2". Moving a question
    // changes its share id and the number handed to GenerateDecoys.
    q.shareId = std::to_string(p.id) + "-" + std::to_string(number);
    questions.data.push_back(q);
  }
  return questions;
}

BootupData CatalogueOf(const ContentSource& src, const std::function<Bundle(const std::string& name)>& describe,
                       const std::string& version) {
  BootupData c;
  c.version = version;
  c.iosVersion = src.androidVersion;
  c.androidVersion = src.androidVersion;
  for (const SourcePack& p : src.packs) {
    PackHeaderData h;
    h.flags = p.flags;
    h.currency = p.currency;
    h.price = p.price;
    h.packId = p.id;
    for (const SourceSticker& s : p.stickers) {
      // stickerIds and stickerPosition run in parallel: the same index in both is the same
      // sticker.
      h.stickerIds.push_back(s.id);
      h.stickerPosition.push_back(s.position);
      c.stickerHeaders.push_back({p.id, s.id, StickerName(s), s.name, "sticker-" + std::to_string(s.id)});
    }
    for (size_t i = 0; i < p.previews.size(); ++i) h.previewIcons.push_back(PreviewName(p, i));
    h.children = p.children;
    h.packName = p.name;
    h.iconName = IconName(p);
    h.book = p.book;
    h.bundle = describe(std::to_string(p.id));
    c.packHeaders.push_back(std::move(h));
  }
  c.icons = describe("icons");
  // A mission carries the bundle of its pack, so `describe` is asked again for a name it gets for
  // that pack's header.
  for (const SourceMission& m : src.missions)
    c.dailyMissions.push_back({m.id, m.day, m.rewardCoin, m.packId, describe(std::to_string(m.packId))});
  for (const SourcePromo& p : src.promos)
    c.promos.push_back({p.id, p.name, PromoName(p), p.url, p.rewardCoin, p.packId, p.price});
  c.crossPromos = describe("promos");
  return c;
}

std::vector<std::string> GameLimitProblems(const ContentSource& src, const std::filesystem::path& sourceFolder,
                                           const std::string& baseUrl) {
  std::vector<std::string> problems;
  const std::string catalogueFile = (sourceFolder / "catalogue.json").string();
  // Every address and CRC as long as the written ones: CRCs are always 8 digits, a signature 128.
  std::string base = baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const auto describe = [&base](const std::string& name) {
    Bundle b;
    b.assetURL = base + "/bundles/" + name;
    b.assetCRC = "00000000";
    b.manifestURL = b.assetURL + ".manifest";
    b.manifestCRC = "00000000";
    return b;
  };
  // In the game's order: the size first, then what the document holds.
  const BootupData doc = CatalogueOf(src, describe, src.version);
  const std::string text = SignedCatalogue::Attach(ADVFramework::Json::ToJson(doc), std::string(128, '0'));
  std::string why = ContentLimits::CheckCatalogueSize(text.size());
  if (why.empty()) why = ContentLimits::CheckCatalogue(doc);
  // The icons bundle holds every icon, preview and sticker picture; the game counts them too.
  if (why.empty()) {
    std::uint64_t icons = 0;
    // Each pack adds its icon, previews and stickers: 3 previews and 5 stickers make 1 + 3 + 5 =
    // 9.
    for (const SourcePack& p : src.packs) icons += 1 + p.previews.size() + p.stickers.size();
    if (icons > ContentLimits::SHARED_BUNDLE_PICTURES.value)
      why = "bundle icons: " +
            ContentLimits::Exceeds(ContentLimits::SHARED_BUNDLE_PICTURES, icons, "the number of pictures");
  }
  if (!why.empty()) problems.push_back(catalogueFile + ": " + why);
  // Packs are checked even when the catalogue failed. Each gives one message at most, as its size
  // is measured only when its contents pass.
  for (const SourcePack& p : src.packs) {
    const QuestionArray questions = QuestionsOf(p);
    std::string q = ContentLimits::CheckQuestions(questions);
    if (q.empty()) q = ContentLimits::CheckQuestionsSize(ADVFramework::Json::ToJson(questions).size());
    if (!q.empty()) problems.push_back(p.file + ": questions.txt: " + q);
  }
  return problems;
}

}  // namespace pellumo::content
