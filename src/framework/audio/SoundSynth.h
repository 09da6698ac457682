#pragma once
// The game's sound effects, made from code rather than shipped as files: small, no licensing,
// and every build produces the same bytes. Output is 16-bit mono PCM at kSampleRate.
#include <cstdint>
#include <string>
#include <vector>

namespace ADVFramework {

class SoundSynth {
 public:
  static constexpr int kSampleRate = 44100;

  // Every name Generate knows, in a fixed order.
  static std::vector<std::string> EffectNames();
  // The samples of one effect; empty for a name not in EffectNames().
  static std::vector<int16_t> Generate(const std::string& name);
};

}  // namespace ADVFramework
