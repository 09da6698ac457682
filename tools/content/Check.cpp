/*
 * Runs a content source through the painter's picture checks, the source reader and the game's
 * limits, and reports either the problems found or counts of what the source holds.
 */
#include "Check.h"

#include "Records.h"
#include "SourceModel.h"

namespace pellumo::content {

bool CheckContent(const std::filesystem::path& source, const std::string& fontPath, std::string* error,
                  CheckSummary* summary, const std::string& baseUrl) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_directory(source, ec)) return fail(source.string() + ": no such source folder");
  PicturePainter painter;
  std::string why;
  if (!painter.Open(source, fontPath, &why)) return fail(why);
  ContentSource src;
  std::vector<std::string> problems;
  ReadSource(
      source, [&painter](const std::string& e) { return painter.Problem(e); }, src, problems);
  // The limits are measured only on a source that read without problems, so a first run may not
  // show everything.
  if (problems.empty()) problems = GameLimitProblems(src, source, baseUrl);
  if (!problems.empty()) {
    std::string all;
    for (const auto& p : problems) all += (all.empty() ? "" : "\n") + p;
    return fail(all);
  }
  // Reached only on success: a failed check leaves the caller's summary untouched. It is reset
  // first because questions and stickers are added up pack by pack.
  if (summary) {
    *summary = CheckSummary{};
    summary->packs = static_cast<int>(src.packs.size());
    for (const auto& p : src.packs) {
      summary->questions += static_cast<int>(p.questions.size());
      summary->stickers += static_cast<int>(p.stickers.size());
    }
    summary->promos = static_cast<int>(src.promos.size());
    summary->missions = static_cast<int>(src.missions.size());
  }
  return true;
}

}  // namespace pellumo::content
