#pragma once
// The framework's sound player: plays the synthesised effects by name.
//
// Making the effects takes tens of milliseconds, so it is kept off the boot: a backend that is
// heard gets them made on a thread of their own and handed over at the first play (which waits
// for them only if it comes that early); a backend that makes no sound (headless) is only told
// their names and never gets samples.
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/Audio.h"

namespace ADVFramework::Audio {

class AudioManager {
 public:
  AudioManager() = default;
  ~AudioManager();
  AudioManager(const AudioManager&) = delete;
  AudioManager& operator=(const AudioManager&) = delete;

  // Starts making every effect for `backend` (none: silent).
  void Init(platform::IAudio* backend);
  void Play(const std::string& name, float volume = 1);
  void SetMuted(bool muted);
  bool Muted() const;
  // Effects the backend can play; waits for them to be made.
  int LoadedCount();

 private:
  using Effects = std::vector<std::pair<std::string, std::vector<int16_t>>>;
  // Hands the made effects to the backend, once (main thread).
  void TakeEffects();

  platform::IAudio* backend_ = nullptr;
  std::future<Effects> making_;
  int loaded_ = 0;
};

}  // namespace ADVFramework::Audio
