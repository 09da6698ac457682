#include "Raster.h"

#include <pixman.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace pellumo::content {

namespace {

struct PixmanFree {
  void operator()(pixman_image_t* p) const { pixman_image_unref(p); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanFree>;

PixmanImage Wrap(Raster& r) {
  return PixmanImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, r.width, r.height, r.pixels.data(), r.width * 4));
}

// One axis's filter: the source's pixels per picture pixel along it decides the kind. Enlarging
// interpolates with the Lanczos-3 kernel; reducing takes the Lanczos-3 kernel stretched over the
// source pixels each new pixel covers; an axis that does not change takes each pixel as it is.
struct AxisFilter {
  pixman_kernel_t reconstruct = PIXMAN_KERNEL_BOX;
  pixman_kernel_t sample = PIXMAN_KERNEL_IMPULSE;
  int subsampleBits = 0;
};
AxisFilter FilterFor(double sourcePerPixel) {
  if (sourcePerPixel == 1.0) return {};
  if (sourcePerPixel < 1.0) return {PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_IMPULSE, 4};
  return {PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_LANCZOS3, 4};
}

// `src` scaled by (sx, sy) source pixels per picture pixel into `dst`'s rectangle at
// (x, y, w, h). Outside the source its edge pixels continue, so an opaque picture keeps its
// edges opaque.
void Scale(pixman_image_t* src, double sx, double sy, pixman_image_t* dst, int x, int y, int w, int h) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(src, &t);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  const AxisFilter fx = FilterFor(sx), fy = FilterFor(sy);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), fx.reconstruct, fy.reconstruct, fx.sample,
      fy.sample, fx.subsampleBits, fy.subsampleBits);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  std::free(params);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, x, y, w, h);
}

}  // namespace

int PictureMargin(int size) { return std::max(1, size / 20); }

Raster FitOnSquare(const Raster& from, int size) {
  Raster out(size, size);
  if (from.Empty() || size <= 0) return out;
  const int box = size - 2 * PictureMargin(size);
  const double scale = std::min(static_cast<double>(box) / from.width, static_cast<double>(box) / from.height);
  const int w = std::clamp(static_cast<int>(std::lround(from.width * scale)), 1, box);
  const int h = std::clamp(static_cast<int>(std::lround(from.height * scale)), 1, box);
  Raster across(w, from.height);
  // pixman takes every image's pixels as writable; a source is only ever read.
  PixmanImage src = Wrap(const_cast<Raster&>(from)), mid = Wrap(across), dst = Wrap(out);
  if (!src || !mid || !dst) return out;
  Scale(src.get(), static_cast<double>(from.width) / w, 1.0, mid.get(), 0, 0, w, from.height);
  Scale(mid.get(), 1.0, static_cast<double>(from.height) / h, dst.get(), (size - w) / 2, (size - h) / 2, w, h);
  // The kernel's lobes can ring a colour above its alpha; the result stays premultiplied.
  for (uint32_t& p : out.pixels) {
    const uint32_t a = p >> 24;
    const uint32_t r = std::min((p >> 16) & 0xFF, a), g = std::min((p >> 8) & 0xFF, a), b = std::min(p & 0xFF, a);
    p = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return out;
}

Raster CropToContent(const Raster& from) {
  int x0 = from.width, y0 = from.height, x1 = -1, y1 = -1;
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < from.width; ++x) {
      if ((from.At(x, y) >> 24) == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (x1 < 0) return {};
  Raster out(x1 - x0 + 1, y1 - y0 + 1);
  for (int y = 0; y < out.height; ++y)
    std::copy_n(from.pixels.begin() + static_cast<long>(y0 + y) * from.width + x0, out.width,
                out.pixels.begin() + static_cast<long>(y) * out.width);
  return out;
}

std::string EncodePng(const Raster& r) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width), static_cast<png_uint_32>(r.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(r.width) * 4);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const uint32_t p = r.At(x, y), a = p >> 24;
      png_byte* o = &row[4 * static_cast<size_t>(x)];
      if (a == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      auto straight = [a](uint32_t c) { return static_cast<png_byte>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
      o[0] = straight((p >> 16) & 0xFF), o[1] = straight((p >> 8) & 0xFF), o[2] = straight(p & 0xFF);
      o[3] = static_cast<png_byte>(a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace pellumo::content
