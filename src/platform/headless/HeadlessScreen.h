#pragma once
// A screen with a fixed size and no pixels of its own. Capture reports that there is nothing to
// capture, unless the host that draws the scene offscreen hands it a capturer.
#include <functional>
#include <string>

#include "platform/Screen.h"

namespace platform::headless {

class HeadlessScreen final : public IScreen {
 public:
  // Writes the frame (or `area` of it, when not null) as PNG; false with a reason.
  using Capturer = std::function<bool(const PixelRect* area, const std::string& path, std::string* error)>;

  explicit HeadlessScreen(ScreenSize size = {750, 1334}, float dpi = 326) : size_(size), dpi_(dpi) {}
  ScreenSize Size() const override { return size_; }
  float Dpi() const override { return dpi_; }
  ScreenInsets SafeArea() const override { return safeArea_; }
  bool CaptureToPng(const std::string& path, std::string* error) override { return Capture(nullptr, path, error); }
  bool CaptureAreaToPng(const PixelRect& area, const std::string& path, std::string* error) override {
    return Capture(&area, path, error);
  }
  void SetSize(ScreenSize size) { size_ = size; }
  void SetSafeArea(ScreenInsets insets) { safeArea_ = insets; }
  void SetCapturer(Capturer capturer) { capturer_ = std::move(capturer); }

 private:
  bool Capture(const PixelRect* area, const std::string& path, std::string* error) {
    if (capturer_) return capturer_(area, path, error);
    if (error) *error = "the headless screen draws nothing; use the offscreen renderer to capture";
    return false;
  }

  ScreenSize size_;
  ScreenInsets safeArea_;
  float dpi_;
  Capturer capturer_;
};

}  // namespace platform::headless
