/*
 * Supplies a platform audio backend with synthesised effects and passes playback on to it. Init
 * either declares the effect names to a backend that is not audible, or starts a thread that
 * generates all the samples. The first Play or LoadedCount afterwards blocks until that thread is
 * done and loads its result on the calling thread. Until Init supplies a backend, Play does
 * nothing and Muted answers true.
 */
#include "framework/audio/AudioManager.h"

#include "framework/audio/SoundSynth.h"
#include "framework/log/Logger.h"

namespace ADVFramework::Audio {

AudioManager::~AudioManager() {
  if (making_.valid()) making_.wait();
}

void AudioManager::Init(platform::IAudio* backend) {
  if (making_.valid()) making_.wait();
  making_ = {};
  backend_ = backend;
  loaded_ = 0;
  if (!backend_) return;
  if (!backend_->Audible()) {
    for (const auto& name : SoundSynth::EffectNames())
      if (backend_->DeclareEffect(name)) ++loaded_;
    return;
  }
  // Pure computation over its own data: nothing is shared with the main thread until get().
  making_ = std::async(std::launch::async, [] {
    Effects effects;
    for (const auto& name : SoundSynth::EffectNames()) effects.emplace_back(name, SoundSynth::Generate(name));
    return effects;
  });
}

void AudioManager::TakeEffects() {
  // get() leaves the future invalid, so the samples are loaded once per Init and later calls stop
  // here.
  if (!making_.valid()) return;
  for (auto& [name, samples] : making_.get()) {
    std::string error;
    if (backend_->LoadEffect(name, samples, SoundSynth::kSampleRate, &error)) ++loaded_;
    else Logger::Error("audio: " + name + ": " + error);
  }
}

void AudioManager::Play(const std::string& name, float volume) {
  if (!backend_) return;
  TakeEffects();
  backend_->Play(name, volume);
}

void AudioManager::SetMuted(bool muted) {
  if (backend_) backend_->SetMuted(muted);
}

bool AudioManager::Muted() const { return backend_ ? backend_->Muted() : true; }

int AudioManager::LoadedCount() {
  if (backend_) TakeEffects();
  return loaded_;
}

}  // namespace ADVFramework::Audio
