/*
 * Turns a text face into the path of a font file. The given folders are tried first, in order, and
 * only when none holds the file does fontconfig pick the nearest installed font.
 */
#include "FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>

namespace platform::desktop {

std::string FindFontFile(const FontFace& face, const std::vector<std::string>& folders, bool askFontconfig) {
  // With an error code the check does not throw, so an unreadable folder counts as a miss and the
  // search goes on.
  std::error_code ec;
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    const std::filesystem::path path = std::filesystem::path(folder) / face.file;
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  }
  return askFontconfig ? MatchFontFile(face) : std::string();
}

std::string MatchFontFile(const FontFace& face) {
  // A configuration of our own, not the library's global one: nothing stays behind.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  if (!config) return {};
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, face.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);  // SDL_ttf draws outlines, not bitmap fonts
  // Both substitutions must come before the match: they add the configuration's rules and family
  // aliases, then fill in defaults for what the pattern leaves open.
  FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(config.get(), pattern.get(), &result),
                                                                &FcPatternDestroy);
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return {};
  // The path belongs to the matched pattern, so it is copied into the returned string before that
  // pattern is destroyed.
  return reinterpret_cast<const char*>(file);
}

}  // namespace platform::desktop
