#include "framework/audio/AudioManager.h"

#include "framework/audio/SoundSynth.h"
#include "framework/log/Logger.h"

namespace ADVFramework::Audio {

void AudioManager::Init(platform::IAudio* backend) {
  backend_ = backend;
  loaded_ = 0;
  if (!backend_) return;
  for (const auto& name : SoundSynth::EffectNames()) {
    std::string error;
    if (backend_->LoadEffect(name, SoundSynth::Generate(name), SoundSynth::kSampleRate, &error)) ++loaded_;
    else Logger::Error("audio: " + name + ": " + error);
  }
}

void AudioManager::Play(const std::string& name, float volume) {
  if (backend_) backend_->Play(name, volume);
}

void AudioManager::SetMuted(bool muted) {
  if (backend_) backend_->SetMuted(muted);
}

bool AudioManager::Muted() const { return backend_ ? backend_->Muted() : true; }

}  // namespace ADVFramework::Audio
