#pragma once
// Audio that makes no sound and remembers what it was asked to play, so tests can check which
// effects the game triggers and when.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Diagnostics.h"

namespace platform::headless {

class SilentAudio final : public IAudio {
 public:
  struct Played {
    std::string name;
    float volume = 1;
  };

  bool LoadEffect(const std::string& name, const std::vector<int16_t>& monoSamples, int sampleRate,
                  std::string* error) override {
    if (monoSamples.empty() || sampleRate <= 0) {
      if (error) *error = "effect '" + name + "' has no samples or no sample rate";
      return false;
    }
    effects_[name] = monoSamples.size();
    return true;
  }

  // Nothing is heard, so the game need not make the samples: a name is enough.
  bool Audible() const override { return false; }
  bool DeclareEffect(const std::string& name) override {
    effects_[name] = 0;
    return true;
  }

  void Play(const std::string& name, float volume = 1) override {
    if (muted_) return;
    if (!effects_.count(name)) {
      if (reportedUnknown_.insert(name).second)
        ReportError(ErrorCategory::Device, "audio: no effect named '" + name + "'");
      return;
    }
    played_.push_back({name, std::clamp(volume, 0.0f, 1.0f)});
  }
  void SetMuted(bool muted) override { muted_ = muted; }
  bool Muted() const override { return muted_; }
  void StopAll() override { ++stopCount_; }

  // Every effect that would have been heard, in order.
  const std::vector<Played>& PlayedEffects() const { return played_; }
  void ClearPlayed() { played_.clear(); }
  bool Loaded(const std::string& name) const { return effects_.count(name) != 0; }
  // Samples given for the effect (0 when it was only named).
  size_t SampleCount(const std::string& name) const {
    auto it = effects_.find(name);
    return it == effects_.end() ? 0 : it->second;
  }
  int StopCount() const { return stopCount_; }

 private:
  std::map<std::string, size_t> effects_;  // name → sample count
  std::set<std::string> reportedUnknown_;
  std::vector<Played> played_;
  bool muted_ = false;
  int stopCount_ = 0;
};

}  // namespace platform::headless
