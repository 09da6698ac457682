#pragma once
// The game's records that a source builds to: each pack's questions and the catalogue, and the
// names the builder gives the pictures in them. The build writes these; `check` and the build
// both hold them to the game's content limits before anything is drawn.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SourceModel.h"
#include "content/BootupData.h"
#include "packs/Pack.h"

namespace pellumo::content {

std::string IconName(const SourcePack& p);
std::string PreviewName(const SourcePack& p, size_t i);
std::string StickerName(const SourceSticker& s);
std::string PromoName(const SourcePromo& p);
// The picture a preview shows: its own, or that of the question whose picture it names.
const std::string& PreviewPicture(const SourcePack& p, const std::string& preview);

// The pack's "questions.txt" record.
QuestionArray QuestionsOf(const SourcePack& p);

// The catalogue record at `version`, each bundle (a pack id in decimal, "icons", "promos")
// described by `describe`.
BootupData CatalogueOf(const ContentSource& src, const std::function<Bundle(const std::string& name)>& describe,
                       const std::string& version);

// What the game would refuse of what the source builds to, served from `baseUrl`: the
// catalogue's size and contents and each pack's questions, each in the game's own words after
// the source file it comes from ("<folder>/catalogue.json: pack 7: packName (bytes) is 300, above
// the limit of 256 (TEXT_LENGTH)"); empty when the game would take it all. The catalogue is
// measured as it will be written (addresses, CRCs and signature included).
std::vector<std::string> GameLimitProblems(const ContentSource& src, const std::filesystem::path& sourceFolder,
                                           const std::string& baseUrl);

}  // namespace pellumo::content
