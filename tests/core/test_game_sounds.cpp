// Every sound a view can ask for plays one of the synthesised effects: a name that the synth
// does not know would play nothing, silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/AudioManager.h"
#include "core/SFXState.h"
#include "framework/audio/SoundSynth.h"

TEST(GameSounds, EverySoundStatePlaysAKnownEffect) {
  const auto names = ADVFramework::SoundSynth::EffectNames();
  for (int i = 0; i <= static_cast<int>(SFXState::StickerReward); ++i) {
    const std::string name = AudioManager::EffectName(static_cast<SFXState>(i));
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "state " << i << ": '" << name << "'";
  }
  // The quiz's moments are told apart by ear: a right answer does not sound like a wrong one,
  // a letter placed not like every letter taken back.
  EXPECT_NE(AudioManager::EffectName(SFXState::CorrectAnswer), AudioManager::EffectName(SFXState::WrongAnswer));
  EXPECT_NE(AudioManager::EffectName(SFXState::TileAnswer), AudioManager::EffectName(SFXState::RemoveAnswer));
  EXPECT_NE(AudioManager::EffectName(SFXState::OpenPopUp), AudioManager::EffectName(SFXState::ClosePopUp));
}
