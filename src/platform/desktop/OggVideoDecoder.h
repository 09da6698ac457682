#pragma once
// Ogg clips with Theora pictures (4:2:0) and, optionally, Vorbis sound, through Debian's libogg,
// libtheora and libvorbis. A clip is read whole into memory and checked before it is played:
// every page's checksum, no page missing, each stream ending with its last page, no bytes
// after the last whole page, headers that decode, and a picture, rate and length within the
// limits. A clip cut short or with altered bytes is refused there with the reason, never
// half-played; a frame that still fails to decode later ends playback with the reason.
// Other streams of the file (a second video, subtitles) are ignored.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Video.h"

namespace platform::desktop {

struct OggVideoLimits {
  size_t maxBytes = 16u << 20;
  int maxWidth = 1920;
  int maxHeight = 1080;
  double maxFramesPerSecond = 120;
  double maxSeconds = 600;
  int maxSoundChannels = 2;
};

class OggVideoDecoder final : public IVideoDecoder {
 public:
  explicit OggVideoDecoder(OggVideoLimits limits = {}) : limits_(limits) {}
  std::unique_ptr<IVideoClip> Open(const std::string& path, std::string* error) override;
  std::unique_ptr<IVideoClip> OpenBytes(std::vector<uint8_t> bytes, std::string* error) override;

 private:
  OggVideoLimits limits_;
};

}  // namespace platform::desktop
