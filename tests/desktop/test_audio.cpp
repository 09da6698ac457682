// Audio through SDL_mixer on SDL's dummy driver (no sound card needed), and the headless
// audio tests use in its place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/AudioManager.h"
#include "framework/audio/SoundSynth.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/headless/SilentAudio.h"

using ADVFramework::SoundSynth;
using platform::desktop::SdlAudio;
using platform::headless::SilentAudio;

namespace {

// Collects ReportError messages for the test's lifetime.
struct ErrorCapture {
  // The handler keeps a pointer to this object, so the capture has to stay where it was built
  // until its destructor clears the handler. A local declared after the audio object is destroyed
  // first, which unhooks it before the audio shuts down.
  std::vector<std::string> messages;
  ErrorCapture() {
    // Each message arrives as a string_view and is copied into a std::string, so it can be read
    // after the reporting call has returned.
    platform::SetErrorHandler([this](std::string_view m) { messages.emplace_back(m); });
  }
  ~ErrorCapture() { platform::SetErrorHandler(nullptr); }
};

// Sets the driver variable before Open, because SDL reads it when its audio starts; the final 1
// overwrites a value already in the environment. A failed open is recorded as a non-fatal failure
// and null is returned, so callers assert on the result before using it.
std::unique_ptr<SdlAudio> OpenDummy() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto audio = SdlAudio::Open(&error);
  EXPECT_NE(audio, nullptr) << error;
  return audio;
}

// Passes a null from OpenDummy straight on, leaving the caller's ASSERT_NE to stop the test. A
// failed load is only recorded, so one run names every effect that was refused.
std::unique_ptr<SdlAudio> OpenWithAllEffects() {
  auto audio = OpenDummy();
  if (!audio) return audio;
  for (const auto& name : SoundSynth::EffectNames()) {
    std::string error;
    EXPECT_TRUE(audio->LoadEffect(name, SoundSynth::Generate(name), SoundSynth::kSampleRate, &error)) << name << ": " << error;
  }
  return audio;
}

}  // namespace

TEST(AudioSdl, OpensOnTheDummyDriverAndLoadsEveryEffect) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  EXPECT_GT(audio->DeviceRate(), 0);
  EXPECT_GT(audio->DeviceChannels(), 0);
  EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST(AudioSdl, OnlyOneOpenAtATime) {
  auto first = OpenDummy();
  ASSERT_NE(first, nullptr);
  std::string error;
  EXPECT_EQ(SdlAudio::Open(&error), nullptr);
  EXPECT_FALSE(error.empty());
  // Destroying the first instance has to release the device, or the open on the next line would be
  // refused just as the second one was.
  first.reset();
  EXPECT_NE(OpenDummy(), nullptr);
}

TEST(AudioSdl, RejectsEmptyEffect) {
  auto audio = OpenDummy();
  ASSERT_NE(audio, nullptr);
  std::string error;
  // Two separate refusals are checked: no samples at a valid rate, then three valid samples at a
  // rate of 0.
  EXPECT_FALSE(audio->LoadEffect("empty", {}, SoundSynth::kSampleRate, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(audio->LoadEffect("norate", {1, 2, 3}, 0, &error));
}

TEST(AudioSdl, PlayingAKnownEffectOccupiesAChannelUntilStopped) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  audio->Play("unlock");
  // The count is read straight after Play, so the effect has to hold its channel by the time the
  // call returns. StopAll is held to the same: the count is 0 at once.
  EXPECT_GE(audio->PlayingCount(), 1);
  audio->StopAll();
  EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST(AudioSdl, OverlappingPlaysUseSeparateChannels) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  audio->Play("unlock");
  // Playing the same name again must add a voice, not restart the first: two "unlock" and one
  // "correct" make at least 3 channels in use.
  audio->Play("unlock", 0.5f);
  audio->Play("correct");
  EXPECT_GE(audio->PlayingCount(), 3);
  audio->StopAll();
}

TEST(AudioSdl, MutedPlayIsSilentAndUnmutingRestoresPlay) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  audio->SetMuted(true);
  EXPECT_TRUE(audio->Muted());
  audio->Play("unlock");
  EXPECT_EQ(audio->PlayingCount(), 0);
  audio->SetMuted(false);
  EXPECT_FALSE(audio->Muted());
  audio->Play("unlock");
  EXPECT_GE(audio->PlayingCount(), 1);
  audio->StopAll();
}

TEST(AudioSdl, UnknownEffectIsReportedOnceAndPlaysNothing) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  ErrorCapture errors;
  audio->Play("no-such-effect");
  // The repeat is what tests the once-only rule: two plays of the same missing name must leave
  // exactly one message, and that message must contain the name.
  audio->Play("no-such-effect");
  EXPECT_EQ(audio->PlayingCount(), 0);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("no-such-effect"), std::string::npos);
}

TEST(AudioSdl, ReloadingAnEffectReplacesIt) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  // Starts the old sound so that the reload below happens while a channel is using it. The count
  // of 0 afterwards shows that loading stopped that channel and did not start the new sound.
  audio->Play("unlock");
  std::string error;
  // Replacing a sound that is mid-play must not leave a channel reading freed samples.
  ASSERT_TRUE(audio->LoadEffect("unlock", SoundSynth::Generate("tap"), SoundSynth::kSampleRate, &error)) << error;
  EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST(AudioSilent, RecordsWhatWasPlayedUnlessMuted) {
  SilentAudio audio;
  std::string error;
  ASSERT_TRUE(audio.LoadEffect("tap", SoundSynth::Generate("tap"), SoundSynth::kSampleRate, &error));
  // Three plays leave two records: 0.5 is kept as given, the muted play is dropped, and 3.0 is
  // stored as 1.0.
  audio.Play("tap", 0.5f);
  audio.SetMuted(true);
  audio.Play("tap");
  audio.SetMuted(false);
  audio.Play("tap", 3.0f);
  ASSERT_EQ(audio.PlayedEffects().size(), 2u);
  EXPECT_FLOAT_EQ(audio.PlayedEffects()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(audio.PlayedEffects()[1].volume, 1.0f);  // clamped
}

TEST(AudioSilent, UnknownEffectIsReportedOnce) {
  SilentAudio audio;
  ErrorCapture errors;
  audio.Play("ghost");
  audio.Play("ghost");
  EXPECT_TRUE(audio.PlayedEffects().empty());
  EXPECT_EQ(errors.messages.size(), 1u);
}

// The effects are made off the boot: for audio that is heard, on a thread of their own and
// handed over at the first play; for audio that makes no sound, not at all.
TEST(AudioManager, AudibleBackendGetsEveryEffectByTheFirstPlay) {
  // The backend is declared before the manager, which is given only a raw pointer to it. Locals
  // are destroyed in reverse order, so the backend outlives the manager.
  auto audio = OpenDummy();
  ASSERT_NE(audio, nullptr);
  ADVFramework::Audio::AudioManager manager;
  manager.Init(audio.get());
  // Both checks follow at once, so this first play cannot return until all the effects have been
  // handed over and "coin" has started, however far the making had got.
  manager.Play("coin");
  EXPECT_EQ(audio->PlayingCount(), 1);
  EXPECT_EQ(manager.LoadedCount(), static_cast<int>(SoundSynth::EffectNames().size()));
}

TEST(AudioManager, SilentBackendIsToldTheNamesAndNeverGetsSamples) {
  SilentAudio audio;
  ADVFramework::Audio::AudioManager manager;
  manager.Init(&audio);
  for (const auto& name : SoundSynth::EffectNames()) {
    // A name can count as loaded with 0 samples, which is what lets Play below record "tap"
    // without reporting it as unknown.
    EXPECT_TRUE(audio.Loaded(name)) << name;
    EXPECT_EQ(audio.SampleCount(name), 0u) << name;
  }
  manager.Play("tap", 0.5f);
  ASSERT_EQ(audio.PlayedEffects().size(), 1u);
  EXPECT_EQ(audio.PlayedEffects()[0].name, "tap");
}

TEST(AudioManager, ReInitWithAnotherBackendWhileEffectsAreBeingMade) {
  auto audible = OpenDummy();
  ASSERT_NE(audible, nullptr);
  SilentAudio silent;
  ADVFramework::Audio::AudioManager manager;
  manager.Init(audible.get());
  // Runs while the first Init's effects may still be in the making. From here plays go to the
  // silent backend only, and its sample count of 0 shows that it received none of that work.
  manager.Init(&silent);  // the effects made for the first are not handed to the second
  manager.Play("tap");
  EXPECT_EQ(audible->PlayingCount(), 0);
  ASSERT_EQ(silent.PlayedEffects().size(), 1u);
  EXPECT_EQ(silent.SampleCount("tap"), 0u);
}
