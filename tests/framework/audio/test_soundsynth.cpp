// The synthesised effects: audible but never clipping, silent at both ends, free of offset,
// identical on every run, and each one its own sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/audio/SoundSynth.h"

using ADVFramework::SoundSynth;

namespace {

constexpr int kRate = SoundSynth::kSampleRate;

// Returns the largest magnitude in [from, to). The default end is cut to the sample count, and an
// empty range gives 0. Samples are widened to int, where the magnitude of -32768 fits.
int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

// Sign changes per sample over [from, to): a stand-in for pitch.
double ZeroCrossingRate(const std::vector<int16_t>& s, size_t from, size_t to) {
  // Unlike Peak this does not clamp, so the caller must pass from < to <= s.size(). Zero counts as
  // positive. A steady tone changes sign twice per cycle, so doubling its frequency doubles the
  // result.
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return double(crossings) / double(to - from);
}

}  // namespace

TEST(AudioSoundSynth, KnowsTheGameEffects) {
  // Checks only that these names are present; further effects may be added without touching the
  // list.
  const auto names = SoundSynth::EffectNames();
  for (const char* want : {"tap", "key", "remove", "correct", "wrong", "coin", "reveal", "unlock", "popup", "button"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

TEST(AudioSoundSynth, UnknownNameGivesNoSamples) { EXPECT_TRUE(SoundSynth::Generate("no-such-effect").empty()); }

TEST(AudioSoundSynth, EveryEffectIsShortAndAudibleWithoutClipping) {
  // The decibel limits become sample values: 32767 * 10^(-0.15) is about 23197 for the ceiling,
  // and 32767 * 10^(-1.5) is about 1036 for the floor.
  const int ceiling = int(32767 * std::pow(10.0, -3.0 / 20));  // -3 dBFS
  const int floor = int(32767 * std::pow(10.0, -30.0 / 20));
  for (const auto& name : SoundSynth::EffectNames()) {
    const auto s = SoundSynth::Generate(name);
    ASSERT_FALSE(s.empty()) << name;
    EXPECT_LT(s.size(), size_t(kRate * 1.5)) << name;
    EXPECT_LE(Peak(s), ceiling) << name;
    EXPECT_GE(Peak(s), floor) << name;
  }
}

TEST(AudioSoundSynth, EveryEffectStartsAndEndsInSilence) {
  const size_t edge = kRate / 2000;  // 0.5 ms
  for (const auto& name : SoundSynth::EffectNames()) {
    const auto s = SoundSynth::Generate(name);
    // Keeps the first and last windows from overlapping, and keeps s.size() - edge from wrapping
    // around below zero.
    ASSERT_GT(s.size(), 4 * edge) << name;
    EXPECT_LE(std::abs(int(s.front())), 16) << name;
    EXPECT_LE(std::abs(int(s.back())), 16) << name;
    // A hard start or stop would reach near full level within half a millisecond.
    EXPECT_LT(Peak(s, 0, edge), Peak(s) / 20) << name;
    // The limit scales with the effect's own level: with a peak of 20000, the last half
    // millisecond must stay under 1000.
    EXPECT_LT(Peak(s, s.size() - edge), Peak(s) / 20) << name;
  }
}

TEST(AudioSoundSynth, NoEffectCarriesAnOffset) {
  for (const auto& name : SoundSynth::EffectNames()) {
    const auto s = SoundSynth::Generate(name);
    double sum = 0;
    for (int16_t v : s) sum += v;
    // The mean is measured against the effect's own peak: with a peak of 20000 it must lie within
    // 200 of zero.
    EXPECT_LT(std::abs(sum / double(s.size())), 0.01 * Peak(s)) << name;
  }
}

TEST(AudioSoundSynth, SameSamplesEveryCall) {
  for (const auto& name : SoundSynth::EffectNames())
    EXPECT_EQ(SoundSynth::Generate(name), SoundSynth::Generate(name)) << name;
}

TEST(AudioSoundSynth, EffectsAreDistinct) {
  const auto names = SoundSynth::EffectNames();
  // j starts after i, so each pair is compared once and no effect is compared with itself.
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      EXPECT_NE(SoundSynth::Generate(names[i]), SoundSynth::Generate(names[j])) << names[i] << " vs " << names[j];
}

TEST(AudioSoundSynth, CorrectRisesInPitch) {
  const auto s = SoundSynth::Generate("correct");
  // Comparing the outer thirds leaves the middle out. The last third also takes the samples left
  // over by the division, which does no harm because the rate is per sample. The 1.2 asks for a
  // clear rise, not a chance difference.
  const size_t third = s.size() / 3;
  EXPECT_GT(ZeroCrossingRate(s, 2 * third, s.size()), 1.2 * ZeroCrossingRate(s, 0, third));
}

TEST(AudioSoundSynth, WrongFallsInPitch) {
  const auto s = SoundSynth::Generate("wrong");
  const size_t third = s.size() / 3;
  // No margin is asked for here: any drop in the rate is enough.
  EXPECT_LT(ZeroCrossingRate(s, 2 * third, s.size()), ZeroCrossingRate(s, 0, third));
}

TEST(AudioSoundSynth, EffectLengthsFitTheirRoles) {
  auto seconds = [](const char* name) { return double(SoundSynth::Generate(name).size()) / kRate; };
  EXPECT_LT(seconds("tap"), 0.1);
  EXPECT_LT(seconds("key"), 0.15);
  EXPECT_GT(seconds("correct"), 0.3);
  EXPECT_GT(seconds("unlock"), seconds("correct"));
}
