#pragma once
// Pictures drawn from colour emoji: one emoji, centred on a transparent square, as PNG bytes.
// The font is a bitmap font: a picture larger than its strike is that strike enlarged.
#include <memory>
#include <string>

#include "Raster.h"

namespace pellumo::content {

// Debian's colour emoji font (package fonts-noto-color-emoji).
inline constexpr const char* kDefaultEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

class EmojiPainter {
 public:
  EmojiPainter();
  ~EmojiPainter();
  EmojiPainter(const EmojiPainter&) = delete;
  EmojiPainter& operator=(const EmojiPainter&) = delete;

  // Opens the font; false with a reason when it cannot be used.
  bool Open(const std::string& fontPath, std::string* error);
  // What keeps `emoji` from being drawn as one picture (a character the font lacks, several
  // pictures side by side, text that is not UTF-8); empty when it can be drawn.
  std::string Problem(const std::string& emoji) const;
  // `emoji` drawn at the font's one strike (about 136 x 128 pixels), cropped to what it covers.
  bool Glyph(const std::string& emoji, Raster& glyph, std::string* error) const;
  // `emoji` drawn to fit a `size`-pixel square with a small margin, as a PNG file's bytes: the
  // strike scaled (see FitOnSquare), since the font has no other size.
  bool RenderPng(const std::string& emoji, int size, std::string& png, std::string* error) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellumo::content
