#include "core/AudioManager.h"

#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "framework/audio/AudioManager.h"

void AudioManager::Init(Main& inMain) { main = &inMain; }

const char* AudioManager::EffectName(SFXState state) {
  switch (state) {
    case SFXState::Tap: return "tap";
    case SFXState::Key: return "key";
    case SFXState::Remove: return "remove";
    case SFXState::Button: return "button";
    case SFXState::Correct: return "correct";
    case SFXState::Wrong: return "wrong";
    case SFXState::Coin: return "coin";
    case SFXState::Reveal: return "reveal";
    case SFXState::Unlock: return "unlock";
    case SFXState::PopUp: return "popup";
  }
  return "";
}

void AudioManager::Play(SFXState state) {
  // The player's sound setting decides at every play, so switching it takes effect at once.
  if (!main || main->userData.soundOff) return;
  ADV::Audio().Play(EffectName(state));
}

void AudioManager::OnEnable() {
  GameEvents::add_onPlayAudioEvent(GameEvents::onPlayAudioEventHandler::Bind<&AudioManager::Play>(this));
}

void AudioManager::OnDisable() {
  GameEvents::remove_onPlayAudioEvent(GameEvents::onPlayAudioEventHandler::Bind<&AudioManager::Play>(this));
}
