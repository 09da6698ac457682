#pragma once
// A content source small enough to build in a moment: one free, initial pack of three questions.
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline const char* kSmallCatalogue = R"({
  "version": "1",
  "androidVersion": "",
  "packs": [
    {"id": 1, "name": "Fruit", "flags": ["initial", "free"], "currency": "coin", "price": 0, "book": 1,
     "icon": "🍎", "previews": ["apple", "pear"]}
  ],
  "shipped": [1]
})";

inline const char* kSmallPack = R"({"questions": [
  {"answer": "APPLE", "picture": "🍎"},
  {"answer": "BANANA", "picture": "🍌"},
  {"answer": "PEAR", "picture": "🍐"}
]})";

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void WriteSmallSource(const std::filesystem::path& dir) {
  WriteText(dir / "catalogue.json", kSmallCatalogue);
  WriteText(dir / "packs" / "1.json", kSmallPack);
}

}  // namespace testsupport
