#include "platform/desktop/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/Diagnostics.h"

namespace platform::desktop {

namespace {

std::atomic<bool> g_open{false};

void PutLe16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xff));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A mono 16-bit WAV in memory: SDL_mixer then does the channel, format and rate conversion to
// whatever the device opened with, which QuickLoad_RAW would not.
std::vector<uint8_t> MonoWav(const std::vector<int16_t>& samples, int rate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  PutTag(b, "RIFF");
  PutLe32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  PutLe32(b, 16);
  PutLe16(b, 1);  // PCM
  PutLe16(b, 1);  // mono
  PutLe32(b, static_cast<uint32_t>(rate));
  PutLe32(b, static_cast<uint32_t>(rate) * 2);
  PutLe16(b, 2);   // block align
  PutLe16(b, 16);  // bits per sample
  PutTag(b, "data");
  PutLe32(b, dataBytes);
  for (int16_t s : samples) PutLe16(b, static_cast<uint16_t>(s));
  return b;
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  if (g_open.exchange(true)) {
    if (error) *error = "audio is already open";
    return nullptr;
  }
  std::unique_ptr<SdlAudio> a(new SdlAudio());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("audio");
  a->audioStarted_ = true;
  // A small buffer keeps taps in step with the finger.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return fail("mixer");
  a->mixerOpen_ = true;
  Uint16 format = 0;
  if (Mix_QuerySpec(&a->rate_, &format, &a->channels_) == 0) return fail("mixer format query");
  Mix_AllocateChannels(kChannels);
  return a;
}

SdlAudio::~SdlAudio() {
  if (mixerOpen_) {
    Mix_HaltChannel(-1);  // chunks must not be freed while a channel still reads them
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_open = false;
}

bool SdlAudio::LoadEffect(const std::string& name, const std::vector<int16_t>& monoSamples, int sampleRate,
                          std::string* error) {
  if (monoSamples.empty() || sampleRate <= 0) {
    if (error) *error = "effect '" + name + "' has no samples or no sample rate";
    return false;
  }
  const std::vector<uint8_t> wav = MonoWav(monoSamples, sampleRate);
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    if (error) *error = "effect '" + name + "': " + SDL_GetError();
    return false;
  }
  auto it = chunks_.find(name);
  if (it != chunks_.end()) {
    // A channel may still be playing the old sound.
    for (int c = 0; c < kChannels; ++c)
      if (Mix_GetChunk(c) == it->second) Mix_HaltChannel(c);
    Mix_FreeChunk(it->second);
    it->second = chunk;
  } else {
    chunks_.emplace(name, chunk);
  }
  reportedUnknown_.erase(name);
  return true;
}

void SdlAudio::Play(const std::string& name, float volume) {
  if (muted_) return;
  auto it = chunks_.find(name);
  if (it == chunks_.end()) {
    if (reportedUnknown_.insert(name).second)
      ReportError(ErrorCategory::Device, "audio: no effect named '" + name + "'");
    return;
  }
  // The channel's volume is set before it starts, so no buffer is mixed at a stale level.
  for (int c = 0; c < kChannels; ++c) {
    if (Mix_Playing(c)) continue;
    Mix_Volume(c, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    Mix_PlayChannel(c, it->second, 0);
    return;
  }
  // All channels busy: dropping this effect is better than cutting one already sounding.
}

void SdlAudio::SetMuted(bool muted) {
  muted_ = muted;
  // Silences what is already sounding; Play sets each channel's volume again when unmuted.
  if (muted) Mix_Volume(-1, 0);
}

void SdlAudio::StopAll() { Mix_HaltChannel(-1); }

int SdlAudio::PlayingCount() const { return Mix_Playing(-1); }

}  // namespace platform::desktop
