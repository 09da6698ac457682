#pragma once
// The kit's named colours and text presets (assets/style/palette.json), as view templates refer
// to them with "@name" (see TemplateParser). Only two parts of the file are read:
//   "colors": { "<name>": "#rrggbb" | "#rrggbbaa", ... }
//   "fonts":  { "<font preset>": { "font": "<font key>", "sizes": { "<size name>": number } } }
// Size names are unique across the font presets, so "@title" needs no font to say which.
// Everything else in the file ("about", "looks", ...) is for people and is left alone.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/scene/Geometry.h"

namespace ADVFramework {

struct Palette {
  std::string file;  // where it was read from, for messages
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, float, std::less<>> sizes;        // by size name
  std::map<std::string, std::string, std::less<>> fonts;  // font preset -> font key

  // nullptr with `error` ("<file>: <json path>: <problem>") when the text is not a palette.
  static std::shared_ptr<const Palette> Parse(std::string_view json, const std::string& file, std::string* error);
  static std::shared_ptr<const Palette> Load(const std::filesystem::path& path, std::string* error);

  // "#rrggbb" or "#rrggbbaa"; nothing for any other text.
  static std::optional<Color> ParseHex(std::string_view text);
};

}  // namespace ADVFramework
