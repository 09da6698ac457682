/*
 * Turns sound requests raised on GameEvents into named effects on the framework's audio manager.
 * While enabled, the behaviour is subscribed to the play event; each request passes the player's
 * sound setting, is mapped to an effect name and goes to ADV::Audio(). Init has to supply the host
 * first, because the setting is read through it.
 */
#include "core/AudioManager.h"

#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/SystemHost.h"
#include "data/UserData.h"
#include "framework/audio/AudioManager.h"

void AudioManager::Init(SystemHost& inMain) { main = &inMain; }

// Several states share one effect: Key and TileAnswer both give "key", while Button, CloseButton
// and OK all give "button".
const char* AudioManager::EffectName(SFXState state) {
  switch (state) {
    case SFXState::Tap:
      return "tap";
    case SFXState::Key:
      return "key";
    case SFXState::Remove:
      return "remove";
    case SFXState::Button:
      return "button";
    case SFXState::Correct:
      return "correct";
    case SFXState::Wrong:
      return "wrong";
    case SFXState::Coin:
      return "coin";
    case SFXState::Reveal:
      return "reveal";
    case SFXState::Unlock:
      return "unlock";
    case SFXState::PopUp:
      return "popup";
    case SFXState::ScrambleAppear:
      return "scramble";
    case SFXState::TileAnswer:
      return "key";
    case SFXState::WrongAnswer:
      return "wrong";
    case SFXState::CorrectAnswer:
      return "correct";
    case SFXState::RemoveAnswer:
      return "remove";
    case SFXState::SpendCoins:
      return "spend";
    case SFXState::RevealBooster:
      return "reveal";
    case SFXState::SkipBooster:
      return "skip";
    case SFXState::OpenPopUp:
      return "popup";
    case SFXState::ClosePopUp:
      return "close";
    case SFXState::CloseButton:
      return "button";
    case SFXState::OK:
      return "button";
    case SFXState::CoinCollect:
      return "coin";
    case SFXState::StickerReward:
      return "unlock";
  }
  // A value outside the enum, possible through an integer cast, ends up here with an empty name.
  return "";
}

// Before Init there is no player to ask, so the request is dropped without touching ADV::Audio().
void AudioManager::Play(SFXState state) {
  // The player's sound setting decides at every play, so switching it takes effect at once.
  if (!main || main->Player().soundOff) return;
  ADV::Audio().Play(EffectName(state));
}

void AudioManager::OnEnable() {
  GameEvents::add_onPlayAudioEvent(GameEvents::onPlayAudioEventHandler::Bind<&AudioManager::Play>(this));
}

void AudioManager::OnDisable() {
  // Binds the same method and object as OnEnable, so the removal names that very subscription.
  GameEvents::remove_onPlayAudioEvent(GameEvents::onPlayAudioEventHandler::Bind<&AudioManager::Play>(this));
}
