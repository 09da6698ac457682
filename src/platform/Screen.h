#pragma once
#include <string>

namespace platform {

struct ScreenSize {
  int width = 0;   // pixels
  int height = 0;  // pixels
};

// A part of the screen in pixels, from its top-left corner.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// How far in from each edge the screen is fully usable, in pixels: a notch or a camera hole at
// the top, rounded corners, the gesture bar at the bottom. Backgrounds may run under them;
// text and controls stay inside.
struct ScreenInsets {
  int top = 0, right = 0, bottom = 0, left = 0;
  friend constexpr bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

// The canvas the game lays out in, in canvas units: the reference phone (750×1334, 9:16)
// expanded along whichever side the screen has more of, so a tall phone gets a taller canvas
// (750 wide), a tablet or a landscape screen a wider one (1334 high), and the canvas always
// has the screen's shape. One unit is the same number of pixels on both axes.
struct CanvasSize {
  float width = 0, height = 0;
};
inline constexpr float kReferenceCanvasWidth = 750;
inline constexpr float kReferenceCanvasHeight = 1334;
constexpr CanvasSize CanvasFor(ScreenSize s) {
  if (s.width <= 0 || s.height <= 0) return {kReferenceCanvasWidth, kReferenceCanvasHeight};
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  const float scale =
      w / kReferenceCanvasWidth < h / kReferenceCanvasHeight ? w / kReferenceCanvasWidth : h / kReferenceCanvasHeight;
  return {w / scale, h / scale};
}

class IScreen {
 public:
  virtual ~IScreen() = default;
  virtual ScreenSize Size() const = 0;
  virtual float Dpi() const = 0;
  // The usable part of the screen (see ScreenInsets); none by default.
  virtual ScreenInsets SafeArea() const { return {}; }
  // Writes the last drawn frame as a PNG file; false (with a reason) when it could not.
  virtual bool CaptureToPng(const std::string& path, std::string* error) = 0;
  // The same for `area` of the frame, cut to the frame; false when nothing of it is on screen.
  virtual bool CaptureAreaToPng(const PixelRect& area, const std::string& path, std::string* error) = 0;
};

}  // namespace platform
