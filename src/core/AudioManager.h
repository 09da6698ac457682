#pragma once
// The game's sound effects: plays what views ask for through OnAudioPlay, unless the player
// turned the sound off.
#include "core/SFXState.h"
#include "framework/scene/Behaviour.h"

class SystemHost;

class AudioManager : public ADVFramework::Behaviour {
 public:
  void Init(SystemHost& inMain);
  void Play(SFXState state);
  static const char* EffectName(SFXState state);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  SystemHost* main = nullptr;
};
