#pragma once
#include <string>

namespace platform {

struct ScreenSize {
  int width = 0;   // pixels
  int height = 0;  // pixels
};

class IScreen {
 public:
  virtual ~IScreen() = default;
  virtual ScreenSize Size() const = 0;
  virtual float Dpi() const = 0;
  // Writes the last drawn frame as a PNG file; false (with a reason) when it could not.
  virtual bool CaptureToPng(const std::string& path, std::string* error) = 0;
};

}  // namespace platform
