#pragma once
// Pictures kept between builds: a picture is stored under everything it is drawn from (the
// emoji, the picture size, the font file's bytes and the drawing code's version) and reused
// while none of those changed. Entries are written whole (temporary file, then rename), so
// builds running side by side never read half an entry; an entry that does not match its key
// is a miss. The cache is only ever a shortcut: whatever goes wrong with it, pictures are drawn.
#include <filesystem>
#include <string>

namespace pellumo::content {

class PictureCache {
 public:
  // Raise when pictures drawn from the same inputs would come out differently.
  static constexpr int kDrawingVersion = 2;

  // A cache in `dir` for pictures of `pictureSize` pixels drawn with the font at `fontPath`;
  // an empty `dir` caches nothing.
  PictureCache(std::filesystem::path dir, const std::string& fontPath, int pictureSize);

  bool Enabled() const { return !dir_.empty(); }
  // The PNG bytes drawn earlier for `emoji`; false when there are none.
  bool Find(const std::string& emoji, std::string& png) const;
  // Keeps `png` for `emoji`; safe from several threads at once.
  void Store(const std::string& emoji, const std::string& png) const;

 private:
  std::string Key(const std::string& emoji) const;
  std::filesystem::path PathFor(const std::string& key) const;

  std::filesystem::path dir_;
  std::string inputs_;  // the font's identity and the size, shared by every key
};

}  // namespace pellumo::content
