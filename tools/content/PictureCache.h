#pragma once
// Pictures kept between builds: a picture is stored under everything it is drawn from (the
// emoji or the image file's content, the picture size, the font file's bytes, the image
// libraries' versions and the drawing code's version) and reused
// while none of those changed. Entries are written whole (temporary file, then rename), so
// builds running side by side never read half an entry; an entry that does not match its key
// is a miss. The cache is only ever a shortcut: whatever goes wrong with it, pictures are drawn.
#include <filesystem>
#include <string>

namespace pellumo::content {

class PictureCache {
 public:
  // Raise when pictures drawn from the same inputs would come out differently.
  static constexpr int kDrawingVersion = 3;

  // A cache in `dir` for pictures drawn with the font at `fontPath`; an empty `dir` caches
  // nothing.
  PictureCache(std::filesystem::path dir, const std::string& fontPath);

  bool Enabled() const { return !dir_.empty(); }
  // The PNG bytes drawn earlier at `size` pixels from what `identity` names
  // (PicturePainter::Identity); false when there are none. An empty identity is never cached.
  bool Find(const std::string& identity, int size, std::string& png) const;
  // Keeps `png`; safe from several threads at once.
  void Store(const std::string& identity, int size, const std::string& png) const;

 private:
  std::string Key(const std::string& identity, int size) const;
  std::filesystem::path PathFor(const std::string& key) const;

  std::filesystem::path dir_;
  std::string inputs_;  // the drawing version, the font's identity and the libraries, shared by every key
};

}  // namespace pellumo::content
