#include "EmojiPictures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The picture as an 8-bit RGBA PNG, appended to `out`. Rows unfiltered at zlib's level 3: on
// these pictures (a glyph on transparency) that is a few percent smaller than libpng's
// adaptive filters at level 6 and takes a third of the time, with the same pixels.
bool EncodePng(const SDL_Surface* s, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, static_cast<png_uint_32>(s->w), static_cast<png_uint_32>(s->h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(s->w) * 4);
  for (int y = 0; y < s->h; ++y) {
    const auto* px = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 v = px[x];  // ARGB8888
      row[4 * x] = static_cast<png_byte>(v >> 16);
      row[4 * x + 1] = static_cast<png_byte>(v >> 8);
      row[4 * x + 2] = static_cast<png_byte>(v);
      row[4 * x + 3] = static_cast<png_byte>(v >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace

struct EmojiPainter::Impl {
  TTF_Font* font = nullptr;
  bool ttf = false;
  bool img = false;
  ~Impl() {
    if (font) TTF_CloseFont(font);
    if (ttf) TTF_Quit();
    if (img) IMG_Quit();
  }
};

EmojiPainter::EmojiPainter() : impl_(std::make_unique<Impl>()) {}
EmojiPainter::~EmojiPainter() = default;

bool EmojiPainter::Open(const std::string& fontPath, std::string* error) {
  // Only the font engine and the PNG writer are needed: no SDL subsystem, no display.
  if (!impl_->ttf) {
    if (TTF_Init() != 0) {
      if (error) *error = std::string("font engine: ") + TTF_GetError();
      return false;
    }
    impl_->ttf = true;
  }
  if (!impl_->img) {
    IMG_Init(IMG_INIT_PNG);
    impl_->img = true;
  }
  if (impl_->font) TTF_CloseFont(impl_->font);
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
  if (cps.empty()) return "empty: give the emoji to draw";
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

bool EmojiPainter::RenderPng(const std::string& emoji, int size, std::string& png, std::string* error) const {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  Surface drawn(TTF_RenderUTF8_Blended(impl_->font, emoji.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!drawn) return fail(std::string("drawing failed: ") + TTF_GetError());
  Surface src(SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!src) return fail(std::string("drawing failed: ") + SDL_GetError());

  // The glyph's own bounds, so that every picture is centred the same way whatever its
  // bearings in the font.
  int x0 = src->w, y0 = src->h, x1 = -1, y1 = -1;
  for (int y = 0; y < src->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
    for (int x = 0; x < src->w; ++x) {
      if ((row[x] >> 24) == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return fail("draws nothing");
  SDL_Rect from{x0, y0, x1 - x0 + 1, y1 - y0 + 1};

  const int box = size - 2 * std::max(1, size / 20);
  const double scale = std::min(static_cast<double>(box) / from.w, static_cast<double>(box) / from.h);
  SDL_Rect to;
  to.w = std::max(1, static_cast<int>(std::lround(from.w * scale)));
  to.h = std::max(1, static_cast<int>(std::lround(from.h * scale)));
  to.x = (size - to.w) / 2;
  to.y = (size - to.h) / 2;

  Surface square(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!square) return fail(std::string("no picture surface: ") + SDL_GetError());
  SDL_FillRect(square.get(), nullptr, 0);  // transparent
  if (SDL_SoftStretchLinear(src.get(), &from, square.get(), &to) != 0)
    return fail(std::string("scaling failed: ") + SDL_GetError());

  png.clear();
  if (!EncodePng(square.get(), png)) return fail("PNG writing failed");
  return true;
}

}  // namespace pellumo::content
