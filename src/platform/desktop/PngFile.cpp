/*
 * Saves a pixel buffer, or the part of it inside a given rectangle, as a PNG through a temporary
 * SDL surface.
 */
#include "platform/desktop/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace platform::desktop {

bool WritePng(const PixelBuffer& pixels, const std::string& path, std::string* error, const PixelRect* area) {
  if (pixels.Empty()) {
    if (error) *error = "nothing has been drawn yet";
    return false;
  }
  PixelRect r{0, 0, pixels.width, pixels.height};
  if (area) {
    // Both edges are clamped, not the size: in a buffer 100 wide, x -10 and w 50 give edges 0 and
    // 40, so 40 columns stay; x 120 gives 100 twice, a width of 0, refused below.
    const int x0 = std::clamp(area->x, 0, pixels.width), y0 = std::clamp(area->y, 0, pixels.height);
    const int x1 = std::clamp(area->x + std::max(area->w, 0), 0, pixels.width);
    const int y1 = std::clamp(area->y + std::max(area->h, 0), 0, pixels.height);
    r = {x0, y0, x1 - x0, y1 - y0};
  }
  if (r.w <= 0 || r.h <= 0) {
    if (error) *error = "the area to capture is outside the frame";
    return false;
  }
  // The surface reads the buffer in place: a cut is an offset and the whole buffer's pitch.
  const uint8_t* first = pixels.At(r.x, r.y);
  // SDL doesn't own these pixels, so freeing the surface leaves the buffer intact. RGBA32 means
  // bytes in the order R, G, B, A on either endianness.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(first), r.w, r.h, 32, pixels.width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  const int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    if (error) *error = "writing " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace platform::desktop
