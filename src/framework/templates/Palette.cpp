/*
 * Turns palette JSON into an immutable Palette, or into a list of everything wrong with it. Load
 * reads the file's text and hands it to Parse, which walks the colours and then the font presets,
 * using ParseHex for each colour. Problems are collected rather than ending the walk, and a single
 * one is enough for the whole palette to be rejected.
 */
#include "framework/templates/Palette.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/JsonInput.h"

namespace ADVFramework {

using simdjson::SUCCESS;
using simdjson::dom::element;
using simdjson::dom::object;

std::optional<Color> Palette::ParseHex(std::string_view s) {
  bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
             std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!hex) return std::nullopt;
  auto byte = [&](size_t i) {
    auto nibble = [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    };
    // Two hex digits make one channel from 0 to 1: for "#ff8000", byte(3) reads '8' and '0', so 8
    // * 16 + 0 = 128, and 128 / 255 is about 0.502.
    return static_cast<float>(nibble(s[i]) * 16 + nibble(s[i + 1])) / 255.0f;
  };
  return Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
}

std::shared_ptr<const Palette> Palette::Parse(std::string_view json, const std::string& file, std::string* error) {
  // The elements and string views below point into this parser's memory, so whatever the palette
  // keeps is copied into a std::string.
  simdjson::dom::parser parser;
  element root;
  // Its shape is checked below, with the others' paths.
  if (!platform::ParseJson(parser, json, platform::JsonTop::Any, root, error, file + ": not valid JSON: ", ""))
    return nullptr;
  auto out = std::make_shared<Palette>();
  out->file = file;
  std::vector<std::string> errors;
  auto fail = [&](const std::string& path, const std::string& what) {
    errors.push_back(file + ": " + path + ": " + what);
  };

  object o;
  if (root.get_object().get(o) != SUCCESS) fail("(root)", "expected an object");
  object colors;
  // A root that is not an object has already failed, so both sections are skipped. A palette
  // without "colors" is accepted and has no colours.
  if (errors.empty() && o["colors"].get(colors) == SUCCESS) {
    for (auto f : colors) {
      std::string_view s;
      std::optional<Color> c;
      if (f.value.get_string().get(s) == SUCCESS) c = ParseHex(s);
      if (!c) fail("colors." + std::string(f.key), "expected \"#rrggbb\" or \"#rrggbbaa\"");
      else out->colors.emplace(std::string(f.key), *c);
    }
  }
  object fonts;
  std::map<std::string, std::string, std::less<>> sizeOwner;  // size name -> its font preset
  if (errors.empty() && o["fonts"].get(fonts) == SUCCESS) {
    for (auto preset : fonts) {
      std::string at = "fonts." + std::string(preset.key);
      object p;
      if (preset.value.get_object().get(p) != SUCCESS) {
        fail(at, "expected an object");
        continue;
      }
      std::string_view font;
      // A bad font does not end the preset: its sizes are still checked, so one run reports both.
      if (p["font"].get_string().get(font) == SUCCESS) out->fonts.emplace(std::string(preset.key), std::string(font));
      else fail(at + ".font", "expected a string");
      object sizes;
      // "sizes" may be absent, but if present it must be an object. The key's own lookup is tested
      // first to tell the two cases apart.
      if (p["sizes"].error() == SUCCESS && p["sizes"].get(sizes) != SUCCESS) {
        fail(at + ".sizes", "expected an object");
        continue;
      }
      if (p["sizes"].error() != SUCCESS) continue;
      for (auto size : sizes) {
        std::string name(size.key);
        double d;
        if (size.value.get_double().get(d) != SUCCESS) {
          fail(at + ".sizes." + name, "expected a number");
          continue;
        }
        // Sizes from all presets share one map, so a repeated name would be ambiguous. With
        // "title" in both "head" and "body", the second is reported as already in fonts.head.
        if (auto it = sizeOwner.find(name); it != sizeOwner.end()) {
          fail(at + ".sizes." + name, "the size name \"" + name + "\" is already in fonts." + it->second);
          continue;
        }
        sizeOwner.emplace(name, std::string(preset.key));
        out->sizes.emplace(name, static_cast<float>(d));
      }
    }
  }
  if (!errors.empty()) {
    if (error) {
      error->clear();
      for (auto& e : errors) *error += (error->empty() ? "" : "\n") + e;
    }
    return nullptr;
  }
  return out;
}

std::shared_ptr<const Palette> Palette::Load(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path.string() + ": cannot be read";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path.string(), error);
}

}  // namespace ADVFramework
