#include "EmojiPictures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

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

// An SDL stream that appends to a string, so pictures never touch the disk before packing.
struct StringStream {
  static SDL_RWops* Make(std::string& target) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &target;
    rw->hidden.unknown.data2 = nullptr;  // position
    rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sint64>(Target(c).size()); };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
      Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Pos(c) : static_cast<Sint64>(Target(c).size());
      Sint64 p = base + offset;
      if (p < 0) return -1;
      c->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(p));
      return p;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t num) -> size_t {
      std::string& t = Target(c);
      const size_t n = size * num;
      const size_t p = static_cast<size_t>(Pos(c));
      if (t.size() < p + n) t.resize(p + n);
      std::copy_n(static_cast<const char*>(data), n, t.begin() + static_cast<std::ptrdiff_t>(p));
      c->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(p + n));
      return num;
    };
    rw->close = [](SDL_RWops* c) -> int {
      SDL_FreeRW(c);
      return 0;
    };
    return rw;
  }
  static std::string& Target(SDL_RWops* c) { return *static_cast<std::string*>(c->hidden.unknown.data1); }
  static Sint64 Pos(SDL_RWops* c) { return static_cast<Sint64>(reinterpret_cast<intptr_t>(c->hidden.unknown.data2)); }
};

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
  SDL_RWops* rw = StringStream::Make(png);
  if (!rw) return fail(std::string("no output stream: ") + SDL_GetError());
  if (IMG_SavePNG_RW(square.get(), rw, 1) != 0) return fail(std::string("PNG writing failed: ") + IMG_GetError());
  return true;
}

}  // namespace pellumo::content
