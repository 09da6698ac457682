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

class IScreen {
 public:
  virtual ~IScreen() = default;
  virtual ScreenSize Size() const = 0;
  virtual float Dpi() const = 0;
  // Writes the last drawn frame as a PNG file; false (with a reason) when it could not.
  virtual bool CaptureToPng(const std::string& path, std::string* error) = 0;
  // The same for `area` of the frame, cut to the frame; false when nothing of it is on screen.
  virtual bool CaptureAreaToPng(const PixelRect& area, const std::string& path, std::string* error) = 0;
};

}  // namespace platform
