// Pictures from authors' image files (PNG, JPEG, SVG) and the sharpness of every built picture.
// Every fixture is made here: small files written with SDL_image and zlib, SVG as text.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Check.h"
#include "ContentBuilder.h"
#include "Pictures.h"
#include "Raster.h"
#include "support/Signing.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace pellumo::content;

namespace {

const std::string kBase = "http://content.test:8765";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::map<std::string, std::string> ZipEntries(const fs::path& path) {
  std::map<std::string, std::string> out;
  int err = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> za(zip_open(path.c_str(), ZIP_RDONLY, &err), &zip_discard);
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za.get(), 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    out[st.name] = bytes;
  }
  return out;
}

// A PNG's pixels, straight alpha, as read by SDL_image; empty when it does not read.
struct Pixels {
  int w = 0, h = 0;
  std::vector<SDL_Color> px;
  const SDL_Color& At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};
Pixels Decode(const std::string& png) {
  Pixels out;
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
  if (!loaded) return out;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  out.w = s->w, out.h = s->h;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) out.px.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
  }
  SDL_FreeSurface(s);
  return out;
}

// The bounds of the pixels at least half covered: {x0, y0, x1, y1}, inclusive.
std::array<int, 4> Covered(const Pixels& p) {
  std::array<int, 4> b{p.w, p.h, -1, -1};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (p.At(x, y).a >= 128) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
  return b;
}

// How soft a picture's outline is: over every row that crosses it, the mean count of pixels
// from the first one more than 10 % covered to the first one 90 % covered, on the left.
double EdgeRamp(const Pixels& p) {
  double sum = 0;
  int rows = 0;
  for (int y = 0; y < p.h; ++y) {
    int lo = -1;
    for (int x = 0; x < p.w; ++x) {
      if (lo < 0 && p.At(x, y).a > 25) lo = x;
      if (p.At(x, y).a >= 230) {
        sum += x - lo + 1, ++rows;
        break;
      }
    }
  }
  return rows ? sum / rows : 0;
}

// --- fixtures: image files made here ---

using Paint = std::function<SDL_Color(int x, int y)>;

SDL_Surface* Surface(int w, int h, const Paint& paint) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      const SDL_Color c = paint(x, y);
      row[4 * x] = c.r, row[4 * x + 1] = c.g, row[4 * x + 2] = c.b, row[4 * x + 3] = c.a;
    }
  }
  return s;
}

std::string SaveWith(SDL_Surface* s, bool jpeg) {
  std::string bytes;
  SDL_RWops* rw = SDL_AllocRW();
  rw->hidden.unknown.data1 = &bytes;
  rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
    return n;
  };
  rw->close = [](SDL_RWops* c) {
    SDL_FreeRW(c);
    return 0;
  };
  if (jpeg) IMG_SaveJPG_RW(s, rw, 1, 95);
  else IMG_SavePNG_RW(s, rw, 1);
  SDL_FreeSurface(s);
  return bytes;
}
std::string Png(int w, int h, const Paint& paint) { return SaveWith(Surface(w, h, paint), false); }
std::string Jpeg(int w, int h, const Paint& paint) { return SaveWith(Surface(w, h, paint), true); }

// A red disc filling a transparent square.
std::string DiscPng(int side) {
  return Png(side, side, [side](int x, int y) {
    const double r = side / 2.0, dx = x + 0.5 - r, dy = y + 0.5 - r;
    return dx * dx + dy * dy <= r * r ? SDL_Color{220, 30, 40, 255} : SDL_Color{0, 0, 0, 0};
  });
}
// An opaque blue photo twice as wide as high.
std::string WideJpeg() {
  return Jpeg(120, 60, [](int, int) { return SDL_Color{30, 60, 200, 255}; });
}
const std::string kStarSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <circle cx="50" cy="50" r="50" fill="#1a9e3c"/></svg>)";

// A PNG whose header says `w` x `h` and whose pixel data is deflated zeros: 1-bit grey, so a
// few kilobytes hold millions of pixels.
std::string BombPng(uint32_t w, uint32_t h) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(static_cast<uint32_t>(data.size())) + body +
           be32(static_cast<uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  const std::string ihdr = be32(w) + be32(h) + std::string{1, 0, 0, 0, 0};  // 1 bit, grey
  const size_t raw = (static_cast<size_t>(w) / 8 + 2) * h;
  std::string zeros(raw, '\0'), packed(compressBound(static_cast<uLong>(raw)), '\0');
  uLongf n = static_cast<uLongf>(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(zeros.data()),
            static_cast<uLong>(raw), 9);
  packed.resize(n);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A one-pack source whose three questions show `pictures` (texts as an author writes them),
// with `files` (path under the source folder, bytes) beside it.
void WriteSource(const fs::path& dir, const std::vector<std::string>& pictures,
                 const std::map<std::string, std::string>& files = {}) {
  WriteFile(dir / "catalogue.json", R"({"version": "1", "androidVersion": "", "packs": [
    {"id": 1, "name": "Shapes", "flags": ["initial", "free"], "currency": "coin", "price": 0, "book": 1,
     "icon": ")" + pictures.at(0) + R"(", "previews": ["one", "two"],
     "stickers": [{"id": 11, "name": "Badge", "emoji": ")" +
                                        pictures.at(2) + R"(", "position": 3}]}],
    "shipped": [1]})");
  std::string questions;
  const char* answers[] = {"ONE", "TWO", "THREE"};
  for (size_t i = 0; i < 3; ++i)
    questions +=
        std::string(i ? ",\n" : "") + R"({"answer": ")" + answers[i] + R"(", "picture": ")" + pictures.at(i) + R"("})";
  WriteFile(dir / "packs/1.json", "{\"questions\": [" + questions + "]}");
  WriteFile(dir / "promos.json", R"({"promos": [{"id": 5, "name": "Other", "emoji": ")" + pictures.at(1) +
                                     R"(", "url": "https://x.example.invalid", "rewardCoin": 9}]})");
  for (const auto& [name, bytes] : files) WriteFile(dir / name, bytes);
}

BuildOptions Options(const fs::path& src, const fs::path& out, int size = 128) {
  BuildOptions o;
  o.source = src, o.out = out, o.baseUrl = kBase, o.signingKey = testsupport::DevSigningKey();
  o.pictureSize = o.iconSize = o.previewSize = o.stickerSize = o.promoSize = size;
  o.useCache = false;
  return o;
}

const std::map<std::string, std::string> kGoodFiles = {
    {"pictures/disc.png", DiscPng(64)}, {"pictures/wide.JPG", WideJpeg()}, {"pictures/star.svg", kStarSvg}};
const std::vector<std::string> kGoodPictures = {"pictures/disc.png", "pictures/wide.JPG", "pictures/star.svg"};

// --- pictures from files ---

TEST(PictureFiles, EachKindIsScaledToItsSquareCentredWithItsAspectAndColour) {
  testsupport::TempDir tmp;
  WriteSource(tmp.Path() / "src", kGoodPictures, kGoodFiles);
  std::string error;
  ASSERT_TRUE(BuildContent(Options(tmp.Path() / "src", tmp.Path() / "out", 200), &error)) << error;
  auto pack = ZipEntries(tmp.Path() / "out" / kBundlesDir / "1");
  const int inner = 200 - 2 * PictureMargin(200);  // 180
  struct Case {
    const char* entry;
    int width, height;  // of the covered part
    SDL_Color middle;
  } cases[] = {
      {"one.png", inner, inner, {220, 30, 40, 255}},         // the disc enlarged
      {"two.png", inner, inner / 2, {30, 60, 200, 255}},     // the wide photo: its aspect kept
      {"three.png", inner, inner, {0x1a, 0x9e, 0x3c, 255}},  // the SVG drawn at its size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const Pixels p = Decode(pack[c.entry]);
    ASSERT_EQ(p.w, 200);
    ASSERT_EQ(p.h, 200);
    const auto b = Covered(p);
    EXPECT_NEAR(b[2] - b[0] + 1, c.width, 2);
    EXPECT_NEAR(b[3] - b[1] + 1, c.height, 2);
    EXPECT_NEAR((b[0] + b[2]) / 2.0, 99.5, 1.0);  // centred
    EXPECT_NEAR((b[1] + b[3]) / 2.0, 99.5, 1.0);
    const SDL_Color m = p.At(100, 100);
    EXPECT_NEAR(m.r, c.middle.r, 6);
    EXPECT_NEAR(m.g, c.middle.g, 6);
    EXPECT_NEAR(m.b, c.middle.b, 6);
    EXPECT_EQ(m.a, 255);
    EXPECT_EQ(p.At(0, 0).a, 0);  // the margin stays transparent
    EXPECT_EQ(p.At(199, 199).a, 0);
  }
  // The same files serve as icon, sticker and promotion, each at its own size.
  EXPECT_EQ(Decode(ZipEntries(tmp.Path() / "out" / kBundlesDir / "icons")["pack_1.png"]).w, 200);
  EXPECT_EQ(Decode(ZipEntries(tmp.Path() / "out" / kBundlesDir / "promos")["promo_5.png"]).w, 200);
}

// An SVG is drawn at the picture's own size: its outline is as sharp at 512 pixels as at 64,
// where an enlarged bitmap's edge grows with the enlargement.
TEST(PictureFiles, AnSvgStaysCrispAtAnySizeAndAHugeDeclaredOneCostsNothing) {
  testsupport::TempDir tmp;
  // Declared a hundred thousand pixels a side: only the viewBox's shape counts.
  const std::string huge =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000" viewBox="0 0 100 100">
    <circle cx="50" cy="50" r="50" fill="#1a9e3c"/></svg>)";
  WriteSource(tmp.Path() / "src", {"pictures/disc.png", "pictures/star.svg", "pictures/huge.svg"},
              {{"pictures/disc.png", DiscPng(64)}, {"pictures/star.svg", kStarSvg}, {"pictures/huge.svg", huge}});
  for (int size : {64, 512}) {
    SCOPED_TRACE(size);
    std::string error;
    const fs::path out = tmp.Path() / ("out" + std::to_string(size));
    ASSERT_TRUE(BuildContent(Options(tmp.Path() / "src", out, size), &error)) << error;
    auto pack = ZipEntries(out / kBundlesDir / "1");
    EXPECT_LE(EdgeRamp(Decode(pack["two.png"])), 2.5);
    EXPECT_EQ(Decode(pack["three.png"]).w, size);
    if (size == 512) {
      EXPECT_GT(EdgeRamp(Decode(pack["one.png"])), 3.0) << "the 64-pixel disc is enlarged 7 times";
    }
  }
}

// The emoji font has one strike of about 136 pixels: a larger picture is that strike enlarged.
// Lanczos-3 keeps its outline narrower than the strike's own edge simply scaled up, and the
// font's premultiplied colours are read as such, so no edge darkens into a grey rim.
TEST(PictureFiles, EmojiAreEnlargedSharplyAndWithoutADarkRim) {
  testsupport::TempDir tmp;
  WriteSource(tmp.Path() / "src", {"🟥", "🐶", "🍎"});
  std::string error;
  ASSERT_TRUE(BuildContent(Options(tmp.Path() / "src", tmp.Path() / "out", 768), &error)) << error;
  auto pack = ZipEntries(tmp.Path() / "out" / kBundlesDir / "1");
  const Pixels square = Decode(pack["one.png"]);
  ASSERT_EQ(square.w, kLargestEmojiPicture);  // asked for 768: an emoji is no sharper past this
  int edge = 0;
  for (const SDL_Color& c : square.px) {
    if (c.a < 40 || c.a > 215) continue;
    ++edge;
    EXPECT_GT(c.r, 180) << "an edge pixel darkened: " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " at alpha "
                        << int(c.a);
  }
  EXPECT_GT(edge, 100);
  // Against the strike's own edge scaled by the enlargement (bilinear interpolation comes out
  // a little wider than that; at this enlargement, under three times, Lanczos keeps it about a
  // tenth narrower).
  EmojiPainter painter;
  ASSERT_TRUE(painter.Open(kDefaultEmojiFont, &error)) << error;
  Raster glyph;
  ASSERT_TRUE(painter.Glyph("🐶", glyph, &error)) << error;
  Pixels strike;
  strike.w = glyph.width, strike.h = glyph.height;
  for (uint32_t v : glyph.pixels) strike.px.push_back({0, 0, 0, static_cast<Uint8>(v >> 24)});
  const Pixels dog = Decode(pack["two.png"]);
  const auto b = Covered(dog);
  const double enlargement = (b[3] - b[1] + 1.0) / glyph.height;
  const double ramp = EdgeRamp(dog), scaledStrike = EdgeRamp(strike) * enlargement;
  EXPECT_GT(enlargement, 2.5);
  EXPECT_LT(ramp, 0.95 * scaledStrike);
}

// --- files refused ---

struct BadFile {
  const char* what;
  std::string name;   // under pictures/, unless it starts with '/' or '.'
  std::string bytes;  // written there; empty: no file
  const char* reason;
};

std::string Svg(const std::string& inside) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10">)" +
         inside + "<rect width='10' height='10'/></svg>";
}

// Eleven levels of ten <use> each of the level below: 10^11 shapes from a few kilobytes.
std::string UseBomb() {
  std::string defs = R"(<path id="l0" d="M0 0h1v1z"/>)";
  for (int level = 1; level <= 11; ++level) {
    defs += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) defs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    defs += "</g>";
  }
  return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><defs>)" + defs +
         R"(</defs><use href="#l11"/></svg>)";
}

const std::vector<BadFile>& BadFiles() {
  static const std::vector<BadFile> cases = {
      {"decompression bomb", "bomb.png", BombPng(8000, 4000), "8000 x 4000 is 32000000 pixels"},
      {"too wide", "wide.png", BombPng(9000, 8), "at most 8192 pixels a side"},
      {"huge SVG", "huge.svg", Svg("<!--" + std::string(1u << 20, 'x') + "-->"),
       "an SVG picture may have at most 1048576"},
      {"PNG cut short", "cut.png", DiscPng(64).substr(0, 200), "not a readable PNG"},
      {"JPEG cut short", "cut.jpg", WideJpeg().substr(0, 300), "not a readable JPEG"},
      {"text named .png", "words.png", "just some words", "neither a PNG nor a JPEG"},
      {"nothing to see", "clear.png",
       Png(8, 8,
           [](int, int) {
             return SDL_Color{0, 0, 0, 0};
           }),
       "draws nothing"},
      {"SVG drawing an outside file", "outside.svg", Svg(R"(<image href="../secret.png" width="10" height="10"/>)"),
       "refers to '../secret.png' (href)"},
      {"SVG using an element of another file", "use.svg", Svg(R"(<use xlink:href="other.svg#shape"/>)"),
       "refers to 'other.svg#shape' (href)"},
      {"SVG painting from an address", "paint.svg", Svg(R"svg(<rect fill="url(http://example.invalid/p.svg#g)"/>)svg"),
       "(url())"},
      {"SVG importing styles", "import.svg", Svg("<style>@import 'x.css';</style>"), "@import"},
      {"SVG with entities", "entity.svg",
       "<!DOCTYPE svg [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>" + Svg("<title>&b;</title>"),
       "declares XML entities"},
      {"SVG embedding a bitmap", "embedded.svg",
       Svg(R"(<image href="data:image/png;base64,iVBORw0KGgo=" width="1" height="1"/>)"), "embeds a picture"},
      {"SVG multiplying itself through <use>", "use-bomb.svg", UseBomb(), "500000 referenced elements"},
      {"SVG that is not XML", "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", "not a readable SVG"},
      {"SVG of no known shape", "shapeless.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)", "its shape is unknown"},
      {"missing file", "gone.png", "", "no such file"},
      {"path out of the folder", "../out.png", "", "may not leave the source folder"},
      {"absolute path", "/etc/hostname.png", "", "give the file's path inside the source folder"},
  };
  return cases;
}

TEST(PictureFileErrors, EachBadFileIsRefusedNamingTheFileAndTheFieldAndCheckSaysTheSame) {
  for (const BadFile& b : BadFiles()) {
    SCOPED_TRACE(b.what);
    testsupport::TempDir tmp;
    const fs::path src = tmp.Path() / "src";
    const std::string text = b.name[0] == '/' || b.name[0] == '.' ? b.name : "pictures/" + b.name;
    std::map<std::string, std::string> files = {{"pictures/disc.png", DiscPng(32)}};
    if (!b.bytes.empty()) files[text] = b.bytes;
    WriteSource(src, {"pictures/disc.png", text, "🍎"}, files);
    std::string buildError, checkError;
    EXPECT_FALSE(BuildContent(Options(src, tmp.Path() / "out"), &buildError));
    // packs/1.json: questions[1].picture: <the file>: <what>
    const std::string expected = (src / "packs/1.json").string() + ": questions[1].picture: ";
    const auto at = buildError.find(expected);
    ASSERT_NE(at, std::string::npos) << "expected " << expected << "\ngot: " << buildError;
    EXPECT_NE(buildError.find(b.reason, at), std::string::npos) << buildError;
    if (b.name[0] != '/' && b.name[0] != '.') {
      EXPECT_NE(buildError.find((src / text).string() + ": ", at), std::string::npos) << buildError;
    }
    // One problem a line: each names its file.
    std::istringstream lines(buildError);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind(src.string(), 0), 0u) << line;
    EXPECT_FALSE(fs::exists(tmp.Path() / "out")) << "a refused source wrote output";
    EXPECT_FALSE(CheckContent(src, kDefaultEmojiFont, &checkError));
    EXPECT_EQ(checkError, buildError);
  }
}

// A link inside the source folder that leads out of it is not followed.
TEST(PictureFileErrors, ALinkOutOfTheSourceFolderIsRefused) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src";
  WriteFile(tmp.Path() / "elsewhere/disc.png", DiscPng(32));
  WriteSource(src, {"🍐", "pictures/link.png", "🍎"});
  fs::create_directories(src / "pictures");
  fs::create_symlink(tmp.Path() / "elsewhere/disc.png", src / "pictures/link.png");
  std::string error;
  EXPECT_FALSE(BuildContent(Options(src, tmp.Path() / "out"), &error));
  EXPECT_NE(error.find("pictures/link.png: lies outside the source folder"), std::string::npos) << error;
}

// Even a reference the builder's reading does not recognise loads nothing: librsvg has no base
// address to resolve it against. (CSS reads "u\72l(" as "url(".)
TEST(PictureFiles, AnSvgReferenceInDisguiseStillLoadsNothing) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src";
  const std::string green = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><defs>
    <linearGradient id="g"><stop offset="0" stop-color="#00ff00"/></linearGradient></defs></svg>)";
  const std::string sneaky = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
    <style>rect { fill: u\72l(green.svg#g) #ff0000; }</style><rect width="10" height="10"/></svg>)";
  WriteSource(src, {"🍐", "pictures/sneaky.svg", "🍎"}, {{"pictures/sneaky.svg", sneaky}, {"pictures/green.svg", green}});
  std::string error;
  ASSERT_TRUE(BuildContent(Options(src, tmp.Path() / "out", 64), &error)) << error;
  const Pixels p = Decode(ZipEntries(tmp.Path() / "out" / kBundlesDir / "1")["two.png"]);
  ASSERT_EQ(p.w, 64);
  const SDL_Color m = p.At(32, 32);
  EXPECT_EQ(m.g, 0) << "the outside gradient was drawn";
  EXPECT_EQ(m.a, 255);
}

// --- sizes, the game's limits, the cache ---

TEST(PictureSizes, EachKindOfPictureIsBuiltAtItsOwnSize) {
  testsupport::TempDir tmp;
  WriteSource(tmp.Path() / "src", kGoodPictures, kGoodFiles);
  BuildOptions o = Options(tmp.Path() / "src", tmp.Path() / "out");
  o.pictureSize = 100, o.iconSize = 60, o.previewSize = 40, o.stickerSize = 72, o.promoSize = 52;
  std::string error;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  auto pack = ZipEntries(o.out / kBundlesDir / "1"), icons = ZipEntries(o.out / kBundlesDir / "icons"),
       promos = ZipEntries(o.out / kBundlesDir / "promos");
  const std::pair<std::string, int> expected[] = {{pack["one.png"], 100},         {pack["three.png"], 100},
                                                  {icons["pack_1.png"], 60},      {icons["preview_1_1.png"], 40},
                                                  {icons["preview_1_2.png"], 40}, {icons["sticker_11.png"], 72},
                                                  {promos["promo_5.png"], 52}};
  for (const auto& [png, side] : expected) {
    const Pixels p = Decode(png);
    EXPECT_EQ(p.w, side);
    EXPECT_EQ(p.h, side);
  }
  o.stickerSize = 4000;
  EXPECT_FALSE(BuildContent(o, &error));
  EXPECT_NE(error.find("sticker size: expected 16 to 2048 pixels"), std::string::npos) << error;
}

// A built bundle is read back as the game reads a download: one the game would refuse (here a
// picture of noise, too many bytes even as PNG) fails the build, naming the limit.
TEST(PictureSizes, ABundleTheGameWouldRefuseIsNotWritten) {
  testsupport::TempDir tmp;
  uint32_t seed = 7;
  auto noise = [&](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return SDL_Color{static_cast<Uint8>(seed >> 24), static_cast<Uint8>(seed >> 16), static_cast<Uint8>(seed >> 8),
                     255};
  };
  WriteSource(tmp.Path() / "src", {"🍐", "pictures/noise.png", "🍎"}, {{"pictures/noise.png", Png(1200, 1200, noise)}});
  BuildOptions o = Options(tmp.Path() / "src", tmp.Path() / "out");
  o.pictureSize = 1400;
  std::string error;
  EXPECT_FALSE(BuildContent(o, &error));
  EXPECT_NE(error.find("bundle 1 would be refused by the game: picture two.png's size in bytes is"), std::string::npos)
      << error;
  EXPECT_NE(error.find("(PICTURE_BYTES)"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(o.out));
}

// A file's picture is kept in the cache under its bytes: the same bytes are not drawn again,
// changed bytes are, wherever the file sits.
TEST(PictureCacheFiles, AFilesPictureIsKeptUnderItsBytes) {
  testsupport::TempDir tmp;
  const fs::path src = tmp.Path() / "src", cache = tmp.Path() / "cache";
  WriteSource(src, kGoodPictures, kGoodFiles);
  BuildOptions o = Options(src, tmp.Path() / "first");
  o.useCache = true, o.cacheDir = cache;
  std::string error;
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  auto first = ZipEntries(o.out / kBundlesDir / "1");
  const std::string mark = "<reused>";
  for (const auto& e : fs::directory_iterator(cache)) WriteFile(e.path(), ReadFile(e.path()) + mark);
  // The disc changed; the SVG moved to another name with the same bytes.
  WriteFile(src / "pictures/disc.png", DiscPng(48));
  WriteFile(src / "pictures/moved.svg", kStarSvg);
  WriteSource(src, {"pictures/disc.png", "pictures/wide.JPG", "pictures/moved.svg"});
  o.out = tmp.Path() / "second";
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  auto second = ZipEntries(o.out / kBundlesDir / "1");
  EXPECT_FALSE(second["one.png"].ends_with(mark)) << "a changed file's picture came from the cache";
  EXPECT_TRUE(second["two.png"].ends_with(mark));
  EXPECT_TRUE(second["three.png"].ends_with(mark));
  // Without the marks, the pictures are what a build without the cache draws.
  o.useCache = false, o.out = tmp.Path() / "plain";
  ASSERT_TRUE(BuildContent(o, &error)) << error;
  auto plain = ZipEntries(o.out / kBundlesDir / "1");
  EXPECT_EQ(second["two.png"], plain["two.png"] + mark);
  EXPECT_EQ(second["one.png"], plain["one.png"]);
  EXPECT_NE(plain["one.png"], first["one.png"]);
}

}  // namespace
