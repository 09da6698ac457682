#pragma once
// The desktop renderer, on SDL_Renderer. Two targets:
// - offscreen: a software renderer over a surface of a fixed pixel size, no display or video
//   subsystem needed (tests, the QA driver's captures);
// - window: the window's own renderer, drawing into a texture the size of the window so the
//   last frame can still be read back after it was presented.
//
// Textures are found by key: bytes registered with RegisterImage first, then the options' image
// source (pictures the game reads from its content bundles), otherwise a file under
// the assets folder (the key as a relative path, ".png" added when the key has no extension).
// Each picture is decoded once: registered and prepared pictures on worker threads, ahead of
// the frame that first draws them (which only makes the texture), any other at that frame.
// Fonts by key: "default" and "bold" are the DejaVu Sans faces, from the fonts folder when it has
// them, else the system's (FontFiles.h: Debian's fonts-dejavu-core, else fontconfig's match); any
// other key is a file name under the fonts folder. Runs of emoji are drawn with the colour emoji font when it
// is installed, and with the text font otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Renderer.h"
#include "platform/Video.h"
#include "platform/desktop/FontFiles.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform::desktop {

struct SdlRendererOptions {
  std::string assetsDir = "assets";
  std::string fontsDir;  // empty: assetsDir + "/fonts"
  // Where the text faces are looked for after the fonts folder, and whether fontconfig is asked
  // when none of them has a face.
  std::vector<std::string> textFontFolders{kSystemDejaVuFolder};
  bool askFontconfig = true;
  std::string emojiFontPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  Rgba background{0, 0, 0, 1};  // the canvas under everything drawn
  Rgba letterbox{0, 0, 0, 1};   // the target outside the canvas
  // Asked for a texture key that was not registered, before the assets folder: nullopt when
  // the key is not the source's (the folder is tried), an empty answer when it is but its
  // bytes are not there yet (nothing is drawn, nothing reported, and it is asked again later).
  std::function<std::optional<std::vector<uint8_t>>(const std::string& key)> imageSource;
};

class SdlRenderer final : public IRenderer {
 public:
  static std::unique_ptr<SdlRenderer> CreateOffscreen(int width, int height, SdlRendererOptions options,
                                                      std::string* error);
  // Draws through `renderer`, which the caller keeps alive longer than this object.
  static std::unique_ptr<SdlRenderer> CreateForRenderer(SDL_Renderer* renderer, int width, int height,
                                                        SdlRendererOptions options, std::string* error);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  TextSize MeasureText(const std::string& font, float size, const std::string& text, float wrapWidth) override;
  bool TextureSize(const std::string& texture, int* w, int* h) override;
  void Draw(const DrawList& list, float canvasW, float canvasH) override;
  uint64_t TargetVersion() const override;
  bool AwaitingImages() const override;
  void PrepareImages(const std::vector<std::string>& keys) override;
  bool PicturesUpdated() const override;
  PixelBuffer ReadPixels() override;
  bool SavePng(const std::string& path, std::string* error) override;

  // PNG (or any format SDL_image reads) bytes under `key`; replaces an earlier texture. Only the
  // format is checked here; the pixels are decoded on a worker, and bytes that turn out broken
  // are reported at the first draw, which draws nothing for them.
  bool RegisterImage(const std::string& key, const std::vector<uint8_t>& bytes, std::string* error);
  // A picture that changes in place under `key` (a video's frame): one streaming texture, made
  // at the first picture (and again only when the size changes), its pixels replaced by each
  // next one. The next Draw redraws only where that texture shows.
  bool UpdatePicture(const std::string& key, const VideoPicture& picture, std::string* error);
  void RegisterFont(const std::string& key, const std::string& path);
  // The file the font `key` is drawn from.
  std::string FontFile(const std::string& key);
  void SetBackground(Rgba canvas, Rgba letterbox);

  // The pixels the last Draw wrote: the whole target, or the region where the frame differed
  // from the one before (x, y, w, h).
  std::vector<int> LastDrawnRegion() const;
  // The union of the regions drawn since the last call (empty: nothing drawn), for a window
  // that shows only what changed.
  std::vector<int> TakeUnshownRegion();
  // A new pixel size for the target; the next Draw fills it.
  bool Resize(int width, int height, std::string* error);
  int PixelWidth() const;
  int PixelHeight() const;
  // The window target, for the window to copy to the screen; nullptr offscreen.
  SDL_Texture* FrameTexture() const;
  // Waits until the pictures started ahead are decoded.
  void WaitForPrepared();
  // Pictures decoded on the workers, and on the drawing thread (at their first draw).
  struct DecodeCounts {
    uint64_t ahead = 0;
    uint64_t atDraw = 0;
  };
  DecodeCounts Decodes() const;
  // How many times a text font file was read (once per file, whatever the sizes drawn).
  int FontFileReads() const;
  // Whether the colour emoji font was found and opened.
  bool HasEmojiFont();

  struct Impl;

 private:
  explicit SdlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::desktop
