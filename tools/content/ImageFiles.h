#pragma once
// Pictures an author gives as image files: PNG and JPEG (scaled by the builder) and SVG (drawn
// by librsvg at the picture's own size, so crisp at any size). Every file is checked before it
// is decoded: its size in bytes, its kind from its first bytes, its dimensions from its header
// against a side and a pixel-count limit (a small file that would open huge is refused, not
// decoded), and for SVG that it holds everything it draws: no XML entities, no reference to
// another file or address, no embedded raster picture. librsvg runs with its own limits on (no
// "unlimited" flag) and without a base address, so it could load nothing from outside anyway.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Raster.h"

namespace pellumo::content {

// What an image file may be: generous for real pictures (a 12-megapixel phone photo fits).
struct ImageFileLimits {
  static constexpr uint64_t kRasterBytes = 16u << 20;  // a PNG or JPEG file
  static constexpr uint64_t kSvgBytes = 1u << 20;      // an SVG file
  static constexpr uint32_t kSide = 8192;              // width and height, each
  static constexpr uint64_t kPixels = 4096ull * 4096;  // width times height (64 MiB decoded)
  static constexpr int kJpegScans = 64;                // a progressive JPEG's scans
};

// Whether an author's picture text names an image file rather than an emoji: it ends in .png,
// .jpg, .jpeg or .svg, in any case.
bool NamesImageFile(const std::string& text);

// An image file read, checked and decoded (PNG, JPEG) or parsed (SVG), ready to be drawn at
// any size. Not to be shared between threads.
class ImageFile {
 public:
  ImageFile();
  ~ImageFile();
  ImageFile(ImageFile&&) noexcept;
  ImageFile& operator=(ImageFile&&) noexcept;

  // Reads and checks the file's bytes (`path` only names it in messages); empty when it can
  // be drawn, otherwise what is wrong, naming the file: "<path>: <what>".
  std::string Load(const std::string& bytes, const std::string& path);
  // The picture on a transparent square of `size` pixels, fitted inside its margin with its
  // aspect kept, centred. False (with why) when drawing fails.
  bool Draw(int size, Raster& out, std::string* error) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The versions of the image libraries, for keys of pictures kept between builds: a new
// version may draw the same file differently.
std::string ImageLibraryVersions();

}  // namespace pellumo::content
