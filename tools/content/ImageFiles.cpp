/*
 * Turns the bytes of an author's picture file into pixels, or into one sentence saying why they
 * are refused. Load sends a name ending in .svg through a text scan, librsvg's parser and a small
 * trial drawing; other files go by their first bytes to the libpng or libjpeg decoder, which
 * checks the header's dimensions before making room for pixels. The result stays in Impl as a
 * parsed handle or as premultiplied 0xAARRGGBB words, and Draw renders the one or scales the
 * other. Load has to succeed before Draw is used. The checks and decoders return an empty string
 * for success, and Load puts the path in front of any other text.
 */
#include "ImageFiles.h"

#include <cairo.h>
#include <jpeglib.h>
#include <librsvg/rsvg.h>
#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace pellumo::content {

namespace {

// Works byte by byte, so the result is as long as the input and an offset found in it fits the
// original too; OutsideReference depends on that. The cast to unsigned char is needed because
// std::tolower is undefined for negative values other than EOF.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The length is compared first, as the subtraction would wrap round for a text shorter than
// `tail`.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

enum class Kind { Png, Jpeg, Svg };

// A library's message on one line: runs of white space (line ends too) as one space, none at
// either end.
std::string OneLine(std::string_view message) {
  // A space is added only after something that is not a space, which drops leading blanks and
  // shortens runs; the loop after it removes the one that may be left at the end. "  bad\n\n data
  // \n" becomes "bad data".
  std::string out;
  for (char c : message) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The width and height against the limits; empty when they pass.
std::string DimensionsProblem(uint64_t w, uint64_t h) {
  if (w == 0 || h == 0) return "has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")";
  if (w > ImageFileLimits::kSide || h > ImageFileLimits::kSide)
    return std::to_string(w) + " x " + std::to_string(h) + " pixels; a picture file may be at most " +
           std::to_string(ImageFileLimits::kSide) + " pixels a side";
  // The product is taken in 64 bits. Both limits matter: 8192 x 2048 is exactly 16777216 pixels
  // and passes, while 8192 x 2049 passes the side limit and fails here.
  if (w * h > ImageFileLimits::kPixels)
    return std::to_string(w) + " x " + std::to_string(h) + " is " + std::to_string(w * h) +
           " pixels; a picture file may have at most " + std::to_string(ImageFileLimits::kPixels) +
           " (4096 x 4096), however small the file";
  return {};
}

void Premultiply(Raster& r) {
  for (uint32_t& p : r.pixels) {
    const uint32_t a = p >> 24;
    if (a == 255) continue;
    // Adding 127 before dividing by 255 rounds to the nearest value: a channel of 200 under alpha
    // 128 gives (25600 + 127) / 255 = 100. Alpha 0 turns the whole pixel into 0, whatever colour
    // it carried.
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    p = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
  }
}

// --- PNG, through libpng's simplified reader (every bit depth, palette, grey and 16-bit
// files come out as 8-bit sRGB) ---

std::string DecodePng(const std::string& bytes, Raster& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // This reads just the header, so the dimensions can be judged before any memory is taken for the
  // pixels.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return "not a readable PNG: " + OneLine(image.message);
  if (std::string why = DimensionsProblem(image.width, image.height); !why.empty()) {
    // The read state opened above has to be released by hand when the picture is given up here;
    // png_image_finish_read releases it itself, whether it succeeds or fails.
    png_image_free(&image);
    return why;
  }
  // 0xAARRGGBB words: B, G, R, A in memory on a little-endian machine.
  image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  out = Raster(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
    out = {};
    return "not a readable PNG: " + OneLine(image.message);
  }
  // libpng delivers 8-bit colour that is not multiplied by alpha, while the JPEG and SVG paths
  // leave premultiplied pixels in a Raster.
  Premultiply(out);
  return {};
}

// --- JPEG, through libjpeg-turbo; a warning (data cut short or damaged) is refused too ---

struct JpegErrors {
  // Must stay the first member: libjpeg is given the address of `mgr`, and the callbacks cast that
  // pointer back to the whole JpegErrors.
  jpeg_error_mgr mgr;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg's error_exit must not return, so this jumps to the setjmp in DecodeJpeg. A message that
// is already there is kept, which is how the "more than 64 scans" text from JpegProgress reaches
// the author instead of one made from libjpeg's own error code.
[[noreturn]] void JpegFail(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  if (e->message[0] == '\0') (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Levels of 0 and above are libjpeg's trace and advisory messages; they are dropped, so nothing is
// printed.
void JpegMessage(j_common_ptr c, int level) {
  if (level < 0) JpegFail(c);  // a warning: the data is damaged or cut short
}

// A progressive file can hold thousands of scans that each cost a pass over the whole picture.
void JpegProgress(j_common_ptr c) {
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > ImageFileLimits::kJpegScans) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", ImageFileLimits::kJpegScans);
    JpegFail(c);
  }
}

std::string DecodeJpeg(const std::string& bytes, Raster& out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  errors.message[0] = '\0';
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegFail;
  errors.mgr.emit_message = JpegMessage;
  // Nothing between here and the last libjpeg call may need a destructor: libjpeg's errors
  // jump back here.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out = {};
    return "not a readable JPEG: " + OneLine(errors.message);
  }
  jpeg_create_decompress(&cinfo);
  // Set after jpeg_create_decompress, which creates `mem`. The value is 536870912 bytes (512 MiB),
  // the figure libjpeg's memory manager plans its large work buffers against.
  cinfo.mem->max_memory_to_use = 512L << 20;
  errors.progress.progress_monitor = JpegProgress;
  // Also has to follow jpeg_create_decompress, which clears the structure apart from a few fields
  // such as `err`; set earlier, the scan limit would be lost.
  cinfo.progress = &errors.progress;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg converts YCCK to CMYK but neither of them to RGB, so both are turned away with advice
  // rather than with a conversion error.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Kept as a bool because a std::string living here could be skipped by a jump out of a later
  // libjpeg call. The text is made again below, once the decompressor is destroyed and nothing can
  // jump.
  const bool fits = DimensionsProblem(cinfo.image_width, cinfo.image_height).empty();
  if (!fits || cmyk) {
    const JDIMENSION w = cinfo.image_width, h = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return !fits ? DimensionsProblem(w, h) : "a CMYK JPEG; save it in RGB";
  }
  // Must come between jpeg_read_header, which fills in defaults, and jpeg_start_decompress, which
  // acts on the choice. These formats write the fourth byte as 255, so the pixels match Raster's
  // words without a second pass.
  cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  out = Raster(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
  jpeg_start_decompress(&cinfo);
  // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out anew on
  // each turn.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row =
        reinterpret_cast<JSAMPROW>(out.pixels.data() + static_cast<size_t>(cinfo.output_scanline) * out.width);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return {};  // opaque: already premultiplied
}

// --- SVG ---

// What in an SVG's text would draw something from outside it; empty when nothing does. This is
// the message an author gets; librsvg, given no base address, would refuse to load such a thing
// anyway.
std::string OutsideReference(std::string_view svg) {
  // Entities are refused before the searches below, which see the text as written and not what an
  // entity would expand to. The match is case-sensitive, as the XML keyword is.
  if (svg.find("<!ENTITY") != std::string_view::npos)
    return "declares XML entities (<!ENTITY ...>); an SVG picture may not: write their text out";
  const std::string lower = Lower(svg);
  if (lower.find("@import") != std::string::npos)
    return "imports a style sheet (@import); an SVG picture must hold its styles";
  // Gives nothing when the value is unquoted or its closing quote is missing; the caller then
  // passes over that attribute.
  auto quoted = [&](size_t at) -> std::optional<std::string> {  // the attribute value starting at `at`
    while (at < svg.size() && std::isspace(static_cast<unsigned char>(svg[at]))) ++at;
    if (at >= svg.size() || (svg[at] != '"' && svg[at] != '\'')) return std::nullopt;
    const size_t end = svg.find(svg[at], at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(svg.substr(at + 1, end - at - 1));
  };
  // For xlink:href = "#a" the character before the match is ':', the blanks around '=' are skipped
  // and the value starts with '#', so the search goes on. A word such as "hreflang" drops out
  // because no '=' follows the match.
  for (size_t at = lower.find("href"); at != std::string::npos; at = lower.find("href", at + 4)) {
    // An attribute: "href" or "<prefix>:href", then "=".
    if (at > 0 && !std::isspace(static_cast<unsigned char>(svg[at - 1])) && svg[at - 1] != ':') continue;
    size_t eq = at + 4;
    while (eq < svg.size() && std::isspace(static_cast<unsigned char>(svg[eq]))) ++eq;
    if (eq >= svg.size() || svg[eq] != '=') continue;
    auto value = quoted(eq + 1);
    if (!value) continue;
    const std::string v = Lower(*value);
    const size_t first = v.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && v[first] == '#') continue;  // an element of this file
    if (v.rfind("data:", first == std::string::npos ? 0 : first) == first)
      return "embeds a picture (href=\"data:...\"); draw it as shapes, or give the PNG or JPEG itself as the picture";
    return "refers to '" + *value + "' (href); an SVG picture must hold everything it draws";
  }
  // Blanks and quotes after the bracket are skipped, so url( '#g' ) is seen as a reference within
  // the file.
  for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
    size_t v = at + 4;
    while (v < lower.size() &&
           (std::isspace(static_cast<unsigned char>(lower[v])) || lower[v] == '"' || lower[v] == '\''))
      ++v;
    if (v < lower.size() && lower[v] == '#') continue;
    // Limits what the message quotes: at most 80 characters up to the closing bracket, or 40 when
    // there is none.
    const size_t end = lower.find(')', v);
    return "refers to '" + std::string(svg.substr(v, end == std::string::npos ? 40 : std::min<size_t>(end - v, 80))) +
           "' (url()); an SVG picture must hold everything it draws";
  }
  for (size_t at = svg.find("image"); at != std::string_view::npos; at = svg.find("image", at + 5)) {
    // An <image> element, or <prefix:image>: the name runs from a '<' to "image" unbroken.
    const size_t open = at == 0 ? std::string_view::npos : svg.rfind('<', at - 1);
    // A blank or '>' between the '<' and the match means that "image" is part of an attribute or
    // of text, as in <g id="image">. The name test below then accepts <image and <svg:image, but
    // passes over </image> and <myimage.
    if (open == std::string_view::npos || svg.find_first_of(" \t\r\n>", open) < at) continue;
    const std::string_view name = svg.substr(open + 1, at - open - 1);
    if (!name.empty() && name.back() != ':') continue;
    const char after = at + 5 < svg.size() ? svg[at + 5] : '>';
    if (std::isspace(static_cast<unsigned char>(after)) || after == '/' || after == '>')
      return "embeds a raster picture (<image>); draw it as shapes, or give the PNG or JPEG itself as the picture";
  }
  return {};
}

// Lets a unique_ptr own a GObject: its end drops the one reference held.
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};

}  // namespace

// Looks at the name alone. Load tells PNG from JPEG by content, so a JPEG named .png still loads.
bool NamesImageFile(const std::string& text) {
  const std::string l = Lower(text);
  return EndsWith(l, ".png") || EndsWith(l, ".jpg") || EndsWith(l, ".jpeg") || EndsWith(l, ".svg");
}

// A loaded picture is in `raster` or in `svg`, not both, and Draw picks its path by whether `svg`
// is set.
struct ImageFile::Impl {
  Kind kind = Kind::Png;
  Raster raster;  // PNG and JPEG: the decoded pixels
  std::unique_ptr<RsvgHandle, GObjectUnref> svg;
  double aspect = 1;  // SVG: width over height

  bool DrawSvg(int size, Raster& out, std::string* error) const {
    out = Raster(size, size);
    const int box = size - 2 * PictureMargin(size);
    // The longer side fills the box and the other follows the aspect. With size 64 and a margin of
    // 4, say, the box is 56; an aspect of 2 gives 56 x 28, placed at (4, 18).
    const double w = aspect >= 1 ? box : box * aspect, h = aspect >= 1 ? box / aspect : box;
    // Cairo draws straight into `out`'s pixels without a copy, so `out` must not be resized until
    // the surface is destroyed. ARGB32 is premultiplied and in native byte order, the same layout
    // as the decoded rasters.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, size, size, size * 4);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{(size - w) / 2, (size - h) / 2, w, h};
    GError* err = nullptr;
    const bool ok = rsvg_handle_render_document(svg.get(), cr, &viewport, &err);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!ok) {
      // The message is copied into `error` before the GError that owns it is freed.
      if (error) *error = "librsvg did not draw it: " + OneLine(err ? err->message : "no reason given");
      if (err) g_error_free(err);
      return false;
    }
    return true;
  }
};

// The special members are defined here because unique_ptr needs the complete Impl to destroy it. A
// moved-from ImageFile has no Impl, and Load and Draw both dereference it, so such an object may
// only be assigned to or destroyed.
ImageFile::ImageFile() : impl_(std::make_unique<Impl>()) {}
ImageFile::~ImageFile() = default;
ImageFile::ImageFile(ImageFile&&) noexcept = default;
ImageFile& ImageFile::operator=(ImageFile&&) noexcept = default;

std::string ImageFile::Load(const std::string& bytes, const std::string& path) {
  auto problem = [&](const std::string& what) { return path + ": " + what; };
  const std::string name = Lower(path);
  Impl& m = *impl_;
  // Drops whatever an earlier Load left, so one object can be used for several files in turn.
  m = Impl{};
  if (EndsWith(name, ".svg")) {
    m.kind = Kind::Svg;
    if (bytes.size() > ImageFileLimits::kSvgBytes)
      return problem(std::to_string(bytes.size()) + " bytes; an SVG picture may have at most " +
                     std::to_string(ImageFileLimits::kSvgBytes));
    if (std::string why = OutsideReference(bytes); !why.empty()) return problem(why);
    // The stream borrows `bytes` without copying or freeing them. That holds because the handle is
    // read synchronously, before this function returns.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    GError* err = nullptr;
    // No base file: nothing outside the text can be loaded. No "unlimited" flag: librsvg keeps
    // its limits on nesting, elements and references.
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &err);
    g_object_unref(stream);
    if (!handle) {
      std::string why = "not a readable SVG: " + OneLine(err ? err->message : "no reason given");
      if (err) g_error_free(err);
      return problem(why);
    }
    // Owned from here on, so each return below can leave without releasing the handle.
    m.svg.reset(handle);
    // Must precede the size query below: it fixes how physical units become pixels, so a width of
    // 1in counts as 96.
    rsvg_handle_set_dpi(handle, 96);
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    double w = 0, h = 0;
    // The viewBox wins over width and height: "0 0 200 100" gives an aspect of 2 even beside a
    // width and height of 50 each. Without a usable one, the size in pixels is tried, which
    // librsvg cannot give for percentages.
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
      w = viewBox.width, h = viewBox.height;
    } else if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
      return problem("has neither a viewBox nor a width and height in absolute units, so its shape is unknown");
    }
    m.aspect = w / h;
    // Drawn once small, so that what fails only when drawn (librsvg's limit on references, a
    // picture with nothing in it) is found now, by `check` as by a build.
    Raster trial;
    std::string why;
    if (!m.DrawSvg(64, trial, &why)) return problem(why);
    if (std::all_of(trial.pixels.begin(), trial.pixels.end(), [](uint32_t p) { return (p >> 24) == 0; }))
      return problem("draws nothing");
    return {};
  }
  if (bytes.size() > ImageFileLimits::kRasterBytes)
    return problem(std::to_string(bytes.size()) + " bytes; a PNG or JPEG picture may have at most " +
                   std::to_string(ImageFileLimits::kRasterBytes));
  std::string why;
  if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    m.kind = Kind::Png;
    why = DecodePng(bytes, m.raster);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) {
    m.kind = Kind::Jpeg;
    why = DecodeJpeg(bytes, m.raster);
  } else {
    return problem("neither a PNG nor a JPEG file (its first bytes say otherwise)");
  }
  if (!why.empty()) return problem(why);
  // In practice this concerns PNG, as decoded JPEG pixels all have alpha 255.
  if (std::all_of(m.raster.pixels.begin(), m.raster.pixels.end(), [](uint32_t p) { return (p >> 24) == 0; }))
    return problem("draws nothing: every pixel is transparent");
  return {};
}

// An SVG is rendered afresh for each size, while a PNG or JPEG is scaled from the pixels kept by
// Load. `error` may be null.
bool ImageFile::Draw(int size, Raster& out, std::string* error) const {
  if (impl_->svg) return impl_->DrawSvg(size, out, error);
  if (impl_->raster.Empty()) {
    if (error) *error = "no picture loaded";
    return false;
  }
  out = FitOnSquare(impl_->raster, size);
  return true;
}

// PictureCache puts this text into every key, so a change in it makes all pictures stored before a
// miss. snprintf cuts the text to the buffer if it should ever be longer.
std::string ImageLibraryVersions() {
  char text[160];
  std::snprintf(text, sizeof text, "librsvg %u.%u.%u cairo %s pixman %s libpng %s libjpeg %d", rsvg_major_version,
                rsvg_minor_version, rsvg_micro_version, cairo_version_string(), pixman_version_string(),
                png_get_libpng_ver(nullptr), JPEG_LIB_VERSION);
  return text;
}

}  // namespace pellumo::content
