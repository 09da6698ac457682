#pragma once
// The framework's sound player: loads the synthesised effects once, then plays them by name.
#include <string>

#include "platform/Audio.h"

namespace ADVFramework::Audio {

class AudioManager {
 public:
  // Loads every effect into `backend` (none: silent).
  void Init(platform::IAudio* backend);
  void Play(const std::string& name, float volume = 1);
  void SetMuted(bool muted);
  bool Muted() const;
  int LoadedCount() const { return loaded_; }

 private:
  platform::IAudio* backend_ = nullptr;
  int loaded_ = 0;
};

}  // namespace ADVFramework::Audio
