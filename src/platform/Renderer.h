#pragma once
// Drawing, seen from the game: a list of commands in canvas units, drawn in order over the
// whole frame. The platform knows nothing of scene nodes; the framework turns its tree into
// this list each frame.
//
// Canvas to pixels: the canvas is scaled uniformly to fit the pixel target and centred; what is
// left over on the sides (or top and bottom) is letterbox.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(const RectF&, const RectF&) = default;
};

// Straight (not premultiplied) colour, each channel 0..1.
struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct FillRectCmd {
  friend constexpr bool operator==(const FillRectCmd&, const FillRectCmd&) = default;
  RectF rect;
  Rgba color;
  float cornerRadius = 0;  // canvas units; clamped to half the shorter side
};

struct ImageCmd {
  friend bool operator==(const ImageCmd&, const ImageCmd&) = default;
  std::string texture;  // key: registered bytes, or a path under the assets folder
  RectF rect;
  Rgba color;  // multiplied into the texture's pixels
  float cornerRadius = 0;
};

struct TextCmd {
  friend bool operator==(const TextCmd&, const TextCmd&) = default;
  std::string text;  // UTF-8; '\n' starts a new line
  std::string font = "default";
  float size = 24;  // canvas units
  Rgba color;
  RectF rect;
  TextHAlign hAlign = TextHAlign::Left;
  TextVAlign vAlign = TextVAlign::Top;
  bool wrap = false;  // break lines at the rect's width
  // Unwrapped text wider than the rect is drawn smaller to fit it, down to kMinFitScale of its
  // size (a long word in another language, a wide letter in a small slot).
  bool fit = false;
  static constexpr float kMinFitScale = 0.6f;
};

struct PushClipCmd {
  friend constexpr bool operator==(const PushClipCmd&, const PushClipCmd&) = default;
  RectF rect;  // intersected with the clip already in force
};

struct PopClipCmd {
  friend constexpr bool operator==(const PopClipCmd&, const PopClipCmd&) = default;
};

using DrawCommand = std::variant<FillRectCmd, ImageCmd, TextCmd, PushClipCmd, PopClipCmd>;

class DrawList {
 public:
  void FillRect(RectF rect, Rgba color, float cornerRadius = 0) {
    cmds_.emplace_back(std::in_place_type<FillRectCmd>, FillRectCmd{rect, color, cornerRadius});
  }
  void Image(std::string texture, RectF rect, Rgba color = {}, float cornerRadius = 0) {
    cmds_.emplace_back(std::in_place_type<ImageCmd>, ImageCmd{std::move(texture), rect, color, cornerRadius});
  }
  void Text(TextCmd cmd) { cmds_.emplace_back(std::in_place_type<TextCmd>, std::move(cmd)); }
  void PushClip(RectF rect) { cmds_.emplace_back(std::in_place_type<PushClipCmd>, PushClipCmd{rect}); }
  void PopClip() { cmds_.emplace_back(std::in_place_type<PopClipCmd>); }

  const std::vector<DrawCommand>& Commands() const { return cmds_; }
  size_t Size() const { return cmds_.size(); }
  bool Empty() const { return cmds_.empty(); }
  void Clear() { cmds_.clear(); }
  friend bool operator==(const DrawList&, const DrawList&) = default;

 private:
  std::vector<DrawCommand> cmds_;
};

struct TextSize {
  float w = 0;
  float h = 0;
};

// RGBA, 8 bits a channel, rows top to bottom without padding.
struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool Empty() const { return width <= 0 || height <= 0; }
  const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

class IRenderer {
 public:
  virtual ~IRenderer() = default;
  // The size, in canvas units, the text takes when drawn with that font and size; wrapWidth
  // <= 0 means no wrapping.
  virtual TextSize MeasureText(const std::string& font, float size, const std::string& text, float wrapWidth) = 0;
  // A texture's own size in pixels; false when it cannot be loaded.
  virtual bool TextureSize(const std::string& texture, int* w, int* h) = 0;
  // Clears the target and draws the list over a canvas of that size, fitted into the target.
  virtual void Draw(const DrawList& list, float canvasW, float canvasH) = 0;
  // Changes whenever the same list would no longer draw what was drawn last (a new target size,
  // a texture's bytes replaced, another background), so a caller that skips unchanged frames
  // knows to draw again.
  virtual uint64_t TargetVersion() const { return 0; }
  // True when the last Draw asked for a picture whose bytes were not there yet (a bundle still
  // loading): the same list may draw more next time, so it is drawn again.
  virtual bool AwaitingImages() const { return false; }
  // Pictures a screen will show (texture keys), handed before it is shown so that they are
  // ready when it draws: a renderer may start reading and decoding them now, off the drawing
  // thread. Keys it cannot read yet are simply drawn later as they come.
  virtual void PrepareImages(const std::vector<std::string>& keys) { (void)keys; }
  // True when a picture was updated in place since the last Draw (a video's frame): the same
  // list draws other pixels where it shows.
  virtual bool PicturesUpdated() const { return false; }
  // The last drawn frame; empty before the first Draw.
  virtual PixelBuffer ReadPixels() = 0;
  virtual bool SavePng(const std::string& path, std::string* error) = 0;
};

}  // namespace platform
