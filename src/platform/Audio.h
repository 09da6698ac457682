#pragma once
// Short sound effects: the game loads each one once as mono samples, then plays it by name.
// Playback is fire-and-forget; a sound that cannot play is never an error the game must handle.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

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
};

}  // namespace platform
