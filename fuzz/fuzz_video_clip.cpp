// A clip is a file the game reads and decodes (the test ads' video): any bytes must be refused
// with a reason or played to their end cleanly. Each input is tried as it is, and again with
// every page's checksum made right, so that altered bytes get past the page check and reach the
// Theora and Vorbis decoders. What is played must keep to its clip's shape.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/OggVideoDecoder.h"

namespace {

// Sets the checksum of each whole page found, so that only the pages' contents are wrong.
void FixChecksums(std::vector<uint8_t>& b) {
  for (size_t i = 0; i + 27 <= b.size();) {
    if (b[i] != 'O' || b[i + 1] != 'g' || b[i + 2] != 'g' || b[i + 3] != 'S') {
      ++i;
      continue;
    }
    const size_t segments = b[i + 26];
    if (i + 27 + segments > b.size()) break;
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += b[i + 27 + k];
    const size_t header = 27 + segments;
    if (i + header + body > b.size()) break;
    ogg_page page{b.data() + i, static_cast<long>(header), b.data() + i + header, static_cast<long>(body)};
    ogg_page_checksum_set(&page);
    i += header + body;
  }
}

void Play(std::vector<uint8_t> bytes) {
  platform::desktop::OggVideoLimits limits;
  limits.maxWidth = 640;
  limits.maxHeight = 480;
  limits.maxSeconds = 20;
  platform::desktop::OggVideoDecoder decoder(limits);
  std::string error;
  auto clip = decoder.OpenBytes(std::move(bytes), &error);
  if (!clip) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  const platform::VideoClipInfo info = clip->Info();
  if (info.width < 1 || info.height < 1 || info.width > 640 || info.height > 480 || info.frameCount < 1 ||
      !(info.framesPerSecond > 0))
    __builtin_trap();
  platform::VideoPicture picture, first;
  std::vector<int16_t> sound;
  int frames = 0;
  bool soundOk = true;
  for (;; ++frames) {
    error.clear();
    if (!clip->NextFrame(picture, &error)) {
      if (error.empty() && frames != info.frameCount) __builtin_trap();  // an end is the clip's end
      break;
    }
    if (picture.width != info.width || picture.height != info.height ||
        picture.y.size() != static_cast<size_t>(info.width) * info.height ||
        picture.u.size() != static_cast<size_t>(picture.ChromaWidth()) * picture.ChromaHeight() ||
        picture.v.size() != picture.u.size())
      __builtin_trap();
    if (frames == 0) first = picture;
    if (soundOk) {
      const size_t before = sound.size();
      const double until = (frames + 1) / info.framesPerSecond;
      soundOk = clip->ReadSound(until, sound, &error);
      const size_t most = static_cast<size_t>(until * info.soundRate + 1) * static_cast<size_t>(info.soundChannels);
      if (sound.size() > most || (info.soundRate == 0 && sound.size() != before)) __builtin_trap();
    }
  }
  if (frames == 0) return;
  // A second pass starts as the first did.
  if (!clip->Rewind(&error) || !clip->NextFrame(picture, &error)) return;
  if (picture.y != first.y || picture.u != first.u || picture.v != first.v) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Play(bytes);
  FixChecksums(bytes);
  Play(std::move(bytes));
  return 0;
}
