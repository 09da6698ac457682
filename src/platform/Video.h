#pragma once
// Video clips, seen from the game: a clip is opened whole (it is checked before anything of it
// is decoded), then its pictures are decoded one after another and its sound in stretches up to
// a time, as playback asks for them. Decoding is done on the caller's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct VideoClipInfo {
  int width = 0;  // the picture, in pixels
  int height = 0;
  double framesPerSecond = 0;
  int frameCount = 0;
  int soundRate = 0;      // samples a second; 0: the clip has no sound
  int soundChannels = 0;  // 1 or 2; samples are interleaved

  double Seconds() const { return framesPerSecond > 0 ? frameCount / framesPerSecond : 0; }
};

// One decoded picture, Y'CbCr 4:2:0 (BT.601, video range), each plane without padding: y is
// width × height, u and v are ceil(width / 2) × ceil(height / 2).
struct VideoPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;

  int ChromaWidth() const { return (width + 1) / 2; }
  int ChromaHeight() const { return (height + 1) / 2; }
};

class IVideoClip {
 public:
  virtual ~IVideoClip() = default;
  virtual const VideoClipInfo& Info() const = 0;
  // Decodes the next frame into `out` (frame i is shown at i / framesPerSecond). False at the
  // clip's end, with `error` left empty, or when the frame cannot be decoded, with the reason.
  virtual bool NextFrame(VideoPicture& out, std::string* error) = 0;
  // Appends the sound from where it stands up to `untilSeconds` of the clip (interleaved
  // 16-bit samples; fewer at the sound's end). False, with the reason, when it cannot be decoded.
  virtual bool ReadSound(double untilSeconds, std::vector<int16_t>& out, std::string* error) = 0;
  // Back to the first frame and the first sample.
  virtual bool Rewind(std::string* error) = 0;
};

class IVideoDecoder {
 public:
  virtual ~IVideoDecoder() = default;
  // The clip in the file at `path`; null, with the reason, when it cannot be read or is not a
  // whole, undamaged clip of a kind this decoder plays.
  virtual std::unique_ptr<IVideoClip> Open(const std::string& path, std::string* error) = 0;
  // The same, from bytes in memory.
  virtual std::unique_ptr<IVideoClip> OpenBytes(std::vector<uint8_t> bytes, std::string* error) = 0;
};

}  // namespace platform
