#pragma once
// The desktop window: a resizable window (portrait by default) whose canvas follows its shape
// (CanvasFor: 750×1334 expanded along the longer side). It is the screen (size, dpi, capture of the
// last frame) and the input source: mouse and touch become pointer events in canvas units,
// Escape and the Android back key become Back.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputEvents.h"
#include "platform/Screen.h"
#include "platform/desktop/SdlRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform::desktop {

struct SdlWindowOptions {
  std::string title = "Pellumo";
  int width = 450;  // window size in screen points
  int height = 800;
  bool hidden = false;
  // What the desktop reports as the screen's unusable edges, in pixels (a desktop has none; set to
  // try a phone's notch and gesture bar).
  ScreenInsets safeArea;
  std::string videoDriver;  // empty: SDL's choice; "dummy" runs without a display
  SdlRendererOptions renderer;
};

class SdlWindow final : public IScreen, public IInputEvents {
 public:
  static std::unique_ptr<SdlWindow> Open(const SdlWindowOptions& options, std::string* error);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SdlRenderer& Renderer() { return *renderer_; }
  // The canvas for the window's current shape.
  float CanvasWidth() const { return CanvasFor(Size()).width; }
  float CanvasHeight() const { return CanvasFor(Size()).height; }
  // Shows the renderer's last frame, scaled to fit the window.
  void Present();
  // Shows the frame when a new one was drawn, or when the window needs it shown again (it was
  // exposed, resized, restored).
  void PresentIf(bool drewNewFrame) {
    if (drewNewFrame || shown_ != ShownState::Current) Present();
  }
  // What the window's own pixels show now, when SDL's software renderer draws into them (a
  // display drawn by a software rasteriser, the display-less driver); empty otherwise.
  PixelBuffer ReadShownPixels() const;
  // Sleeps until an event arrives or `seconds` pass; true when an event is waiting.
  bool WaitForEvent(double seconds);
  // Seconds since SDL last queued an event for the window (input, a resize, an expose).
  double SecondsSinceEvent() const;
  // Set once the user closed the window.
  bool QuitRequested() const { return quit_; }
  // Whether the window went to the background (minimised) or came back since the last call:
  // true with `inForeground` set when it changed. A minimised window is the desktop's app in
  // the background.
  bool TakeForegroundChange(bool* inForeground) {
    if (foreground_ == reportedForeground_) return false;
    reportedForeground_ = foreground_;
    *inForeground = foreground_;
    return true;
  }

  // IScreen: the drawable size in pixels.
  ScreenSize Size() const override;
  float Dpi() const override;
  ScreenInsets SafeArea() const override { return safeArea_; }
  bool CaptureToPng(const std::string& path, std::string* error) override;
  bool CaptureAreaToPng(const PixelRect& area, const std::string& path, std::string* error) override;

  // IInputEvents: handles everything SDL has queued (resizes and quit too).
  std::vector<InputEvent> Poll() override;
  void SetMultiTouchEnabled(bool enabled) override { multiTouch_ = enabled; }
  bool MultiTouchEnabled() const override { return multiTouch_; }

 private:
  SdlWindow() = default;
  void Handle(const SDL_Event& e, std::vector<InputEvent>& out);
  // Window points to canvas units.
  void ToCanvas(float wx, float wy, float* cx, float* cy) const;
  void SyncSize();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  bool videoStarted_ = false;
  bool onWindowSurface_ = false;  // SDL's software renderer drawing into the window's pixels
  bool quit_ = false;
  bool multiTouch_ = true;
  bool mouseDown_ = false;
  bool foreground_ = true;
  bool reportedForeground_ = true;
  enum class ShownState { Stale, Current };
  ShownState shown_ = ShownState::Stale;  // whether the screen shows the last frame presented
  std::map<int64_t, int> fingers_;        // SDL finger id → our pointer id
  int nextFingerId_ = 1;
  uint64_t lastEventMs_ = 0;
  ScreenInsets safeArea_;
};

}  // namespace platform::desktop
