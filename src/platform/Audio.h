#pragma once
// Short sound effects: the game loads each one once as mono samples, then plays it by name.
// Playback is fire-and-forget; a sound that cannot play is never an error the game must handle.
// A video's sound is a stream instead: samples fed as they are decoded, played as they come.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Sound the caller keeps feeding; what is queued plays in order, mixed with the effects, and
// stops when the stream is destroyed. Muting the audio silences it too (it still plays on).
class IAudioStream {
 public:
  virtual ~IAudioStream() = default;
  // Interleaved 16-bit samples, at the rate and channel count the stream was opened with.
  virtual void Queue(const int16_t* samples, size_t count) = 0;
  // Seconds queued and not played yet.
  virtual double QueuedSeconds() const = 0;
};

class IAudio {
 public:
  virtual ~IAudio() = default;
  // Stores (or replaces) the effect under `name`; false (with a reason) when the samples are
  // empty, the rate is not positive or the backend refused them.
  virtual bool LoadEffect(const std::string& name, const std::vector<int16_t>& monoSamples, int sampleRate,
                          std::string* error) = 0;
  // volume 0..1, clamped. Does nothing while muted. A name never loaded is reported through
  // ReportError the first time it is asked for, so a typo shows up without flooding the log.
  virtual void Play(const std::string& name, float volume = 1) = 0;
  virtual void SetMuted(bool muted) = 0;
  virtual bool Muted() const = 0;
  virtual void StopAll() = 0;
  // Whether what is played is heard. A backend that is not heard needs no samples: the game
  // only names its effects (DeclareEffect) and skips making them.
  virtual bool Audible() const { return true; }
  // Makes `name` playable without samples; only for a backend that is not Audible.
  virtual bool DeclareEffect(const std::string& name) { return false; }
  // A stream of `channels` (1 or 2) at `rate` samples a second; null, with the reason, when the
  // backend has none (one plays at a time).
  virtual std::unique_ptr<IAudioStream> OpenStream(int rate, int channels, std::string* error) {
    if (error) *error = "this audio plays no streams";
    return nullptr;
  }
};

}  // namespace platform
