// Audio through SDL_mixer on SDL's dummy driver (no sound card needed), and the headless
// audio tests use in its place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/audio/AudioManager.h"
#include "framework/audio/SoundSynth.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/headless/SilentAudio.h"
#include "support/TempDir.h"

using ADVFramework::SoundSynth;
using platform::desktop::SdlAudio;
using platform::headless::SilentAudio;

namespace {

// Collects ReportError messages for the test's lifetime.
struct ErrorCapture {
  std::vector<std::string> messages;
  ErrorCapture() {
    platform::SetErrorHandler([this](std::string_view m) { messages.emplace_back(m); });
  }
  ~ErrorCapture() { platform::SetErrorHandler(nullptr); }
};

std::unique_ptr<SdlAudio> OpenDummy() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto audio = SdlAudio::Open(&error);
  EXPECT_NE(audio, nullptr) << error;
  return audio;
}

std::unique_ptr<SdlAudio> OpenWithAllEffects() {
  auto audio = OpenDummy();
  if (!audio) return audio;
  for (const auto& name : SoundSynth::EffectNames()) {
    std::string error;
    EXPECT_TRUE(audio->LoadEffect(name, SoundSynth::Generate(name), SoundSynth::kSampleRate, &error))
        << name << ": " << error;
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
  first.reset();
  EXPECT_NE(OpenDummy(), nullptr);
}

TEST(AudioSdl, RejectsEmptyEffect) {
  auto audio = OpenDummy();
  ASSERT_NE(audio, nullptr);
  std::string error;
  EXPECT_FALSE(audio->LoadEffect("empty", {}, SoundSynth::kSampleRate, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(audio->LoadEffect("norate", {1, 2, 3}, 0, &error));
}

TEST(AudioSdl, PlayingAKnownEffectOccupiesAChannelUntilStopped) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  audio->Play("unlock");
  EXPECT_GE(audio->PlayingCount(), 1);
  audio->StopAll();
  EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST(AudioSdl, OverlappingPlaysUseSeparateChannels) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  audio->Play("unlock");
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
  audio->Play("no-such-effect");
  EXPECT_EQ(audio->PlayingCount(), 0);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("no-such-effect"), std::string::npos);
}

TEST(AudioSdl, ReloadingAnEffectReplacesIt) {
  auto audio = OpenWithAllEffects();
  ASSERT_NE(audio, nullptr);
  audio->Play("unlock");
  std::string error;
  // Replacing a sound that is mid-play must not leave a channel reading freed samples.
  ASSERT_TRUE(audio->LoadEffect("unlock", SoundSynth::Generate("tap"), SoundSynth::kSampleRate, &error)) << error;
  EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST(AudioSdl, AStreamPlaysWhatIsQueuedOneStreamAtATime) {
  auto audio = OpenDummy();
  ASSERT_NE(audio, nullptr);
  std::string error;
  auto stream = audio->OpenStream(22050, 1, &error);
  ASSERT_NE(stream, nullptr) << error;
  EXPECT_EQ(audio->OpenStream(22050, 1, &error), nullptr);
  EXPECT_NE(error.find("already playing"), std::string::npos) << error;
  EXPECT_EQ(audio->OpenStream(22050, 3, &error), nullptr);

  std::vector<int16_t> tone(22050 / 2);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / 22050));
  stream->Queue(tone.data(), tone.size());
  // Converted to the device's rate and channels: still half a second of sound, less the buffer
  // or two the device may have taken already.
  EXPECT_LE(stream->QueuedSeconds(), 0.5 + 1e-3);
  EXPECT_GE(stream->QueuedSeconds(), 0.5 - 2 * 1024.0 / audio->DeviceRate());
  // The device's thread takes it as it plays, muted or not.
  audio->SetMuted(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (stream->QueuedSeconds() > 0.4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_LE(stream->QueuedSeconds(), 0.4);
  // Gone, it leaves room for the next.
  stream.reset();
  EXPECT_NE(audio->OpenStream(44100, 2, &error), nullptr) << error;
}

// A machine without a sound device: alsa-lib would print its own lines on the terminal; the
// one reason says why, with alsa-lib's word on it, and the terminal gets nothing from it.
TEST(AudioSdl, WithoutASoundDeviceOneReasonSaysWhyAndAlsaPrintsNothing) {
  testsupport::TempDir dir;
  const std::string config = dir.File("asound.conf");
  std::ofstream(config) << "pcm.!default { type hw card \"nosuchcard\" }\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  const std::string caught = dir.File("stderr.txt");
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 2);
  std::string error;
  auto audio = SdlAudio::Open(&error);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  unsetenv("ALSA_CONFIG_PATH");
  EXPECT_EQ(audio, nullptr);
  std::stringstream printed;
  printed << std::ifstream(caught).rdbuf();
  EXPECT_EQ(printed.str(), "");
  EXPECT_NE(error.find("mixer: ALSA: Couldn't open audio device"), std::string::npos) << error;
  EXPECT_NE(error.find("(ALSA: Cannot get card index for nosuchcard)"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(AudioSilent, StreamsCountTheSamplesHandedToThemOneAtATime) {
  SilentAudio audio;
  std::string error;
  auto stream = audio.OpenStream(22050, 2, &error);
  ASSERT_NE(stream, nullptr) << error;
  EXPECT_EQ(audio.OpenStream(22050, 1, &error), nullptr);
  const std::vector<int16_t> samples(300, 7);
  stream->Queue(samples.data(), samples.size());
  audio.SetMuted(true);  // muted sound is still handed over
  stream->Queue(samples.data(), 100);
  EXPECT_EQ(audio.StreamedSamples(), 400);
  EXPECT_EQ(audio.StreamChannels(), 2);
  EXPECT_TRUE(audio.StreamOpen());
  stream.reset();
  EXPECT_FALSE(audio.StreamOpen());
  EXPECT_NE(audio.OpenStream(11025, 1, &error), nullptr);
  EXPECT_EQ(audio.StreamsOpened(), 2);
}

TEST(AudioSilent, RecordsWhatWasPlayedUnlessMuted) {
  SilentAudio audio;
  std::string error;
  ASSERT_TRUE(audio.LoadEffect("tap", SoundSynth::Generate("tap"), SoundSynth::kSampleRate, &error));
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
  auto audio = OpenDummy();
  ASSERT_NE(audio, nullptr);
  ADVFramework::Audio::AudioManager manager;
  manager.Init(audio.get());
  manager.Play("coin");
  EXPECT_EQ(audio->PlayingCount(), 1);
  EXPECT_EQ(manager.LoadedCount(), static_cast<int>(SoundSynth::EffectNames().size()));
}

TEST(AudioManager, SilentBackendIsToldTheNamesAndNeverGetsSamples) {
  SilentAudio audio;
  ADVFramework::Audio::AudioManager manager;
  manager.Init(&audio);
  for (const auto& name : SoundSynth::EffectNames()) {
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
  manager.Init(&silent);  // the effects made for the first are not handed to the second
  manager.Play("tap");
  EXPECT_EQ(audible->PlayingCount(), 0);
  ASSERT_EQ(silent.PlayedEffects().size(), 1u);
  EXPECT_EQ(silent.SampleCount("tap"), 0u);
}

namespace {

// A device open held back until the test lets it go, as a slow sound server holds it.
struct HeldOpen {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  SdlAudio* opened = nullptr;

  platform::desktop::OpeningAudio::Opener Opener() {
    return [this](std::string* error) -> std::unique_ptr<platform::IAudio> {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [this] { return released; });
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      auto audio = SdlAudio::Open(error);
      opened = audio.get();
      return audio;
    };
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

}  // namespace

TEST(AudioOpening, NothingWaitsForTheDeviceAndWhatWasLoadedMeanwhileIsHandedOver) {
  HeldOpen held;
  platform::desktop::OpeningAudio audio(held.Opener());
  std::string error;
  // The open has not even begun: loading, playing and muting return at once.
  for (const char* name : {"unlock", "correct"})
    EXPECT_TRUE(audio.LoadEffect(name, SoundSynth::Generate(name), SoundSynth::kSampleRate, &error)) << error;
  EXPECT_FALSE(audio.LoadEffect("empty", {}, SoundSynth::kSampleRate, &error));
  audio.Play("unlock");  // dropped: there is no device to play it on
  audio.SetMuted(true);
  audio.StopAll();
  EXPECT_EQ(audio.Device(), nullptr);
  EXPECT_EQ(audio.KeptEffects(), 2u);
  EXPECT_TRUE(audio.Audible());

  held.Release();
  ASSERT_NE(audio.WaitForDevice(), nullptr);
  ASSERT_NE(held.opened, nullptr);
  EXPECT_EQ(audio.KeptEffects(), 0u);
  // The mute set while it opened holds on the device.
  EXPECT_TRUE(held.opened->Muted());
  audio.Play("correct");
  EXPECT_EQ(held.opened->PlayingCount(), 0);
  audio.SetMuted(false);
  // The effects loaded before the open are the device's now: they play, and nothing unknown was reported.
  ErrorCapture errors;
  audio.Play("correct");
  audio.Play("unlock");
  EXPECT_GE(held.opened->PlayingCount(), 2);
  EXPECT_TRUE(errors.messages.empty());
  audio.StopAll();
  EXPECT_EQ(held.opened->PlayingCount(), 0);
}

TEST(AudioOpening, AFailedOpenIsReportedOnceAndTheGamePlaysSilent) {
  ErrorCapture errors;
  platform::desktop::OpeningAudio audio([](std::string* error) -> std::unique_ptr<platform::IAudio> {
    *error = "no card";
    return nullptr;
  });
  EXPECT_EQ(audio.WaitForDevice(), nullptr);
  EXPECT_FALSE(audio.Audible());
  std::string error;
  EXPECT_TRUE(audio.LoadEffect("unlock", SoundSynth::Generate("unlock"), SoundSynth::kSampleRate, &error));
  audio.Play("unlock");
  EXPECT_EQ(audio.OpenStream(44100, 2, &error), nullptr);
  EXPECT_NE(error.find("no card"), std::string::npos) << error;
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("no card"), std::string::npos) << errors.messages[0];
}
