#include "platform/desktop/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/Diagnostics.h"
#include "platform/EmojiText.h"
#include "platform/desktop/PictureDecoder.h"

namespace platform::desktop {

namespace {

// The colour emoji font has one bitmap strike; its glyphs are drawn at this size and scaled.
constexpr int kEmojiStrike = 109;
// Text textures unused for this many frames are let go.
constexpr uint64_t kTextKeepFrames = 30;
constexpr size_t kMaxOpenFonts = 48;

int Round(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(Round(v * 255.0f), 0, 255)); }

// Decodes one code point at `i` and moves past it; bytes that are not UTF-8 read as U+FFFD.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

struct Run {
  std::string text;
  bool emoji = false;
};

std::string RTrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

struct CachedTexture {
  SDL_Texture* tex = nullptr;
  SDL_Surface* surface = nullptr;  // images keep their pixels for rounded copies
  int w = 0;
  int h = 0;
  uint64_t lastUsed = 0;
  bool opaque = false;  // every pixel has full alpha: drawn at full alpha, it needs no blending
};

void Release(CachedTexture& t) {
  if (t.tex) SDL_DestroyTexture(t.tex);
  if (t.surface) SDL_FreeSurface(t.surface);
  t = {};
}

// A run of a laid-out text, placed from its line's start.
struct PlacedRun {
  CachedTexture glyphs;  // white glyphs; for emoji, the font's own strike size
  CachedTexture fitted;  // emoji scaled to the line once; empty when that could not be made
  int x = 0;
  int y = 0;  // below the line's top (emoji are centred on the line)
  int w = 0;  // the size drawn
  int h = 0;
  bool emoji = false;
};

struct TextLine {
  int width = 0;
  std::vector<PlacedRun> runs;
};

struct TextBlock {
  std::vector<TextLine> lines;
  int lineSkip = 0;
  int h = 0;
  uint64_t lastUsed = 0;
};

void Release(TextBlock& b) {
  for (auto& line : b.lines)
    for (auto& run : line.runs) Release(run.glyphs), Release(run.fitted);
  b.lines.clear();
}

bool HasExtension(const std::string& key) { return std::filesystem::path(key).has_extension(); }

// Coverage of a pixel by a disc of radius r centred at (cx, cy), 4×4 samples.
float DiscCoverage(int px, int py, float cx, float cy, float r) {
  int in = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      float dx = px + (sx + 0.5f) / 4 - cx, dy = py + (sy + 0.5f) / 4 - cy;
      if (dx * dx + dy * dy <= r * r) ++in;
    }
  return in / 16.0f;
}

// Coverage of pixel (x, y) by a w×h rect with corners of radius r.
float RoundedCoverage(int x, int y, int w, int h, int r) {
  float cx, cy;
  if (x < r) cx = static_cast<float>(r);
  else if (x >= w - r) cx = static_cast<float>(w - r);
  else return 1;
  if (y < r) cy = static_cast<float>(r);
  else if (y >= h - r) cy = static_cast<float>(h - r);
  else return 1;
  return DiscCoverage(x, y, cx, cy, static_cast<float>(r));
}

}  // namespace

struct SdlRenderer::Impl {
  SdlRendererOptions opt;
  SDL_Renderer* renderer = nullptr;
  bool ownsRenderer = false;
  SDL_Surface* surface = nullptr;  // offscreen target
  SDL_Texture* frame = nullptr;    // window target
  int width = 0;
  int height = 0;
  bool drawn = false;
  bool ttfStarted = false;
  uint64_t frameNo = 0;
  uint64_t version = 0;         // see TargetVersion
  bool awaitingImages = false;  // see AwaitingImages

  // Canvas to pixels of the current (or last) frame.
  float scale = 1;
  float ox = 0;
  float oy = 0;

  std::map<std::string, std::string> fontPaths;
  // Each font file's bytes, read once: every pixel size opens its face from them.
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> fontFiles;
  int fontFileReads = 0;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts;
  std::set<std::string> reportedFonts;
  TTF_Font* emoji = nullptr;
  bool emojiTried = false;

  std::map<std::string, PictureBytes> registered;
  PictureDecoder decoder;  // pictures started ahead (registered, prepared), taken at first draw
  std::unordered_map<std::string, CachedTexture> images;
  std::set<std::string> missingImages;
  std::set<std::string> updated;                             // pictures changed in place since the last Draw
  std::unordered_map<std::string, CachedTexture> transient;  // rounded image copies
  std::unordered_map<std::string, TextBlock> texts;          // by font, pixel size, wrap width, text
  std::map<int, SDL_Texture*> discs;                         // by radius in pixels

  std::vector<SDL_Rect> clips;  // the draw list's own clips, in pixels
  bool clippedOut = false;

  // What the target holds, so that the next frame redraws only where it differs (see Draw).
  struct Shown {
    bool valid = false;
    DrawList list;
    std::vector<SDL_Rect> visible;  // each command's pixels, within its clips
    uint64_t version = 0;
    float cw = 0;
    float ch = 0;
    bool awaiting = false;
  } shown;
  bool partial = false;  // this frame redraws `damage` only
  SDL_Rect damage{};
  SDL_Rect lastDrawn{};
  SDL_Rect unshown{};  // drawn since the window last took it

  ~Impl() {
    DropTextures();
    for (auto& [k, f] : fonts) TTF_CloseFont(f);
    if (emoji) TTF_CloseFont(emoji);
    if (frame) SDL_DestroyTexture(frame);
    if (ownsRenderer && renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (ttfStarted) TTF_Quit();
  }

  void DropTextures() {
    for (auto& [k, t] : images) Release(t);
    for (auto& [k, t] : transient) Release(t);
    for (auto& [k, b] : texts) Release(b);
    for (auto& [k, t] : discs) SDL_DestroyTexture(t);
    images.clear();
    transient.clear();
    texts.clear();
    discs.clear();
  }

  bool Start(std::string* error) {
    if (TTF_Init() != 0) {
      if (error) *error = std::string("font engine: ") + TTF_GetError();
      return false;
    }
    ttfStarted = true;
    IMG_Init(IMG_INIT_PNG);
    if (opt.fontsDir.empty()) opt.fontsDir = opt.assetsDir + "/fonts";
    std::vector<std::string> folders{opt.fontsDir};
    folders.insert(folders.end(), opt.textFontFolders.begin(), opt.textFontFolders.end());
    for (const auto& [key, face] : {std::pair{"default", kTextFace}, std::pair{"bold", kBoldFace}}) {
      std::string path = FindFontFile(face, folders, opt.askFontconfig);
      if (path.empty()) {
        ReportError(ErrorCategory::Device, "no font for the texts: " + face.family + " (Debian package " +
                                               "fonts-dejavu-core) is not installed and fontconfig knows no other");
        path = (std::filesystem::path(kSystemDejaVuFolder) / face.file).string();
      }
      fontPaths[key] = path;
    }
    return true;
  }

  bool MakeOffscreen(int w, int h, std::string* error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
      if (error) *error = std::string("offscreen surface: ") + SDL_GetError();
      return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
      if (error) *error = std::string("software renderer: ") + SDL_GetError();
      SDL_FreeSurface(s);
      return false;
    }
    // Textures belong to the old renderer, so they go with it.
    DropTextures();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    surface = s;
    renderer = r;
    ownsRenderer = true;
    width = w;
    height = h;
    drawn = false;
    ++version;
    return true;
  }

  bool MakeFrameTexture(int w, int h, std::string* error) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) {
      if (error) *error = std::string("frame texture: ") + SDL_GetError();
      return false;
    }
    if (frame) SDL_DestroyTexture(frame);
    frame = t;
    width = w;
    height = h;
    drawn = false;
    ++version;
    return true;
  }

  void SetMapping(float cw, float ch) {
    if (cw <= 0 || ch <= 0) {
      scale = 1;
      ox = oy = 0;
      return;
    }
    scale = std::min(width / cw, height / ch);
    ox = (width - cw * scale) / 2;
    oy = (height - ch * scale) / 2;
  }

  SDL_Rect ToPixels(const RectF& r) const {
    int x0 = Round(ox + r.x * scale), y0 = Round(oy + r.y * scale);
    int x1 = Round(ox + (r.x + r.w) * scale), y1 = Round(oy + (r.y + r.h) * scale);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }

  // --- fonts ---

  std::string FontPath(const std::string& key) {
    if (auto it = fontPaths.find(key); it != fontPaths.end()) return it->second;
    std::string path = opt.fontsDir + "/" + key + (HasExtension(key) ? "" : ".ttf");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      if (reportedFonts.insert(key).second)
        ReportError(ErrorCategory::Device, "font '" + key + "' not found; drawing it with the default font");
      path = fontPaths["default"];
    }
    fontPaths[key] = path;
    return path;
  }

  // The bytes of the font file at `path`, read at its first use; null when it cannot be read.
  const std::vector<uint8_t>* FontBytes(const std::string& path) {
    if (auto it = fontFiles.find(path); it != fontFiles.end()) return it->second.get();
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    ++fontFileReads;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    return fontFiles.emplace(path, std::move(bytes)).first->second.get();
  }

  TTF_Font* Font(const std::string& key, int px) {
    std::string path = FontPath(key);
    auto id = std::make_pair(path, px);
    if (auto it = fonts.find(id); it != fonts.end()) return it->second;
    if (fonts.size() >= kMaxOpenFonts) {
      for (auto& [k, f] : fonts) TTF_CloseFont(f);
      fonts.clear();
    }
    TTF_Font* f = nullptr;
    if (const auto* bytes = FontBytes(path))
      f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, px);
    if (!f) {
      if (reportedFonts.insert(path).second)
        ReportError(ErrorCategory::Device, "font '" + path + "' did not open: " +
                                               (fontFiles.count(path) ? TTF_GetError() : "the file cannot be read"));
      return nullptr;
    }
    fonts[id] = f;
    return f;
  }

  TTF_Font* Emoji() {
    if (!emojiTried) {
      emojiTried = true;
      std::error_code ec;
      if (!opt.emojiFontPath.empty() && std::filesystem::exists(opt.emojiFontPath, ec))
        emoji = TTF_OpenFont(opt.emojiFontPath.c_str(), kEmojiStrike);
    }
    return emoji;
  }

  // --- text layout, in pixels at a pixel font size ---

  std::vector<Run> SplitRuns(const std::string& line) {
    std::vector<Run> runs;
    bool useEmoji = Emoji() != nullptr;
    for (size_t i = 0; i < line.size();) {
      size_t start = i;
      char32_t cp = NextCodePoint(line, i);
      size_t after = i;
      const char32_t next = after < line.size() ? NextCodePoint(line, after) : 0;
      if (cp == emoji::kTextPresentation) continue;  // it only chose the font of the symbol before it
      bool isEmoji = useEmoji && emoji::DrawnAsEmoji(cp, next);
      if (!runs.empty() && emoji::IsJoiner(cp)) isEmoji = runs.back().emoji;
      if (runs.empty() || runs.back().emoji != isEmoji) runs.push_back({"", isEmoji});
      runs.back().text.append(line, start, i - start);
    }
    return runs;
  }

  int RunWidth(TTF_Font* font, int px, const Run& run) {
    int w = 0, h = 0;
    if (run.text.empty()) return 0;
    if (run.emoji) {
      if (TTF_SizeUTF8(Emoji(), run.text.c_str(), &w, &h) != 0) return 0;
      return Round(w * static_cast<float>(px) / kEmojiStrike);
    }
    if (TTF_SizeUTF8(font, run.text.c_str(), &w, &h) != 0) return 0;
    return w;
  }

  int LineWidth(TTF_Font* font, int px, const std::string& line) {
    int w = 0;
    for (auto& run : SplitRuns(line)) w += RunWidth(font, px, run);
    return w;
  }

  struct Layout {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int lineSkip = 0;
    int lineHeight = 0;
    int w = 0;
    int h = 0;
  };

  // Breaks `text` into lines: at each '\n', and at spaces when a line would pass `wrapPx`
  // (a word longer than the width is broken between characters).
  Layout LayOut(TTF_Font* font, int px, const std::string& text, int wrapPx) {
    Layout out;
    out.lineSkip = TTF_FontLineSkip(font);
    out.lineHeight = TTF_FontHeight(font);
    size_t from = 0;
    while (true) {
      size_t nl = text.find('\n', from);
      std::string para = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      if (!para.empty() && para.back() == '\r') para.pop_back();
      if (wrapPx <= 0) {
        out.lines.push_back(para);
      } else {
        WrapParagraph(font, px, para, wrapPx, out.lines);
      }
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    for (auto& l : out.lines) {
      out.widths.push_back(LineWidth(font, px, l));
      out.w = std::max(out.w, out.widths.back());
    }
    out.h = static_cast<int>(out.lines.size() - 1) * out.lineSkip + out.lineHeight;
    return out;
  }

  void WrapParagraph(TTF_Font* font, int px, const std::string& para, int wrapPx, std::vector<std::string>& lines) {
    // Words with the spaces after them.
    std::vector<std::string> words;
    for (size_t i = 0; i < para.size();) {
      size_t end = para.find(' ', i);
      if (end == std::string::npos) end = para.size();
      while (end < para.size() && para[end] == ' ') ++end;
      words.push_back(para.substr(i, end - i));
      i = end;
    }
    std::string cur;
    for (auto& word : words) {
      std::string cand = cur + word;
      if (cur.empty() || LineWidth(font, px, RTrim(cand)) <= wrapPx) {
        cur = std::move(cand);
      } else {
        lines.push_back(RTrim(cur));
        cur = word;
      }
      // A single word wider than the line: cut it where it stops fitting.
      while (LineWidth(font, px, RTrim(cur)) > wrapPx) {
        size_t cut = 0, i = 0;
        while (i < cur.size()) {
          size_t next = i;
          NextCodePoint(cur, next);
          if (cut > 0 && LineWidth(font, px, cur.substr(0, next)) > wrapPx) break;
          cut = i = next;
        }
        if (cut == 0 || cut >= cur.size()) break;
        lines.push_back(cur.substr(0, cut));
        cur = cur.substr(cut);
      }
    }
    lines.push_back(RTrim(cur));
  }

  // --- textures ---

  // The bytes of the picture `key`: registered, the image source's, or the assets folder's
  // file. Null when there are none; `awaiting` is set when the source has them later.
  PictureBytes BytesFor(const std::string& key, bool* awaiting, std::string* why) {
    if (auto it = registered.find(key); it != registered.end()) return it->second;
    if (opt.imageSource)
      if (std::optional<std::vector<uint8_t>> sourced = opt.imageSource(key)) {
        if (sourced->empty()) *awaiting = true;
        else return std::make_shared<const std::vector<uint8_t>>(std::move(*sourced));
        return nullptr;
      }
    std::string path = opt.assetsDir + "/" + key;
    std::error_code ec;
    if (!HasExtension(key) && !std::filesystem::exists(path, ec)) path += ".png";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *why = "no file " + path;
      return nullptr;
    }
    return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
  }

  // Starts decoding, on the decoder's workers, each picture of `keys` that has no texture and
  // whose bytes are there; the others are left to their first draw.
  void Prepare(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      if (key.empty() || images.count(key) || missingImages.count(key) || decoder.Has(key)) continue;
      bool awaiting = false;
      std::string why;
      if (PictureBytes bytes = BytesFor(key, &awaiting, &why)) decoder.Start(key, std::move(bytes));
    }
  }

  CachedTexture* Image(const std::string& key) {
    if (auto it = images.find(key); it != images.end()) return &it->second;
    if (missingImages.count(key)) return nullptr;
    // Started ahead: waited for if the workers are not done with it yet, never decoded again.
    DecodedPicture picture = decoder.Take(key);
    if (!picture.Ok() && picture.Error().empty()) {
      bool awaiting = false;
      std::string why;
      PictureBytes bytes = BytesFor(key, &awaiting, &why);
      if (awaiting) {  // not there yet: asked again next time
        awaitingImages = true;
        return nullptr;
      }
      picture = bytes ? decoder.DecodeHere(bytes->data(), bytes->size()) : DecodedPicture(why);
    }
    const bool opaque = picture.Opaque();
    SDL_Surface* rgba = picture.Release();
    if (!rgba) {
      missingImages.insert(key);
      ReportError(ErrorCategory::Device, "image '" + key + "' did not load: " + picture.Error());
      return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, rgba);
    if (!tex) {
      SDL_FreeSurface(rgba);
      missingImages.insert(key);
      ReportError(ErrorCategory::Device, "image '" + key + "' has no texture: " + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    auto& slot = images[key];
    slot = CachedTexture{tex, rgba, rgba->w, rgba->h, frameNo, opaque};
    return &slot;
  }

  // The sprite scaled to w×h with its corners cut round, made once and kept while in use.
  CachedTexture* RoundedImage(const std::string& key, CachedTexture& src, int w, int h, int r) {
    std::string id = "img\x1f" + key + "\x1f" + std::to_string(w) + "x" + std::to_string(h) + "r" + std::to_string(r);
    if (auto it = transient.find(id); it != transient.end()) return &it->second;
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!dst) return nullptr;
    SDL_SetSurfaceBlendMode(src.surface, SDL_BLENDMODE_NONE);
    SDL_Rect all{0, 0, w, h};
    SDL_BlitScaled(src.surface, nullptr, dst, &all);
    SDL_LockSurface(dst);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
      for (int x = 0; x < w; ++x) {
        float c = RoundedCoverage(x, y, w, h, r);
        if (c >= 1) continue;
        Uint32 a = (row[x] >> 24) & 0xFF;
        row[x] = (row[x] & 0x00FFFFFF) | (static_cast<Uint32>(Round(a * c)) << 24);
      }
    }
    SDL_UnlockSurface(dst);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, dst);
    SDL_FreeSurface(dst);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    auto& slot = transient[id];
    slot = CachedTexture{tex, nullptr, w, h, frameNo};
    return &slot;
  }

  // A text laid out once for its font, pixel size and wrap width, with a texture for each
  // run: a frame draws it without measuring, shaping or rasterising anything, and emoji come
  // already scaled to the line. The colour is applied as the texture's colour mod when drawn,
  // inside the blit itself (a texture tinted beforehand would take SDL's other, rounder blend).
  TextBlock* Text(const std::string& fontKey, int px, const std::string& text, int wrapPx) {
    TTF_Font* font = Font(fontKey, px);
    if (!font) return nullptr;
    const std::string& fontPath = FontPath(fontKey);
    std::string id;
    id.reserve(fontPath.size() + text.size() + 24);
    id.append(fontPath).append(1, '\x1f').append(std::to_string(px)).append(1, '\x1f');
    id.append(std::to_string(wrapPx)).append(1, '\x1f').append(text);
    if (auto it = texts.find(id); it != texts.end()) return &it->second;
    TextBlock block;
    Layout lay = LayOut(font, px, text, wrapPx);
    block.lineSkip = lay.lineSkip;
    block.h = lay.h;
    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < lay.lines.size(); ++i) {
      TextLine& line = block.lines.emplace_back();
      line.width = lay.widths[i];
      int x = 0;
      for (auto& run : SplitRuns(lay.lines[i])) {
        const int advance = RunWidth(font, px, run);
        // Nothing visible (a run of spaces) draws no texture but still moves the pen.
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(run.emoji ? Emoji() : font, run.text.c_str(), white)) {
          PlacedRun placed;
          placed.emoji = run.emoji;
          placed.x = x;
          placed.w = s->w;
          placed.h = s->h;
          if (run.emoji) {
            const float k = static_cast<float>(px) / kEmojiStrike;
            placed.w = Round(s->w * k);
            placed.h = Round(s->h * k);
            placed.y = (lay.lineHeight - placed.h) / 2;
            placed.fitted = Fitted(s, placed.w, placed.h);
          }
          placed.glyphs = Upload(s, run.emoji);
          if (placed.glyphs.tex) line.runs.push_back(placed);
          else Release(placed.fitted);
        }
        x += advance;
      }
    }
    return &texts.emplace(std::move(id), std::move(block)).first->second;
  }

  // `s` as a texture (which keeps no surface); `s` is freed.
  CachedTexture Upload(SDL_Surface* s, bool linear) {
    CachedTexture t;
    t.tex = SDL_CreateTextureFromSurface(renderer, s);
    t.w = s->w;
    t.h = s->h;
    SDL_FreeSurface(s);
    if (!t.tex) return {};
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    if (linear) SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    return t;
  }

  // `s` scaled to w×h the way the software renderer scales a blended copy, so that drawing the
  // result unscaled gives the same pixels as drawing `s` scaled.
  CachedTexture Fitted(SDL_Surface* s, int w, int h) {
    if (w <= 0 || h <= 0 || s->format->format != SDL_PIXELFORMAT_ARGB8888) return {};
    SDL_Surface* fitted = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!fitted) return {};
    if (SDL_SoftStretchLinear(s, nullptr, fitted, nullptr) != 0) {
      SDL_FreeSurface(fitted);
      return {};
    }
    return Upload(fitted, false);
  }

  // A white disc of radius r with smooth edges; its quarters are the corners of round panels.
  SDL_Texture* Disc(int r) {
    if (auto it = discs.find(r); it != discs.end()) return it->second;
    int d = 2 * r;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, d, d, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < d; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < d; ++x) {
        auto a = static_cast<Uint32>(
            Round(DiscCoverage(x, y, static_cast<float>(r), static_cast<float>(r), static_cast<float>(r)) * 255));
        row[x] = (a << 24) | 0x00FFFFFF;
      }
    }
    SDL_UnlockSurface(s);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    discs[r] = tex;
    return tex;
  }

  // --- drawing ---

  void ApplyClip() {
    SDL_Rect c = clips.back();
    if (partial && !SDL_IntersectRect(&clips.back(), &damage, &c)) c = {0, 0, 0, 0};
    clippedOut = c.w <= 0 || c.h <= 0;
    // SDL takes an empty clip rect as "no clipping", so an empty clip draws nothing instead.
    if (!clippedOut) SDL_RenderSetClipRect(renderer, &c);
  }

  // Opaque colour covers what is below it whatever the blend, so it is written without one:
  // the same pixels, several times faster on the software renderer.
  void Fill(const SDL_Rect& r, const Rgba& c) {
    if (r.w <= 0 || r.h <= 0) return;
    const Uint8 a = Channel(c.a);
    SDL_SetRenderDrawBlendMode(renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, Channel(c.r), Channel(c.g), Channel(c.b), a);
    SDL_RenderFillRect(renderer, &r);
  }

  int CornerPixels(float radius, const SDL_Rect& d) const {
    int r = Round(radius * scale);
    return std::clamp(r, 0, std::min(d.w, d.h) / 2);
  }

  void operator()(const FillRectCmd& cmd) {
    SDL_Rect d = ToPixels(cmd.rect);
    if (d.w <= 0 || d.h <= 0 || cmd.color.a <= 0) return;
    int r = CornerPixels(cmd.cornerRadius, d);
    SDL_Texture* disc = r > 0 ? Disc(r) : nullptr;
    if (!disc) {
      Fill(d, cmd.color);
      return;
    }
    SDL_SetTextureColorMod(disc, Channel(cmd.color.r), Channel(cmd.color.g), Channel(cmd.color.b));
    SDL_SetTextureAlphaMod(disc, Channel(cmd.color.a));
    // Four corner quarters and three bands that do not overlap, so translucent panels blend once.
    const SDL_Rect src[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
    const SDL_Rect dst[4] = {
        {d.x, d.y, r, r}, {d.x + d.w - r, d.y, r, r}, {d.x, d.y + d.h - r, r, r}, {d.x + d.w - r, d.y + d.h - r, r, r}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopy(renderer, disc, &src[i], &dst[i]);
    Fill({d.x + r, d.y, d.w - 2 * r, r}, cmd.color);
    Fill({d.x + r, d.y + d.h - r, d.w - 2 * r, r}, cmd.color);
    Fill({d.x, d.y + r, d.w, d.h - 2 * r}, cmd.color);
  }

  void operator()(const ImageCmd& cmd) {
    SDL_Rect d = ToPixels(cmd.rect);
    if (d.w <= 0 || d.h <= 0 || cmd.color.a <= 0) return;
    CachedTexture* img = Image(cmd.texture);
    if (!img) return;
    img->lastUsed = frameNo;
    CachedTexture* use = img;
    // A picture kept only as a texture (a video's) is drawn square.
    if (int r = CornerPixels(cmd.cornerRadius, d); r > 0 && img->surface)
      if (CachedTexture* rounded = RoundedImage(cmd.texture, *img, d.w, d.h, r)) use = rounded;
    use->lastUsed = frameNo;
    const Uint8 a = Channel(cmd.color.a);
    SDL_SetTextureBlendMode(use->tex, use->opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(use->tex, Channel(cmd.color.r), Channel(cmd.color.g), Channel(cmd.color.b));
    SDL_SetTextureAlphaMod(use->tex, a);
    SDL_RenderCopy(renderer, use->tex, nullptr, &d);
  }

  // Each run of a text where it is drawn: `each(dst, run)`; false when nothing is drawn.
  template <class F>
  bool PlaceText(const TextCmd& cmd, F&& each) {
    if (cmd.text.empty() || cmd.color.a <= 0) return false;
    SDL_Rect d = ToPixels(cmd.rect);
    int px = std::max(1, Round(cmd.size * scale));
    TextBlock* block = Text(cmd.font, px, cmd.text, cmd.wrap ? std::max(1, d.w) : 0);
    if (!block) return false;
    if (cmd.fit && !cmd.wrap) {
      int widest = 0;
      for (const TextLine& line : block->lines) widest = std::max(widest, line.width);
      if (widest > d.w && widest > 0) {
        const int least = std::max(1, Round(cmd.size * scale * TextCmd::kMinFitScale));
        px = std::max(least, px * d.w / widest);
        block = Text(cmd.font, px, cmd.text, 0);
        if (!block) return false;
      }
    }
    block->lastUsed = frameNo;
    int y = d.y;
    if (cmd.vAlign == TextVAlign::Middle) y += (d.h - block->h) / 2;
    else if (cmd.vAlign == TextVAlign::Bottom) y += d.h - block->h;
    for (const TextLine& line : block->lines) {
      int x = d.x;
      if (cmd.hAlign == TextHAlign::Center) x += (d.w - line.width) / 2;
      else if (cmd.hAlign == TextHAlign::Right) x += d.w - line.width;
      for (const PlacedRun& run : line.runs) each(SDL_Rect{x + run.x, y + run.y, run.w, run.h}, run);
      y += block->lineSkip;
    }
    return true;
  }

  void operator()(const TextCmd& cmd) {
    const Uint8 r = Channel(cmd.color.r), g = Channel(cmd.color.g), b = Channel(cmd.color.b), a = Channel(cmd.color.a);
    const SDL_Rect& clip = clips.back();
    PlaceText(cmd, [&](SDL_Rect dst, const PlacedRun& run) {
      SDL_Texture* tex = run.glyphs.tex;
      if (run.emoji) {
        // A clipped scaled copy samples only the part that shows, so the pre-scaled emoji
        // is used only where it shows whole.
        const bool whole =
            dst.x >= clip.x && dst.y >= clip.y && dst.x + dst.w <= clip.x + clip.w && dst.y + dst.h <= clip.y + clip.h;
        if (whole && run.fitted.tex) tex = run.fitted.tex;
        SDL_SetTextureColorMod(tex, 255, 255, 255);
      } else {
        SDL_SetTextureColorMod(tex, r, g, b);
      }
      SDL_SetTextureAlphaMod(tex, a);
      SDL_RenderCopy(renderer, tex, nullptr, &dst);
    });
  }

  void operator()(const PushClipCmd& cmd) {
    SDL_Rect r = ToPixels(cmd.rect), out{};
    const SDL_Rect& top = clips.back();
    if (!SDL_IntersectRect(&top, &r, &out)) out = {top.x, top.y, 0, 0};
    clips.push_back(out);
    ApplyClip();
  }

  void operator()(const PopClipCmd&) {
    if (clips.size() <= 1) return;  // the canvas clip stays
    clips.pop_back();
    ApplyClip();
  }

  // Paints the letterbox: the bands of the target around `canvas`.
  void ClearOutside(const SDL_Rect& canvas) {
    const Rgba& lb = opt.letterbox;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, Channel(lb.r), Channel(lb.g), Channel(lb.b), Channel(lb.a));
    const int top = std::clamp(canvas.y, 0, height), bottom = std::clamp(canvas.y + canvas.h, top, height);
    const int left = std::clamp(canvas.x, 0, width), right = std::clamp(canvas.x + canvas.w, left, width);
    const SDL_Rect bands[4] = {{0, 0, width, top},
                               {0, bottom, width, height - bottom},
                               {0, top, left, bottom - top},
                               {right, top, width - right, bottom - top}};
    for (const SDL_Rect& b : bands)
      if (b.w > 0 && b.h > 0) SDL_RenderFillRect(renderer, &b);
  }

  // Whether `cmd`, drawn first, leaves no pixel of `canvas` showing what was below it.
  bool Covers(const DrawCommand& cmd, const SDL_Rect& canvas) {
    auto contains = [&](const SDL_Rect& r) {
      return r.x <= canvas.x && r.y <= canvas.y && r.x + r.w >= canvas.x + canvas.w && r.y + r.h >= canvas.y + canvas.h;
    };
    if (const auto* f = std::get_if<FillRectCmd>(&cmd)) {
      const SDL_Rect d = ToPixels(f->rect);
      return Channel(f->color.a) == 255 && CornerPixels(f->cornerRadius, d) == 0 && contains(d);
    }
    if (const auto* i = std::get_if<ImageCmd>(&cmd)) {
      const SDL_Rect d = ToPixels(i->rect);
      if (Channel(i->color.a) != 255 || CornerPixels(i->cornerRadius, d) != 0 || !contains(d)) return false;
      const CachedTexture* t = Image(i->texture);
      return t && t->opaque;
    }
    return false;
  }

  // The pixels each command of `list` covers, within its clips (none for the clips themselves),
  // and whether each is exact under any clip: a scaled copy is not, as a clipped one samples
  // its picture from other points, so a redrawn region takes such a command in whole.
  void Coverage(const DrawList& list, const SDL_Rect& canvas, std::vector<SDL_Rect>& visible,
                std::vector<bool>& exact) {
    std::vector<SDL_Rect> stack(1, canvas);
    visible.assign(list.Size(), SDL_Rect{0, 0, 0, 0});
    exact.assign(list.Size(), true);
    auto within = [&](SDL_Rect r) {
      SDL_Rect out{0, 0, 0, 0};
      if (r.w > 0 && r.h > 0 && !SDL_IntersectRect(&stack.back(), &r, &out)) out = {0, 0, 0, 0};
      return out;
    };
    for (size_t i = 0; i < list.Size(); ++i) {
      const DrawCommand& cmd = list.Commands()[i];
      if (const auto* f = std::get_if<FillRectCmd>(&cmd)) {
        visible[i] = within(ToPixels(f->rect));
      } else if (const auto* im = std::get_if<ImageCmd>(&cmd)) {
        const SDL_Rect d = ToPixels(im->rect);
        visible[i] = within(d);
        const CachedTexture* t = visible[i].w > 0 ? Image(im->texture) : nullptr;
        // A rounded picture is a copy made at the size it is drawn.
        exact[i] = !t || (CornerPixels(im->cornerRadius, d) > 0 && t->surface) || (t->w == d.w && t->h == d.h);
      } else if (const auto* t = std::get_if<TextCmd>(&cmd)) {
        SDL_Rect all{0, 0, 0, 0};
        bool any = false, same = true;
        PlaceText(*t, [&](SDL_Rect dst, const PlacedRun& run) {
          if (dst.w <= 0 || dst.h <= 0) return;
          if (any) SDL_UnionRect(&all, &dst, &all);
          else all = dst, any = true;
          same = same && !run.emoji && run.glyphs.w == dst.w && run.glyphs.h == dst.h;
        });
        visible[i] = within(all);
        exact[i] = same;
      } else if (const auto* p = std::get_if<PushClipCmd>(&cmd)) {
        SDL_Rect r = ToPixels(p->rect), out{};
        if (!SDL_IntersectRect(&stack.back(), &r, &out)) out = {stack.back().x, stack.back().y, 0, 0};
        stack.push_back(out);
      } else if (stack.size() > 1) {
        stack.pop_back();
      }
    }
  }

  // Where the new list differs from what the target shows, grown until every inexact command
  // it touches is inside; nothing when the whole frame is to be drawn (the first, after the
  // target, the mapping or the images changed, or when a clip did).
  bool FindDamage(const DrawList& list, float cw, float ch, const SDL_Rect& canvas, std::vector<SDL_Rect>& visible,
                  SDL_Rect* out) {
    std::vector<bool> exact;
    Coverage(list, canvas, visible, exact);
    if (!shown.valid || shown.version != version || shown.cw != cw || shown.ch != ch || shown.awaiting) return false;
    SDL_Rect d{0, 0, 0, 0};
    bool any = false;
    auto add = [&](const SDL_Rect& r) {
      if (r.w <= 0 || r.h <= 0) return;
      if (any) SDL_UnionRect(&d, &r, &d);
      else d = r, any = true;
    };
    auto isClip = [](const DrawCommand& cmd) {
      return std::holds_alternative<PushClipCmd>(cmd) || std::holds_alternative<PopClipCmd>(cmd);
    };
    const auto& now = list.Commands();
    const auto& was = shown.list.Commands();
    if (now.size() == was.size()) {
      for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == was[i]) continue;
        if (isClip(now[i]) || isClip(was[i])) return false;
        add(visible[i]);
        add(shown.visible[i]);
      }
    } else {
      // Commands came or went (particles, a node shown): the same ones before and after the
      // part that differs keep their clips as long as that part holds none, so only that part
      // is drawn again.
      size_t head = 0, tail = 0;
      const size_t shorter = std::min(now.size(), was.size());
      while (head < shorter && now[head] == was[head]) ++head;
      while (tail < shorter - head && now[now.size() - 1 - tail] == was[was.size() - 1 - tail]) ++tail;
      for (size_t i = head; i < now.size() - tail; ++i) {
        if (isClip(now[i])) return false;
        add(visible[i]);
      }
      for (size_t i = head; i < was.size() - tail; ++i) {
        if (isClip(was[i])) return false;
        add(shown.visible[i]);
      }
    }
    // A picture updated in place shows new pixels wherever it is drawn.
    if (!updated.empty())
      for (size_t i = 0; i < now.size(); ++i)
        if (const auto* im = std::get_if<ImageCmd>(&now[i]); im && updated.count(im->texture)) add(visible[i]);
    if (!any) return false;  // the same list drawn again: asked for in whole
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < list.Size(); ++i) {
        const SDL_Rect& v = visible[i];
        if (exact[i] || v.w <= 0 || v.h <= 0 || !SDL_HasIntersection(&v, &d)) continue;
        SDL_Rect u;
        SDL_UnionRect(&d, &v, &u);
        if (SDL_RectEquals(&u, &d)) continue;
        d = u;
        grew = true;
      }
    }
    SDL_Rect inside;
    if (!SDL_IntersectRect(&d, &canvas, &inside)) return false;
    *out = inside;
    return true;
  }

  // A frame is drawn whole, or only where it differs from the one the target shows: there
  // every command is drawn again (clipped to the region) over the background, and the pixels
  // come out as a whole frame's would.
  void Draw(const DrawList& list, float cw, float ch) {
    ++frameNo;
    awaitingImages = false;
    SetMapping(cw, ch);
    if (frame) SDL_SetRenderTarget(renderer, frame);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_Rect canvas = ToPixels({0, 0, cw, ch});
    std::vector<SDL_Rect> visible;
    partial = FindDamage(list, cw, ch, canvas, visible, &damage);
    // The letterbox is the target outside the canvas; the canvas's background is drawn only
    // where the first command would not cover it anyway.
    if (!partial) ClearOutside(canvas);
    if (list.Empty() || !Covers(list.Commands().front(), canvas)) {
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      const Rgba& bg = opt.background;
      SDL_SetRenderDrawColor(renderer, Channel(bg.r), Channel(bg.g), Channel(bg.b), Channel(bg.a));
      SDL_RenderFillRect(renderer, partial ? &damage : &canvas);
    }
    clips.assign(1, canvas);
    ApplyClip();
    for (auto& cmd : list.Commands()) {
      bool isClip = std::holds_alternative<PushClipCmd>(cmd) || std::holds_alternative<PopClipCmd>(cmd);
      if (clippedOut && !isClip) continue;
      std::visit(*this, cmd);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    if (frame) SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderFlush(renderer);
    lastDrawn = partial ? damage : SDL_Rect{0, 0, width, height};
    if (SDL_RectEmpty(&unshown)) unshown = lastDrawn;
    else SDL_UnionRect(&unshown, &lastDrawn, &unshown);
    partial = false;
    shown.valid = true;
    shown.list = list;
    shown.visible = std::move(visible);
    shown.version = version;
    shown.cw = cw;
    shown.ch = ch;
    shown.awaiting = awaitingImages;
    updated.clear();
    for (auto it = transient.begin(); it != transient.end();) {
      if (it->second.lastUsed + kTextKeepFrames < frameNo) {
        Release(it->second);
        it = transient.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = texts.begin(); it != texts.end();) {
      if (it->second.lastUsed + kTextKeepFrames < frameNo) {
        Release(it->second);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
    drawn = true;
  }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlRenderer::~SdlRenderer() = default;

std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(int width, int height, SdlRendererOptions options,
                                                          std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "offscreen size must be positive";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->opt = std::move(options);
  if (!impl->Start(error) || !impl->MakeOffscreen(width, height, error)) return nullptr;
  impl->SetMapping(1334.0f * width / height, 1334.0f);
  return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateForRenderer(SDL_Renderer* renderer, int width, int height,
                                                            SdlRendererOptions options, std::string* error) {
  if (!renderer || width <= 0 || height <= 0) {
    if (error) *error = "a renderer and a positive size are needed";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->opt = std::move(options);
  impl->renderer = renderer;
  if (!impl->Start(error) || !impl->MakeFrameTexture(width, height, error)) return nullptr;
  impl->SetMapping(1334.0f * width / height, 1334.0f);
  return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

TextSize SdlRenderer::MeasureText(const std::string& font, float size, const std::string& text, float wrapWidth) {
  if (text.empty()) return {};
  // Measured at the pixel size it is drawn at, so layout and drawing agree.
  Impl& m = *impl_;
  int px = std::max(1, Round(size * m.scale));
  TTF_Font* f = m.Font(font, px);
  if (!f) return {};
  int wrapPx = wrapWidth > 0 ? std::max(1, Round(wrapWidth * m.scale)) : 0;
  auto lay = m.LayOut(f, px, text, wrapPx);
  return {lay.w / m.scale, lay.h / m.scale};
}

bool SdlRenderer::TextureSize(const std::string& texture, int* w, int* h) {
  auto* t = impl_->Image(texture);
  if (!t) return false;
  if (w) *w = t->w;
  if (h) *h = t->h;
  return true;
}

void SdlRenderer::Draw(const DrawList& list, float canvasW, float canvasH) { impl_->Draw(list, canvasW, canvasH); }
uint64_t SdlRenderer::TargetVersion() const { return impl_->version; }
std::vector<int> SdlRenderer::LastDrawnRegion() const {
  const SDL_Rect& r = impl_->lastDrawn;
  return {r.x, r.y, r.w, r.h};
}
std::vector<int> SdlRenderer::TakeUnshownRegion() {
  const SDL_Rect r = impl_->unshown;
  impl_->unshown = SDL_Rect{};
  return {r.x, r.y, r.w, r.h};
}
bool SdlRenderer::AwaitingImages() const { return impl_->awaitingImages; }
void SdlRenderer::PrepareImages(const std::vector<std::string>& keys) { impl_->Prepare(keys); }
void SdlRenderer::WaitForPrepared() { impl_->decoder.WaitIdle(); }
SdlRenderer::DecodeCounts SdlRenderer::Decodes() const {
  return {impl_->decoder.WorkerDecodes(), impl_->decoder.CallerDecodes()};
}
bool SdlRenderer::PicturesUpdated() const { return !impl_->updated.empty(); }

bool SdlRenderer::UpdatePicture(const std::string& key, const VideoPicture& picture, std::string* error) {
  Impl& m = *impl_;
  const int w = picture.width, h = picture.height, cw = picture.ChromaWidth();
  if (w <= 0 || h <= 0 || picture.y.size() != static_cast<size_t>(w) * h ||
      picture.u.size() != static_cast<size_t>(cw) * picture.ChromaHeight() || picture.v.size() != picture.u.size()) {
    if (error) *error = "picture '" + key + "' has planes of the wrong size";
    return false;
  }
  auto it = m.images.find(key);
  if (it != m.images.end() && (it->second.surface || it->second.w != w || it->second.h != h)) {
    Release(it->second);
    m.images.erase(it);
    it = m.images.end();
  }
  if (it == m.images.end()) {
    SDL_Texture* tex = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!tex) {
      if (error) *error = "picture '" + key + "' has no texture: " + SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    it = m.images.emplace(key, CachedTexture{tex, nullptr, w, h, m.frameNo, /*opaque=*/true}).first;
  }
  if (SDL_UpdateYUVTexture(it->second.tex, nullptr, picture.y.data(), w, picture.u.data(), cw, picture.v.data(), cw) !=
      0) {
    if (error) *error = "picture '" + key + "' was not updated: " + SDL_GetError();
    return false;
  }
  m.missingImages.erase(key);
  m.updated.insert(key);
  return true;
}

PixelBuffer SdlRenderer::ReadPixels() {
  Impl& m = *impl_;
  PixelBuffer out;
  if (!m.drawn) return out;
  out.width = m.width;
  out.height = m.height;
  out.rgba.resize(static_cast<size_t>(m.width) * m.height * 4);
  if (m.frame) SDL_SetRenderTarget(m.renderer, m.frame);
  int rc = SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), m.width * 4);
  if (m.frame) SDL_SetRenderTarget(m.renderer, nullptr);
  if (rc != 0) {
    ReportError(ErrorCategory::Device, std::string("reading the frame back failed: ") + SDL_GetError());
    return {};
  }
  return out;
}

bool SdlRenderer::SavePng(const std::string& path, std::string* error) {
  PixelBuffer px = ReadPixels();
  if (px.Empty()) {
    if (error) *error = "nothing has been drawn yet";
    return false;
  }
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(px.rgba.data(), px.width, px.height, 32, px.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    if (error) *error = std::string("writing ") + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

namespace {

// Whether `bytes` start as a picture SDL_image reads; the whole decode is the workers'.
bool LooksLikePicture(const std::vector<uint8_t>& bytes) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  const bool known = IMG_isPNG(rw) || IMG_isJPG(rw) || IMG_isBMP(rw) || IMG_isGIF(rw) || IMG_isWEBP(rw) ||
                     IMG_isTIF(rw) || IMG_isQOI(rw);
  SDL_RWclose(rw);
  return known;
}

}  // namespace

bool SdlRenderer::RegisterImage(const std::string& key, const std::vector<uint8_t>& bytes, std::string* error) {
  Impl& m = *impl_;
  if (bytes.empty() || !LooksLikePicture(bytes)) {
    if (error) *error = std::string("image '") + key + "' is not readable: not a picture format the renderer knows";
    return false;
  }
  auto shared = std::make_shared<const std::vector<uint8_t>>(bytes);
  m.decoder.Start(key, shared);
  m.registered[key] = std::move(shared);
  m.missingImages.erase(key);
  ++m.version;
  if (auto it = m.images.find(key); it != m.images.end()) {
    Release(it->second);
    m.images.erase(it);
  }
  // Rounded copies of the old pixels go too.
  std::string prefix = "img\x1f" + key + "\x1f";
  for (auto it = m.transient.begin(); it != m.transient.end();) {
    if (it->first.rfind(prefix, 0) == 0) {
      Release(it->second);
      it = m.transient.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

void SdlRenderer::RegisterFont(const std::string& key, const std::string& path) {
  impl_->fontPaths[key] = path;
  ++impl_->version;
}

std::string SdlRenderer::FontFile(const std::string& key) { return impl_->FontPath(key); }

void SdlRenderer::SetBackground(Rgba canvas, Rgba letterbox) {
  impl_->opt.background = canvas;
  impl_->opt.letterbox = letterbox;
  ++impl_->version;
}

bool SdlRenderer::Resize(int width, int height, std::string* error) {
  Impl& m = *impl_;
  if (width <= 0 || height <= 0) {
    if (error) *error = "size must be positive";
    return false;
  }
  if (width == m.width && height == m.height) return true;
  bool ok = m.frame ? m.MakeFrameTexture(width, height, error) : m.MakeOffscreen(width, height, error);
  if (ok) m.SetMapping(1334.0f * width / height, 1334.0f);
  return ok;
}

int SdlRenderer::PixelWidth() const { return impl_->width; }
int SdlRenderer::PixelHeight() const { return impl_->height; }
SDL_Texture* SdlRenderer::FrameTexture() const { return impl_->frame; }
int SdlRenderer::FontFileReads() const { return impl_->fontFileReads; }
bool SdlRenderer::HasEmojiFont() { return impl_->Emoji() != nullptr; }

}  // namespace platform::desktop
