#pragma once
// Audio that makes no sound and remembers what it was asked to play, so tests can check which
// effects the game triggers and when, and counts the samples handed to its streams (one open at
// a time, as on the desktop; what is queued counts as played at once).
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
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

  std::unique_ptr<IAudioStream> OpenStream(int rate, int channels, std::string* error) override {
    if (rate <= 0 || channels < 1 || channels > 2) {
      if (error) *error = "a stream needs a rate and 1 or 2 channels";
      return nullptr;
    }
    if (streamOpen_) {
      if (error) *error = "a sound stream is already playing";
      return nullptr;
    }
    streamOpen_ = true;
    ++streamsOpened_;
    streamRate_ = rate;
    streamChannels_ = channels;
    return std::make_unique<Stream>(*this);
  }
  // Samples handed to streams, all channels counted, since the start.
  int64_t StreamedSamples() const { return streamed_; }
  bool StreamOpen() const { return streamOpen_; }
  int StreamsOpened() const { return streamsOpened_; }
  int StreamRate() const { return streamRate_; }
  int StreamChannels() const { return streamChannels_; }

 private:
  class Stream final : public IAudioStream {
   public:
    explicit Stream(SilentAudio& audio) : audio_(audio) {}
    ~Stream() override { audio_.streamOpen_ = false; }
    void Queue(const int16_t*, size_t count) override { audio_.streamed_ += static_cast<int64_t>(count); }
    double QueuedSeconds() const override { return 0; }

   private:
    SilentAudio& audio_;
  };

  std::map<std::string, size_t> effects_;  // name → sample count
  std::set<std::string> reportedUnknown_;
  std::vector<Played> played_;
  bool muted_ = false;
  int stopCount_ = 0;
  bool streamOpen_ = false;
  int streamsOpened_ = 0;
  int streamRate_ = 0;
  int streamChannels_ = 0;
  int64_t streamed_ = 0;
};

}  // namespace platform::headless
