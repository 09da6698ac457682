#pragma once
// Pictures in memory while they are made: premultiplied ARGB, one 32-bit word a pixel
// (0xAARRGGBB, pixman's a8r8g8b8 and cairo's ARGB32), rows without padding.
#include <cstdint>
#include <string>
#include <vector>

namespace pellumo::content {

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // premultiplied: no colour channel above alpha

  Raster() = default;
  Raster(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// The margin every picture keeps on each side of its square: what it is drawn in is
// `size - 2 * PictureMargin(size)` pixels wide and high.
int PictureMargin(int size);

// `from` scaled to fit the square of `size` pixels less its margin, aspect kept, centred on
// transparency. Lanczos-3 both ways: when enlarging it keeps edges narrower than any
// interpolation between neighbours does, and when reducing it averages away detail finer than
// the new pixels instead of aliasing it. Two passes (across, then down), each with pixman's
// separable convolution. Deterministic: the same pixels in, the same pixels out.
Raster FitOnSquare(const Raster& from, int size);

// The smallest rectangle holding every pixel that is not fully transparent; an empty raster
// when there is none.
Raster CropToContent(const Raster& from);

// As an 8-bit RGBA PNG file's bytes (alpha unpremultiplied), or empty when libpng fails.
// Every row takes libpng's adaptive filter at zlib's level 6: on pictures scaled up this much
// that is about a third smaller than unfiltered rows.
std::string EncodePng(const Raster& r);

}  // namespace pellumo::content
