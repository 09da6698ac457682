#include "EmojiPictures.h"

#include "InputFiles.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pellumo::content {

namespace {

// The font is a bitmap font with one strike; other sizes do not open.
constexpr int kEmojiStrike = 109;

bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b >> 6) != 0x2) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    out.push_back(cp);
    i += len;
  }
  return true;
}

// Characters that join or modify a picture rather than draw one of their own.
bool IsJoinerOrSelector(char32_t c) {
  return c == 0x200D || c == 0xFE0E || c == 0xFE0F || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace

struct EmojiPainter::Impl {
  TTF_Font* font = nullptr;
  bool ttf = false;
  ~Impl() {
    if (font) TTF_CloseFont(font);
    if (ttf) TTF_Quit();
  }
};

EmojiPainter::EmojiPainter() : impl_(std::make_unique<Impl>()) {}
EmojiPainter::~EmojiPainter() = default;

bool EmojiPainter::Open(const std::string& fontPath, std::string* error) {
  // Only the font engine is needed: no SDL subsystem, no display.
  if (!impl_->ttf) {
    if (TTF_Init() != 0) {
      if (error) *error = std::string("font engine: ") + TTF_GetError();
      return false;
    }
    impl_->ttf = true;
  }
  if (impl_->font) TTF_CloseFont(impl_->font);
  impl_->font = nullptr;
  // The font engine opens it by name and would wait for ever on a FIFO.
  if (std::string why = CheckInputFile(fontPath); !why.empty()) {
    if (error) *error = fontPath + ": the emoji font did not open: " + why;
    return false;
  }
  impl_->font = TTF_OpenFont(fontPath.c_str(), kEmojiStrike);
  if (!impl_->font) {
    if (error) *error = fontPath + ": the emoji font did not open: " + TTF_GetError();
    return false;
  }
  return true;
}

std::string EmojiPainter::Problem(const std::string& emoji) const {
  std::vector<char32_t> cps;
  if (!DecodeUtf8(emoji, cps)) return "not valid UTF-8";
  if (cps.empty()) return "empty: give an emoji or an image file";
  for (char32_t c : cps) {
    if (IsJoinerOrSelector(c)) continue;
    if (!TTF_GlyphIsProvided32(impl_->font, c)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      return std::string(code) + " is not in the emoji font";
    }
  }
  int w = 0, h = 0;
  if (TTF_SizeUTF8(impl_->font, emoji.c_str(), &w, &h) != 0 || w <= 0 || h <= 0) return "cannot be measured";
  // One emoji is about as wide as the line is high; a sequence the font does not join is wider.
  if (w > h * 3 / 2) return "draws as " + std::to_string((w + h / 2) / h) + " pictures side by side; give one emoji";
  return {};
}

bool EmojiPainter::Glyph(const std::string& emoji, Raster& glyph, std::string* error) const {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  Surface drawn(TTF_RenderUTF8_Blended(impl_->font, emoji.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!drawn) return fail(std::string("drawing failed: ") + TTF_GetError());
  Surface src(SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!src) return fail(std::string("drawing failed: ") + SDL_GetError());
  // The font's colour bitmaps come from FreeType premultiplied, and SDL_ttf copies them as they
  // are: the pixels are premultiplied already. (Read as straight alpha, every edge would darken
  // into a grey rim when scaled.)
  Raster all(src->w, src->h);
  for (int y = 0; y < src->h; ++y)
    std::memcpy(all.pixels.data() + static_cast<size_t>(y) * all.width,
                static_cast<const Uint8*>(src->pixels) + static_cast<size_t>(y) * src->pitch,
                static_cast<size_t>(src->w) * 4);
  // The glyph's own bounds, so that every picture is centred the same way whatever its
  // bearings in the font.
  glyph = CropToContent(all);
  if (glyph.Empty()) return fail("draws nothing");
  return true;
}

bool EmojiPainter::RenderPng(const std::string& emoji, int size, std::string& png, std::string* error) const {
  Raster glyph;
  if (!Glyph(emoji, glyph, error)) return false;
  png = EncodePng(FitOnSquare(glyph, size));
  if (png.empty()) {
    if (error) *error = "PNG writing failed";
    return false;
  }
  return true;
}

}  // namespace pellumo::content
