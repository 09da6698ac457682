/*
 * Draws a looping cartoon and its sound by formula and encodes them as Theora and Vorbis in one
 * Ogg stream. Paint builds each picture back to front on a floating-point Canvas from the recipe
 * and the frame index alone; DrawFrame turns that into RGB bytes, and ClipEncoder into 4:2:0
 * YCbCr. EncodeClip checks the recipe, then runs Start, Headers, Pictures and Sound in that order
 * on one ClipEncoder, which gathers finished pages with their times. Interleave then merges the
 * pages by time, and MakeClip writes the result to disk.
 */
#include "ClipMaker.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace pellumo::clip {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fixed stream serials: the same recipe gives the same bytes.
constexpr int kVideoSerial = 0x504c4d56;  // "PLMV"
// Must differ from the video's serial: a reader tells the streams in one Ogg file apart by this
// number.
constexpr int kSoundSerial = 0x504c4d41;  // "PLMA"

struct Rgb {
  float r, g, b;
};
// Splits 0xRRGGBB into channels of 0..1: 0xffd23f gives 255/255, 210/255 and 63/255, or about 1,
// 0.82 and 0.25.
constexpr Rgb Hex(unsigned v) { return {((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f}; }

float Clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// A picture in floating point, painted over with coverage (so edges come out smooth).
class Canvas {
 public:
  // The pixels start out black, as the vector zeroes its elements.
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}
  int W() const { return w_; }
  int H() const { return h_; }
  // Moves the pixel towards `c` by the fraction `alpha`, which callers keep at 1 or below. Points
  // outside the picture are dropped, so shapes may hang over its edges.
  void Paint(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0) return;
    Rgb& p = px_[static_cast<size_t>(y) * w_ + x];
    p.r += (c.r - p.r) * alpha;
    p.g += (c.g - p.g) * alpha;
    p.b += (c.b - p.b) * alpha;
  }
  // Neither At nor Set checks its range, unlike Paint: x and y must lie inside the picture.
  Rgb At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  void Set(int x, int y, Rgb c) { px_[static_cast<size_t>(y) * w_ + x] = c; }

  // An ellipse; `shade(u, v)` gives the colour at a point in the unit disc's coordinates.
  template <class Shade>
  void Ellipse(double cx, double cy, double rx, double ry, float alpha, Shade shade) {
    // The box is a pixel wider than the ellipse so that the soft edge fits, and is cut to the
    // picture. An ellipse wholly outside leaves an empty range.
    const int x0 = std::max(0, static_cast<int>(cx - rx - 1)), x1 = std::min(w_ - 1, static_cast<int>(cx + rx + 1));
    const int y0 = std::max(0, static_cast<int>(cy - ry - 1)), y1 = std::min(h_ - 1, static_cast<int>(cy + ry + 1));
    const double edge = std::min(rx, ry);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        const double d = std::sqrt(u * u + v * v);
        // `d` is 1 on the rim, so (1 - d) * edge is roughly the distance inside it in pixels.
        // Adding 0.5 half covers a pixel centred on the rim. In a disc of radius 20, a centre a
        // quarter pixel inside has d = 0.9875 and gets 0.0125 * 20 + 0.5 = 0.75.
        const float cover = Clamp01((1 - d) * edge + 0.5);
        if (cover > 0) Paint(x, y, shade(u, v), cover * alpha);
      }
  }
  void Disc(double cx, double cy, double r, Rgb c, float alpha = 1) {
    Ellipse(cx, cy, r, r, alpha, [c](double, double) { return c; });
  }

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

// Where things are at time t (seconds into the loop of length T).
struct Scene {
  // Held by reference: a Scene must not outlive its recipe.
  const ClipRecipe& recipe;
  double W, H, T;
  explicit Scene(const ClipRecipe& s) : recipe(s), W(s.width), H(s.height), T(s.seconds) {}

  // DrawSound times its landing sounds by the same quarter of the loop, so a change here needs the
  // same change there.
  double Bounce() const { return T / 4; }  // four landings a loop
  double GroundY() const { return 0.86 * H; }
  double BallRadius() const { return 0.075 * H; }
  // One full sine a loop, so the ball ends where it began. At a width of 384 it swings 115.2
  // pixels to either side of 192.
  double BallX(double t) const { return W / 2 + 0.3 * W * std::sin(2 * kPi * t / T); }
  // The ball's bottom above the ground: a parabola between two landings.
  double BallLift(double t) const {
    // `u` runs from 0 to 1 between landings and 4u(1 - u) peaks at 1 halfway. With a 5 s loop and
    // a height of 320, t = 0.625 gives u = 0.5 and a lift of 144 pixels.
    const double u = std::fmod(t, Bounce()) / Bounce();
    return 0.45 * H * 4 * u * (1 - u);
  }
};

// Blends from the top colour to the low one over the upper 72% of the height and stays at the low
// one below that. Paint and SkyColour both use it, so they agree.
Rgb Sky(const ClipRecipe& recipe, double y) {
  const Rgb top = Hex(0x2f5fd0), low = Hex(0x9fd8ff);
  const float k = Clamp01(y / (0.72 * recipe.height));
  return {top.r + (low.r - top.r) * k, top.g + (low.g - top.g) * k, top.b + (low.b - top.b) * k};
}

// Fills each column from a sine line down to the bottom of the picture. The row the line crosses
// is covered by the part of it that lies below: with top = 10.3, row 10 gets 0.7 and row 11 gets
// 1.
void Hill(Canvas& c, double base, double amp, double waves, double phase, Rgb colour) {
  for (int x = 0; x < c.W(); ++x) {
    const double top = base + amp * std::sin(2 * kPi * waves * (x + 0.5) / c.W() + phase);
    for (int y = std::max(0, static_cast<int>(top) - 1); y < c.H(); ++y) c.Paint(x, y, colour, Clamp01(y + 1 - top));
  }
}

// `x` is the centre of the left puff, not of the cloud, which reaches from x - 18s to x + 59s.
// Paint's wrapping margin has to allow for both ends.
void Cloud(Canvas& c, double x, double y, double s) {
  const Rgb white = Hex(0xffffff);
  c.Disc(x, y, 18 * s, white, 0.95f);
  c.Disc(x + 20 * s, y - 8 * s, 22 * s, white, 0.95f);
  c.Disc(x + 42 * s, y, 17 * s, white, 0.95f);
  c.Ellipse(x + 21 * s, y + 7 * s, 36 * s, 11 * s, 0.95f, [white](double, double) { return white; });
}

void Sun(Canvas& c, const Scene& s, double t) {
  const double cx = 0.82 * s.W, cy = 0.2 * s.H, r = 0.085 * s.H;
  const Rgb rays = Hex(0xffe27a), body = Hex(0xffd23f);
  // Twelve rays, turned by one ray's spacing a loop.
  const double turn = 2 * kPi / 12 * (t / s.T);
  // The box reaches 1.9 r, a little past the rays' outer end at 1.75 r.
  const int x0 = static_cast<int>(cx - 1.9 * r), x1 = static_cast<int>(cx + 1.9 * r);
  const int y0 = static_cast<int>(cy - 1.9 * r), y1 = static_cast<int>(cy + 1.9 * r);
  for (int y = std::max(0, y0); y <= std::min(c.H() - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(c.W() - 1, x1); ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d < 1.15 * r || d > 1.75 * r) continue;
      // atan2 jumps by a full turn on the left side, but twelve times a full turn is still whole
      // turns for the cosine below, so no seam shows.
      const double a = std::atan2(dy, dx) - turn;
      // A ray begins where the cosine passes 0.55 and is solid from 0.8 on, which gives it soft
      // sides.
      const float ray = Clamp01((std::cos(12 * a) - 0.55) * 4);
      // Fades each end of a ray over two pixels.
      const float fade = Clamp01((1.75 * r - d) * 0.5) * Clamp01((d - 1.15 * r) * 0.5);
      c.Paint(x, y, rays, ray * fade);
    }
  c.Disc(cx, cy, r, body);
}

void Ball(Canvas& c, const Scene& s, double t) {
  const double R = s.BallRadius(), lift = s.BallLift(t), ground = s.GroundY(), x = s.BallX(t);
  // The shadow shrinks and pales as the ball rises.
  const double high = lift / (0.45 * s.H);
  // From landing to the top of the bounce the shadow's half-width goes from 1.1 R to 0.5 R and its
  // opacity from 0.35 to 0.14.
  c.Ellipse(x, ground + 2, R * (1.1 - 0.6 * high), R * 0.22 * (1.1 - 0.6 * high),
            static_cast<float>(0.35 * (1 - 0.6 * high)), [](double, double) { return Hex(0x1d6b40); });
  // Squashed on landing, the bottom kept on the ground.
  const double squash = 1 + 0.25 * std::max(0.0, 1 - lift / (0.05 * s.H));
  // Multiplying one radius and dividing the other keeps the ball's area. At a height of 320, R is
  // 24, and on landing, where squash is 1.25, the radii are 30 and 19.2.
  const double rx = R * squash, ry = R / squash;
  const double cy = ground - lift - ry;
  // It rolls as it travels: the stripes turn with the distance covered.
  const double roll = x / R;
  const Rgb stripes[6] = {Hex(0xe8412c), Hex(0xffffff), Hex(0x2f6fe0), Hex(0xffffff), Hex(0xffc629), Hex(0xffffff)};
  c.Ellipse(x, cy, rx, ry, 1, [&](double u, double v) {
    const double a = std::atan2(v, u) + roll;
    // Six wedges of 60 degrees. The angle can be negative and C++'s % keeps the sign, hence the
    // second step: -1 becomes 5, where a plain % would index before the array.
    int k = static_cast<int>(std::floor(a / (2 * kPi) * 6));
    k = ((k % 6) + 6) % 6;
    Rgb col = stripes[k];
    // A little light from the top left, a little shade below.
    const double light = 0.12 * (-(u + v) / 1.4) - 0.1 * std::max(0.0, u * u + v * v - 0.6);
    // Clamped because the light can lift a white stripe above 1.
    col.r = Clamp01(col.r + light);
    col.g = Clamp01(col.g + light);
    col.b = Clamp01(col.b + light);
    // A plain white cap out to about 0.14 of the radius, set last so that the shading does not
    // touch it.
    if (u * u + v * v < 0.02) col = Hex(0xffffff);
    return col;
  });
}

// Takes channels of 0..1 and gives values on the 0..255 scale. White comes out as Y = 235 with
// both chroma values at 128, black as Y = 16.
void ToYCbCr(const Rgb& p, double* y, double* cb, double* cr) {
  // BT.601, video range: what players assume for Theora.
  *y = 16 + 65.481 * p.r + 128.553 * p.g + 24.966 * p.b;
  *cb = 128 - 37.797 * p.r - 74.203 * p.g + 112.0 * p.b;
  *cr = 128 + 112.0 * p.r - 93.786 * p.g - 18.214 * p.b;
}

// Rounds and clamps before narrowing, since a value such as 256 would otherwise wrap to 0.
uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The order of the calls is the depth order: sky, sun, clouds, far hill, near hill, ball. Nothing
// carries over from one frame to the next, so any frame can be drawn on its own.
Canvas Paint(const ClipRecipe& recipe, int index) {
  Scene s(recipe);
  // With 5 s at 24 fps the last frame, 119, falls at about 4.958 s; frame 120 would be frame 0
  // again, which is why it is not made.
  const double t = static_cast<double>(index) / recipe.fps;
  Canvas c(recipe.width, recipe.height);
  for (int y = 0; y < c.H(); ++y) {
    const Rgb sky = Sky(recipe, y + 0.5);
    for (int x = 0; x < c.W(); ++x) c.Set(x, y, sky);
  }
  Sun(c, s, t);
  // Clouds drift across once a loop (the last by twice), coming back in from the left.
  const double span = s.W + 120;
  // Each row holds the starting place as a fraction of the span, the height as a fraction of the
  // picture's, the scale, and the crossings per loop. The crossings must be whole numbers, or the
  // cloud would jump where the loop restarts.
  const double clouds[3][4] = {{0.05, 0.16, 1.0, 1}, {0.45, 0.3, 0.8, 1}, {0.75, 0.1, 0.65, 2}};
  for (const auto& k : clouds) {
    // Runs from -60 up to the width plus 60. At a height of 320 the largest cloud lies outside the
    // picture at both ends, so its wrap is not seen.
    const double x = std::fmod(k[0] * span + k[3] * span * t / s.T, span) - 60;
    Cloud(c, x, k[1] * s.H, k[2] * s.H / 320);
  }
  Hill(c, 0.68 * s.H, 0.03 * s.H, 1, 0.8, Hex(0x6cc58a));
  Hill(c, 0.8 * s.H, 0.02 * s.H, 2, 2.1, Hex(0x2ea868));
  Ball(c, s, t);
  return c;
}

// One note's or landing's sound at `tau` seconds after it began.
double Note(double tau, double freq) {
  // By 0.6 s the envelope has decayed to about 0.03, so the cut is slight.
  if (tau < 0 || tau > 0.6) return 0;
  // The 8 ms rise starts the note from silence rather than with a click.
  const double env = std::min(1.0, tau / 0.008) * std::exp(-tau * 6);
  return env * (std::sin(2 * kPi * freq * tau) + 0.3 * std::sin(4 * kPi * freq * tau));
}
double Boing(double tau) {
  // The envelope is down to about 0.015 at this cut.
  if (tau < 0 || tau > 0.3) return 0;
  // A fall in pitch, 560 Hz to 220 Hz: the phase is the integral of the frequency.
  const double phase = 2 * kPi * (560 * tau - (340 / 0.3) * tau * tau / 2);
  return std::min(1.0, tau / 0.004) * std::exp(-tau * 14) * std::sin(phase);
}

}  // namespace

// Uses the same Paint as the encoder, so it shows a frame as it is before colour conversion and
// compression. The recipe's limits are checked in EncodeClip, not here.
std::vector<uint8_t> DrawFrame(const ClipRecipe& recipe, int index) {
  const Canvas c = Paint(recipe, index);
  std::vector<uint8_t> rgb(static_cast<size_t>(recipe.width) * recipe.height * 3);
  for (int y = 0; y < recipe.height; ++y)
    for (int x = 0; x < recipe.width; ++x) {
      const Rgb p = c.At(x, y);
      uint8_t* o = &rgb[(static_cast<size_t>(y) * recipe.width + x) * 3];
      o[0] = Byte(p.r * 255), o[1] = Byte(p.g * 255), o[2] = Byte(p.b * 255);
    }
  return rgb;
}

// Samples the middle of the row and rounds as DrawFrame does, so the bytes match that frame's
// wherever only sky shows.
void SkyColour(const ClipRecipe& recipe, int y, uint8_t rgb[3]) {
  const Rgb p = Sky(recipe, y + 0.5);
  rgb[0] = Byte(p.r * 255), rgb[1] = Byte(p.g * 255), rgb[2] = Byte(p.b * 255);
}

// Mixes in double first and scales afterwards, because the gain depends on the peak of the whole
// loop. A rate of 0 or less gives an empty result.
std::vector<float> DrawSound(const ClipRecipe& recipe) {
  if (recipe.sampleRate <= 0) return {};
  const int n = static_cast<int>(std::lround(recipe.seconds * recipe.sampleRate));
  std::vector<float> out(n);
  const double T = recipe.seconds, step = T / 16, bounce = T / 4;
  // A pentatonic tune of sixteen notes a loop, up from C5.
  const int tune[16] = {0, 4, 7, 9, 12, 9, 7, 4, 2, 7, 9, 12, 14, 12, 9, 7};
  double peak = 0;
  std::vector<double> mix(n);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / recipe.sampleRate;
    double v = 0;
    // The loop before this one still rings at the start: its last notes are heard too.
    for (int wrap = -1; wrap <= 0; ++wrap) {
      // Pitches are semitones above 523.25 Hz, so 12 gives 1046.5 Hz. In a 5 s loop the previous
      // round's last note began at -0.3125 s and is still heard until 0.2875 s.
      for (int k = 0; k < 16; ++k) v += 0.16 * Note(t - (k * step + wrap * T), 523.25 * std::pow(2.0, tune[k] / 12.0));
      for (int k = 0; k < 4; ++k) v += 0.45 * Boing(t - (k * bounce + wrap * T));
    }
    mix[i] = v;
    peak = std::max(peak, std::abs(v));
  }
  // Only ever turns the sound down: a peak of 1.4 gives a gain of 0.5, while a mix that peaks at
  // 0.7 or less is left alone.
  const double gain = peak > 0.7 ? 0.7 / peak : 1;
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(mix[i] * gain);
  return out;
}

namespace {

// A finished Ogg page that owns its bytes, with the time in seconds by which Interleave places it.
struct Page {
  std::vector<uint8_t> bytes;
  double time = 0;
};

// The ogg_page points into the stream's own buffers, which later calls on that stream reuse, so
// header and body are copied at once.
Page Copy(const ogg_page& og, double time) {
  Page p;
  p.bytes.assign(og.header, og.header + og.header_len);
  p.bytes.insert(p.bytes.end(), og.body, og.body + og.body_len);
  p.time = time;
  return p;
}

}  // namespace

namespace {

// One clip's encoders and streams, released together whatever step failed. Each step does
// nothing once a problem has been met.
class ClipEncoder {
 public:
  // Sets up whatever the destructor clears unconditionally, so an encoder can be destroyed after
  // any step. `enc_` and the Vorbis analysis state come later and have their own checks.
  explicit ClipEncoder(const ClipRecipe& recipe) : recipe_(recipe), withSound_(recipe.sampleRate > 0) {
    vorbis_info_init(&vi_);
    vorbis_comment_init(&vc_);
    ogg_stream_init(&vs_, kVideoSerial);
    ogg_stream_init(&as_, kSoundSerial);
  }
  // The block goes before the analysis state, and both before vorbis_info, which the analysis
  // state refers to.
  ~ClipEncoder() {
    if (vorbisReady_) {
      vorbis_block_clear(&vb_);
      vorbis_dsp_clear(&vd_);
    }
    vorbis_comment_clear(&vc_);
    vorbis_info_clear(&vi_);
    ogg_stream_clear(&vs_);
    ogg_stream_clear(&as_);
    if (enc_) th_encode_free(enc_);
  }
  // A copy would release the same library state twice.
  ClipEncoder(const ClipEncoder&) = delete;
  ClipEncoder& operator=(const ClipEncoder&) = delete;

  // Has to succeed before any other step, as those use `enc_` without checking it.
  bool Start() {
    th_info ti;
    th_info_init(&ti);
    // Theora codes whole 16-pixel blocks, so the frame is rounded up: a width of 100 becomes 112.
    // The picture sits at offset 0, 0, which leaves the padding on the right and at the bottom.
    ti.frame_width = (recipe_.width + 15) & ~15;
    ti.frame_height = (recipe_.height + 15) & ~15;
    ti.pic_width = recipe_.width;
    ti.pic_height = recipe_.height;
    ti.pic_x = 0;
    ti.pic_y = 0;
    ti.fps_numerator = recipe_.fps;
    ti.fps_denominator = 1;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    // With no target bitrate the encoder works to the quality below instead.
    ti.target_bitrate = 0;
    ti.quality = std::clamp(recipe_.quality, 0, 63);
    // The low 6 bits of a granule position count the frames since the last keyframe, which bounds
    // the keyframe spacing at 64 frames.
    ti.keyframe_granule_shift = 6;
    enc_ = th_encode_alloc(&ti);
    th_info_clear(&ti);
    return enc_ != nullptr;
  }

  // Headers first: each stream's first header alone on its first page (video's, then sound's),
  // then the other headers, before any data.
  void Headers() {
    th_comment tc;
    th_comment_init(&tc);
    if (th_encode_flushheader(enc_, &tc, &op_) <= 0) problem_ = "the Theora encoder made no headers";
    if (problem_.empty()) {
      // The stream copies the packet, so `op_` can be used again straight away.
      ogg_stream_packetin(&vs_, &op_);
      Flush(vs_, headerPages_);
    }
    ogg_packet comment, code;
    if (problem_.empty() && withSound_) {
      // The analysis state is set up only once these settings are accepted; `vorbisReady_` records
      // that for the destructor.
      if (vorbis_encode_init_vbr(&vi_, 1, recipe_.sampleRate, recipe_.soundQuality) != 0) {
        problem_ = "the Vorbis encoder refused the sound's settings";
      } else {
        vorbis_analysis_init(&vd_, &vi_);
        vorbis_block_init(&vd_, &vb_);
        vorbisReady_ = true;
        ogg_packet id;
        vorbis_analysis_headerout(&vd_, &vc_, &id, &comment, &code);
        ogg_stream_packetin(&as_, &id);
        Flush(as_, headerPages_);
        // Queued but not flushed yet: the sound's first page has to be followed by the video's
        // remaining headers, not come between first pages.
        ogg_stream_packetin(&as_, &comment);
        ogg_stream_packetin(&as_, &code);
      }
    }
    if (problem_.empty()) {
      // Fetches the remaining Theora headers until the encoder returns 0, which it must do before
      // it takes pictures.
      int r;
      while ((r = th_encode_flushheader(enc_, &tc, &op_)) > 0) ogg_stream_packetin(&vs_, &op_);
      if (r < 0) problem_ = "the Theora encoder failed on its headers";
      // Flushing both streams here makes the first data packet of each start on a fresh page, as
      // Ogg requires for these codecs.
      Flush(vs_, headerPages_);
      if (withSound_) Flush(as_, headerPages_);
    }
    th_comment_clear(&tc);
  }

  void Pictures() {
    const int frames = static_cast<int>(std::lround(recipe_.seconds * recipe_.fps));
    // Must round as Start does, since the encoder refuses planes of another size.
    const int fw = (recipe_.width + 15) & ~15, fh = (recipe_.height + 15) & ~15;
    std::vector<uint8_t> Y(static_cast<size_t>(fw) * fh), Cb(static_cast<size_t>(fw / 2) * (fh / 2)),
        Cr(static_cast<size_t>(fw / 2) * (fh / 2));
    for (int i = 0; i < frames && problem_.empty(); ++i) {
      const Canvas c = Paint(recipe_, i);
      // The picture's edge repeated into the encoder's padding.
      auto at = [&](int x, int y) { return c.At(std::min(x, recipe_.width - 1), std::min(y, recipe_.height - 1)); };
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
          double yy, cb, cr;
          ToYCbCr(at(x, y), &yy, &cb, &cr);
          Y[static_cast<size_t>(y) * fw + x] = Byte(yy);
        }
      // Each chroma sample is the mean of a 2 by 2 block of pixels; the bits of `k` pick the
      // column and the row, so k = 3 is the lower right one.
      for (int y = 0; y < fh / 2; ++y)
        for (int x = 0; x < fw / 2; ++x) {
          double sb = 0, sr = 0;
          for (int k = 0; k < 4; ++k) {
            double yy, cb, cr;
            ToYCbCr(at(2 * x + (k & 1), 2 * y + (k >> 1)), &yy, &cb, &cr);
            sb += cb, sr += cr;
          }
          Cb[static_cast<size_t>(y) * (fw / 2) + x] = Byte(sb / 4);
          Cr[static_cast<size_t>(y) * (fw / 2) + x] = Byte(sr / 4);
        }
      th_ycbcr_buffer buf;
      // Width, height, stride and data for Y, Cb and Cr in that order. The planes are packed, so
      // the stride equals the width.
      buf[0] = {fw, fh, fw, Y.data()};
      buf[1] = {fw / 2, fh / 2, fw / 2, Cb.data()};
      buf[2] = {fw / 2, fh / 2, fw / 2, Cr.data()};
      if (th_encode_ycbcr_in(enc_, buf) != 0) {
        problem_ = "the Theora encoder refused frame " + std::to_string(i);
        break;
      }
      // Every packet is taken before the next picture goes in. The flag on the last frame marks
      // the end of the stream.
      int r;
      while ((r = th_encode_packetout(enc_, i == frames - 1, &op_)) > 0) ogg_stream_packetin(&vs_, &op_);
      if (r < 0) problem_ = "the Theora encoder failed on frame " + std::to_string(i);
      TakeVideoPages(false);
    }
    // Pages that are not yet full are held back during the loop and pushed out here.
    if (problem_.empty()) TakeVideoPages(true);
  }

  // Relies on Headers having set up the Vorbis state, and a failure there leaves a problem that
  // stops this step.
  void Sound() {
    if (!problem_.empty() || !withSound_) return;
    const std::vector<float> samples = DrawSound(recipe_);
    constexpr size_t kChunk = 1024;
    for (size_t i = 0; i < samples.size(); i += kChunk) {
      // The last chunk is usually short: 110250 samples make 107 chunks of 1024 and one of 682.
      const size_t n = std::min(kChunk, samples.size() - i);
      float** buffer = vorbis_analysis_buffer(&vd_, static_cast<int>(n));
      std::copy(samples.begin() + i, samples.begin() + i + n, buffer[0]);
      vorbis_analysis_wrote(&vd_, static_cast<int>(n));
      DrainSound(false);
    }
    // Writing zero samples tells Vorbis that the sound has ended, so the final drain also yields
    // the last blocks.
    vorbis_analysis_wrote(&vd_, 0);
    DrainSound(true);
  }

  const std::string& Problem() const { return problem_; }

  // The pages of the two streams in the order of their times, as a player reads them.
  void Interleave(std::vector<uint8_t>* out) const {
    out->clear();
    for (const Page& p : headerPages_) out->insert(out->end(), p.bytes.begin(), p.bytes.end());
    size_t v = 0, a = 0;
    // Takes the page with the earlier time, the video's on a tie; once one stream runs out, the
    // rest of the other follows.
    while (v < videoPages_.size() || a < soundPages_.size()) {
      const bool video =
          a >= soundPages_.size() || (v < videoPages_.size() && videoPages_[v].time <= soundPages_[a].time);
      const Page& p = video ? videoPages_[v++] : soundPages_[a++];
      out->insert(out->end(), p.bytes.begin(), p.bytes.end());
    }
  }

 private:
  // Forces out partly filled pages too. Their time of 0 is never compared, as headers are written
  // before the merge.
  static void Flush(ogg_stream_state& s, std::vector<Page>& pages) {
    ogg_page og;
    while (ogg_stream_flush(&s, &og) > 0) pages.push_back(Copy(og, 0));
  }
  // Takes only the pages libogg considers full, or with `all` whatever is left.
  void TakeVideoPages(bool all) {
    ogg_page og;
    while (all ? ogg_stream_flush(&vs_, &og) > 0 : ogg_stream_pageout(&vs_, &og) > 0) {
      const ogg_int64_t gp = ogg_page_granulepos(&og);
      // A granule position of -1 means no packet ends on the page, as when a big frame spans
      // several. Such a page takes the previous one's time and so keeps its place.
      const double at = gp >= 0 ? th_granule_time(enc_, gp) : (videoPages_.empty() ? 0 : videoPages_.back().time);
      videoPages_.push_back(Copy(og, at));
    }
  }
  // Turns the buffered samples into packets through Vorbis's bitrate manager, then collects pages
  // as TakeVideoPages does, with the same rule for a page without a time.
  void DrainSound(bool all) {
    while (vorbis_analysis_blockout(&vd_, &vb_) == 1) {
      vorbis_analysis(&vb_, nullptr);
      vorbis_bitrate_addblock(&vb_);
      while (vorbis_bitrate_flushpacket(&vd_, &op_)) ogg_stream_packetin(&as_, &op_);
    }
    ogg_page og;
    while (all ? ogg_stream_flush(&as_, &og) > 0 : ogg_stream_pageout(&as_, &og) > 0) {
      const ogg_int64_t gp = ogg_page_granulepos(&og);
      soundPages_.push_back(Copy(og, gp >= 0               ? vorbis_granule_time(&vd_, gp)
                                     : soundPages_.empty() ? 0
                                                           : soundPages_.back().time));
    }
  }

  // The caller's recipe, which must outlive the encoder.
  const ClipRecipe& recipe_;
  const bool withSound_;
  th_enc_ctx* enc_ = nullptr;
  vorbis_info vi_;
  vorbis_dsp_state vd_;
  vorbis_block vb_;
  vorbis_comment vc_;
  bool vorbisReady_ = false;
  ogg_stream_state vs_, as_;
  // Scratch for whichever packet is in hand; its data belongs to the encoder that filled it.
  ogg_packet op_;
  std::vector<Page> headerPages_, videoPages_, soundPages_;
  // Empty while all goes well; otherwise the first failure, which keeps the later steps from
  // encoding.
  std::string problem_;
};

}  // namespace

// `out` is touched only on success, and `error` may be null.
bool EncodeClip(const ClipRecipe& recipe, std::vector<uint8_t>* out, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (recipe.width < 16 || recipe.height < 16 || recipe.width % 2 || recipe.height % 2 || recipe.width > 1920 ||
      recipe.height > 1080)
    return fail("the picture must be even, 16 to 1920 by 16 to 1080 pixels");
  if (recipe.fps < 1 || recipe.fps > 60 || recipe.seconds <= 0 || recipe.seconds > 60)
    return fail("1 to 60 fps, up to 60 s");

  ClipEncoder encoder(recipe);
  if (!encoder.Start()) return fail("the Theora encoder refused the picture's settings");
  // No check is needed between the steps, since a problem met in one makes the next ones idle; it
  // is read once at the end.
  encoder.Headers();
  encoder.Pictures();
  encoder.Sound();
  if (!encoder.Problem().empty()) return fail(encoder.Problem());
  encoder.Interleave(out);
  return true;
}

// Encodes in memory before opening the file, so a refused recipe leaves an existing clip as it
// was.
bool MakeClip(const ClipRecipe& recipe, const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!EncodeClip(recipe, &bytes, error)) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test so that an error in the final flush counts as a failed write.
  f.close();
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace pellumo::clip
