#include "platform/desktop/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <string_view>

#include "platform/Diagnostics.h"
#include "platform/desktop/PngFile.h"

namespace platform::desktop {

namespace {

// Whether an accelerated renderer is GL drawn by a software rasteriser (Mesa's llvmpipe,
// softpipe or swrast: a virtual display, a machine without a graphics driver). Such a renderer
// spends several cores on what SDL's own software renderer does on one.
bool OnSoftwareRasteriser(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;  // the renderer's current context is the one asked
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  const std::string_view n(reinterpret_cast<const char*>(name));
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (n.find(soft) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const SdlWindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->safeArea_ = options.safeArea;
  if (!options.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
  // Touch screens report fingers; the mouse copies SDL makes of them would count twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("video");
  w->videoStarted_ = true;
  Uint32 flags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
  if (!w->window_) return fail("window");
  w->sdlRenderer_ = SDL_CreateRenderer(
      w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (w->sdlRenderer_ && OnSoftwareRasteriser(w->sdlRenderer_)) {
    SDL_DestroyRenderer(w->sdlRenderer_);
    w->sdlRenderer_ = nullptr;
    // The window's own pixels, not a texture of that same rasteriser, take the frames.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!w->sdlRenderer_) {
    w->sdlRenderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    w->onWindowSurface_ = w->sdlRenderer_ != nullptr;
  }
  if (!w->sdlRenderer_) return fail("renderer");
  int pw = 0, ph = 0;
  SDL_GetRendererOutputSize(w->sdlRenderer_, &pw, &ph);
  w->renderer_ =
      SdlRenderer::CreateForRenderer(w->sdlRenderer_, std::max(1, pw), std::max(1, ph), options.renderer, error);
  if (!w->renderer_) return nullptr;
  return w;
}

SdlWindow::~SdlWindow() {
  renderer_.reset();  // its textures belong to the SDL renderer
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

ScreenSize SdlWindow::Size() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  return {w, h};
}

float SdlWindow::Dpi() const {
  float dpi = 0;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || dpi <= 0) return 96;
  return dpi;
}

bool SdlWindow::CaptureToPng(const std::string& path, std::string* error) { return renderer_->SavePng(path, error); }

bool SdlWindow::CaptureAreaToPng(const PixelRect& area, const std::string& path, std::string* error) {
  return WritePng(renderer_->ReadPixels(), path, error, &area);
}

void SdlWindow::SyncSize() {
  ScreenSize s = Size();
  if (s.width <= 0 || s.height <= 0) return;
  std::string error;
  if (!renderer_->Resize(s.width, s.height, &error)) ReportError(ErrorCategory::Device, "window resize: " + error);
}

void SdlWindow::Present() {
  SDL_Texture* frame = renderer_->FrameTexture();
  SDL_SetRenderTarget(sdlRenderer_, nullptr);
  ScreenSize s = Size();
  const int fw = renderer_->PixelWidth(), fh = renderer_->PixelHeight();
  const std::vector<int> r = renderer_->TakeUnshownRegion();
  // On the window's own pixels only the part the renderer drew again is copied and handed to
  // the display: the rest of the window already shows the frame before, pixel for pixel.
  if (frame && onWindowSurface_ && shown_ == ShownState::Current && s.width == fw && s.height == fh) {
    SDL_Rect part{r[0], r[1], r[2], r[3]};
    const SDL_Rect all{0, 0, fw, fh};
    if (SDL_IntersectRect(&part, &all, &part) == SDL_FALSE) return;  // nothing new to show
    SDL_RenderCopy(sdlRenderer_, frame, &part, &part);
    SDL_RenderFlush(sdlRenderer_);
    if (SDL_UpdateWindowSurfaceRects(window_, &part, 1) == 0) return;
    // The surface went away (a resize on its way): show the whole frame as below.
  }
  SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
  SDL_RenderClear(sdlRenderer_);
  if (frame) {
    // Mid-resize the frame may not match the window yet: keep its shape, centred.
    float k = std::min(s.width / static_cast<float>(fw), s.height / static_cast<float>(fh));
    SDL_Rect dst{static_cast<int>((s.width - fw * k) / 2), static_cast<int>((s.height - fh * k) / 2),
                 static_cast<int>(fw * k + 0.5f), static_cast<int>(fh * k + 0.5f)};
    SDL_RenderCopy(sdlRenderer_, frame, nullptr, &dst);
  }
  SDL_RenderPresent(sdlRenderer_);
  shown_ = ShownState::Current;
}

PixelBuffer SdlWindow::ReadShownPixels() const {
  PixelBuffer out;
  SDL_Surface* surface = onWindowSurface_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!surface) return out;
  out.width = surface->w;
  out.height = surface->h;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  if (SDL_ConvertPixels(out.width, out.height, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_RGBA32, out.rgba.data(), out.width * 4) != 0)
    return {};
  return out;
}

bool SdlWindow::WaitForEvent(double seconds) {
  const int ms = static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 1000.0));
  return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

void SdlWindow::ToCanvas(float wx, float wy, float* cx, float* cy) const {
  // Window points → drawable pixels (they differ on high-dpi screens) → canvas, the way the
  // renderer fits the canvas into its target.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float pw = static_cast<float>(renderer_->PixelWidth()), ph = static_cast<float>(renderer_->PixelHeight());
  float px = ww > 0 ? wx * pw / ww : wx, py = wh > 0 ? wy * ph / wh : wy;
  const CanvasSize canvas = CanvasFor({renderer_->PixelWidth(), renderer_->PixelHeight()});
  float scale = std::min(pw / canvas.width, ph / canvas.height);
  *cx = (px - (pw - canvas.width * scale) / 2) / scale;
  *cy = (py - (ph - canvas.height * scale) / 2) / scale;
}

std::vector<InputEvent> SdlWindow::Poll() {
  std::vector<InputEvent> out;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    lastEventMs_ = SDL_GetTicks64();
    Handle(e, out);
  }
  return out;
}

double SdlWindow::SecondsSinceEvent() const { return static_cast<double>(SDL_GetTicks64() - lastEventMs_) / 1000.0; }

void SdlWindow::Handle(const SDL_Event& e, std::vector<InputEvent>& out) {
  using K = InputEvent::Kind;
  auto push = [&](K kind, float wx, float wy, int id) {
    InputEvent ev{kind};
    ToCanvas(wx, wy, &ev.x, &ev.y);
    ev.pointerId = id;
    out.push_back(ev);
  };
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) SyncSize();
      else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) foreground_ = false;
      else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
        foreground_ = true;
      // What the screen shows may be gone: the frame is shown again even if nothing changed.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
        shown_ = ShownState::Stale;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      if (!e.key.repeat && (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK)) {
        out.push_back({K::Back});
        break;
      }
      // Letters and digits (a held key repeats, as typing does); a shortcut with Ctrl or Alt is not typing.
      if (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) break;
      InputEvent key{K::Key};
      if (sym >= SDLK_a && sym <= SDLK_z) key.key = 'A' + (sym - SDLK_a);
      else if (sym >= SDLK_0 && sym <= SDLK_9) key.key = '0' + (sym - SDLK_0);
      else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) key.key = '1' + (sym - SDLK_KP_1);
      else if (sym == SDLK_KP_0) key.key = '0';
      else if (sym == SDLK_BACKSPACE) key.key = InputEvent::kBackspace;
      if (key.key) out.push_back(key);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      push(K::PointerDown, static_cast<float>(e.button.x), static_cast<float>(e.button.y), 0);
      break;
    case SDL_MOUSEMOTION:
      // A finger only moves while touching; the mouse is treated the same.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      push(K::PointerMove, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), 0);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      push(K::PointerUp, static_cast<float>(e.button.x), static_cast<float>(e.button.y), 0);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      auto it = fingers_.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) break;
        if (!multiTouch_ && !fingers_.empty()) break;  // one finger at a time
        it = fingers_.emplace(e.tfinger.fingerId, nextFingerId_++).first;
      } else if (it == fingers_.end()) {
        break;  // a finger we chose to ignore
      }
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      K kind = e.type == SDL_FINGERDOWN ? K::PointerDown : e.type == SDL_FINGERUP ? K::PointerUp : K::PointerMove;
      push(kind, e.tfinger.x * ww, e.tfinger.y * wh, it->second);
      if (e.type == SDL_FINGERUP) {
        fingers_.erase(it);
        if (fingers_.empty()) nextFingerId_ = 1;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace platform::desktop
