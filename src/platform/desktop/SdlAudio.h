#pragma once
// Sound effects through SDL_mixer. Each effect is converted once, at load, to the device's
// format, so playing is only a channel pick. Only one may be open at a time: SDL_mixer's
// device and channels are process-wide.
//
// A stream (a video's sound) is SDL_mixer's music hook: its samples are converted to the
// device's rate and channels (SDL_AudioStream) as they are queued, and the device's thread
// takes them under the stream's lock, before the effects are mixed over them. One at a time.
//
// alsa-lib prints its own diagnostics to standard error (eight lines for a machine without a
// sound card); they are kept off the terminal. Those of a failed open are summed up in the one
// reason Open gives; the others are dropped, as SDL reports what fails.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Audio.h"

struct Mix_Chunk;
struct SDL_Thread;

namespace platform::desktop {

class SdlAudio final : public IAudio {
 public:
  static constexpr int kChannels = 16;  // simultaneous effects; a burst beyond this drops sounds

  // nullptr with a reason when there is no usable audio device; the game then runs silent.
  // SDL_AUDIODRIVER picks the driver ("dummy" or "disk" for machines without sound).
  static std::unique_ptr<SdlAudio> Open(std::string* error);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool LoadEffect(const std::string& name, const std::vector<int16_t>& monoSamples, int sampleRate,
                  std::string* error) override;
  void Play(const std::string& name, float volume = 1) override;
  void SetMuted(bool muted) override;
  bool Muted() const override { return muted_; }
  void StopAll() override;

  // Channels currently sounding.
  int PlayingCount() const;
  // What the device actually opened with.
  int DeviceRate() const { return rate_; }
  int DeviceChannels() const { return channels_; }

  std::unique_ptr<IAudioStream> OpenStream(int rate, int channels, std::string* error) override;

  struct StreamState;

 private:
  SdlAudio() = default;

  std::weak_ptr<StreamState> stream_;

  std::map<std::string, Mix_Chunk*> chunks_;
  std::set<std::string> reportedUnknown_;
  bool audioStarted_ = false;
  bool mixerOpen_ = false;
  bool muted_ = false;
  int rate_ = 0;
  int channels_ = 0;
};

// A sound device opened on a thread of its own: opening one costs about a tenth of a second
// (the driver probes the sound server or the cards), which the first frame does not wait for.
// Effects loaded meanwhile are kept and handed to the device once it is open, with the mute.
// A sound played before then is dropped, not queued: it marks a moment already past (a tap, a
// screen's entrance), and played late it would be out of step with what it marks. A stream
// (a video's sound) waits for the open, as a video never starts on the first frame.
class OpeningAudio final : public IAudio {
 public:
  using Opener = std::function<std::unique_ptr<IAudio>(std::string* error)>;
  // The open starts at once. A failed open is reported once, and the game plays silent.
  explicit OpeningAudio(Opener open);
  // The device as SdlAudio::Open makes it.
  static std::unique_ptr<OpeningAudio> Start();
  ~OpeningAudio() override;
  OpeningAudio(const OpeningAudio&) = delete;
  OpeningAudio& operator=(const OpeningAudio&) = delete;

  bool LoadEffect(const std::string& name, const std::vector<int16_t>& monoSamples, int sampleRate,
                  std::string* error) override;
  void Play(const std::string& name, float volume = 1) override;
  void SetMuted(bool muted) override;
  bool Muted() const override { return muted_; }
  void StopAll() override;
  bool Audible() const override;
  std::unique_ptr<IAudioStream> OpenStream(int rate, int channels, std::string* error) override;

  // The open device, once the open is over (never waits); nullptr while opening or without one.
  IAudio* Device();
  // Waits for the open to end; the device or nullptr.
  IAudio* WaitForDevice();
  // Effects kept for the device, not yet handed over.
  size_t KeptEffects() const { return kept_.size(); }

 private:
  IAudio* HandOver();
  static int Run(void* self);
  void Join();

  struct Kept {
    std::string name;
    std::vector<int16_t> samples;
    int rate = 0;
  };
  std::vector<Kept> kept_;
  std::unique_ptr<IAudio> device_;  // written by the thread before `opened_`
  std::string error_;
  std::atomic<bool> opened_{false};
  bool handedOver_ = false;
  bool muted_ = false;
  Opener open_;
  SDL_Thread* thread_ = nullptr;
};

}  // namespace platform::desktop
