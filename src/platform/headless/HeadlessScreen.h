#pragma once
// A screen with a fixed size and no pixels: capture reports that there is nothing to capture.
#include "platform/Screen.h"

namespace platform::headless {

class HeadlessScreen final : public IScreen {
 public:
  explicit HeadlessScreen(ScreenSize size = {750, 1334}, float dpi = 326) : size_(size), dpi_(dpi) {}
  ScreenSize Size() const override { return size_; }
  float Dpi() const override { return dpi_; }
  bool CaptureToPng(const std::string& path, std::string* error) override {
    if (error) *error = "the headless screen draws nothing; use the offscreen renderer to capture";
    return false;
  }
  void SetSize(ScreenSize size) { size_ = size; }

 private:
  ScreenSize size_;
  float dpi_;
};

}  // namespace platform::headless
