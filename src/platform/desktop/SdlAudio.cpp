#include "platform/desktop/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Diagnostics.h"

namespace platform::desktop {

namespace {

std::atomic<bool> g_open{false};

// alsa-lib's diagnostics, kept here instead of on standard error (it may call from SDL's threads).
std::mutex g_alsaMutex;
std::vector<std::string> g_alsaLines;
constexpr size_t kAlsaLinesKept = 32;

void TakeAlsaLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_alsaMutex);
  if (g_alsaLines.size() < kAlsaLinesKept) g_alsaLines.emplace_back(text);
}

// Installed once, before SDL first loads its ALSA driver (which shares this process's alsa-lib).
void QuietAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&TakeAlsaLine); });
}

std::vector<std::string> TakeAlsaLines() {
  std::lock_guard<std::mutex> lock(g_alsaMutex);
  std::vector<std::string> lines;
  lines.swap(g_alsaLines);
  return lines;
}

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
    std::string why = what + ": " + SDL_GetError();
    // alsa-lib's first word on it says what is missing ("cannot find card '0'").
    if (const auto alsa = TakeAlsaLines(); !alsa.empty()) why += " (ALSA: " + alsa.front() + ")";
    if (error) *error = why;
    return nullptr;
  };
  if (g_open.exchange(true)) {
    if (error) *error = "audio is already open";
    return nullptr;
  }
  QuietAlsa();
  TakeAlsaLines();
  std::unique_ptr<SdlAudio> a(new SdlAudio());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("audio");
  a->audioStarted_ = true;
  // What the driver's listing of devices said (alsa-lib keeps it quiet itself) is not the open's.
  TakeAlsaLines();
  // A small buffer keeps taps in step with the finger.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return fail("mixer");
  a->mixerOpen_ = true;
  Uint16 format = 0;
  if (Mix_QuerySpec(&a->rate_, &format, &a->channels_) == 0) return fail("mixer format query");
  Mix_AllocateChannels(kChannels);
  TakeAlsaLines();
  return a;
}

struct SdlAudio::StreamState {
  std::mutex mutex;
  SDL_AudioStream* convert = nullptr;
  int bytesPerSecond = 0;  // at the device's format
  bool muted = false;
  bool hooked = false;  // the mixer still calls Fill with this state

  ~StreamState() {
    if (convert) SDL_FreeAudioStream(convert);
  }

  // The device's thread: what is queued, then silence.
  static void Fill(void* self, Uint8* out, int len) {
    auto* s = static_cast<StreamState*>(self);
    std::lock_guard<std::mutex> lock(s->mutex);
    int got = s->convert ? SDL_AudioStreamGet(s->convert, out, len) : 0;
    if (got < 0) got = 0;
    // The device opens signed 16-bit, whose silence is zero.
    if (got < len) std::memset(out + got, 0, static_cast<size_t>(len - got));
    if (s->muted) std::memset(out, 0, static_cast<size_t>(len));
  }
};

namespace {

class SdlAudioStream final : public IAudioStream {
 public:
  explicit SdlAudioStream(std::shared_ptr<SdlAudio::StreamState> state) : state_(std::move(state)) {}
  ~SdlAudioStream() override {
    // Once the hook is gone the device's thread no longer reads the state (the mixer takes its
    // lock to change it).
    if (state_->hooked) Mix_HookMusic(nullptr, nullptr);
    state_->hooked = false;
  }
  void Queue(const int16_t* samples, size_t count) override {
    if (count == 0) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    SDL_AudioStreamPut(state_->convert, samples, static_cast<int>(count * sizeof(int16_t)));
  }
  double QueuedSeconds() const override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->bytesPerSecond > 0
               ? static_cast<double>(SDL_AudioStreamAvailable(state_->convert)) / state_->bytesPerSecond
               : 0;
  }

 private:
  std::shared_ptr<SdlAudio::StreamState> state_;
};

}  // namespace

std::unique_ptr<IAudioStream> SdlAudio::OpenStream(int rate, int channels, std::string* error) {
  if (rate <= 0 || channels < 1 || channels > 2) {
    if (error) *error = "a stream needs a rate and 1 or 2 channels";
    return nullptr;
  }
  if (auto open = stream_.lock(); open && open->hooked) {
    if (error) *error = "a sound stream is already playing";
    return nullptr;
  }
  auto state = std::make_shared<StreamState>();
  state->convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                                      static_cast<Uint8>(channels_), rate_);
  if (!state->convert) {
    if (error) *error = std::string("sound stream: ") + SDL_GetError();
    return nullptr;
  }
  state->bytesPerSecond = rate_ * channels_ * 2;
  state->muted = muted_;
  state->hooked = true;
  Mix_HookMusic(&StreamState::Fill, state.get());
  stream_ = state;
  return std::make_unique<SdlAudioStream>(std::move(state));
}

SdlAudio::~SdlAudio() {
  if (auto open = stream_.lock(); open && open->hooked) {
    Mix_HookMusic(nullptr, nullptr);
    open->hooked = false;
  }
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
  if (auto open = stream_.lock()) {
    std::lock_guard<std::mutex> lock(open->mutex);
    open->muted = muted;
  }
  // Silences what is already sounding; Play sets each channel's volume again when unmuted.
  if (muted) Mix_Volume(-1, 0);
}

void SdlAudio::StopAll() { Mix_HaltChannel(-1); }

int SdlAudio::PlayingCount() const { return Mix_Playing(-1); }

}  // namespace platform::desktop

namespace platform::desktop {

OpeningAudio::OpeningAudio(Opener open) : open_(std::move(open)) {
  // An SDL thread: SDL keeps per-thread state (its error text) that it frees only for its own.
  thread_ = SDL_CreateThread(&OpeningAudio::Run, "audio open", this);
  if (!thread_) Run(this);  // no thread to be had: opened here, as it was before
}

int OpeningAudio::Run(void* self) {
  auto* a = static_cast<OpeningAudio*>(self);
  std::string why;
  a->device_ = a->open_(&why);
  if (!a->device_) a->error_ = why.empty() ? "no sound device" : why;
  a->opened_.store(true, std::memory_order_release);
  return 0;
}

void OpeningAudio::Join() {
  if (thread_) SDL_WaitThread(thread_, nullptr);
  thread_ = nullptr;
}

std::unique_ptr<OpeningAudio> OpeningAudio::Start() {
  return std::make_unique<OpeningAudio>(
      [](std::string* error) -> std::unique_ptr<IAudio> { return SdlAudio::Open(error); });
}

OpeningAudio::~OpeningAudio() { Join(); }

IAudio* OpeningAudio::HandOver() {
  if (handedOver_) return device_.get();
  Join();
  handedOver_ = true;
  if (!device_) {
    ReportError(ErrorCategory::Device, "no sound device, the game plays silent: " + error_);
    kept_.clear();
    return nullptr;
  }
  device_->SetMuted(muted_);
  for (const Kept& k : kept_) {
    std::string why;
    if (!device_->LoadEffect(k.name, k.samples, k.rate, &why)) ReportError(ErrorCategory::Device, "audio: " + why);
  }
  kept_.clear();
  return device_.get();
}

IAudio* OpeningAudio::Device() {
  if (!handedOver_ && !opened_.load(std::memory_order_acquire)) return nullptr;
  return HandOver();
}

IAudio* OpeningAudio::WaitForDevice() { return HandOver(); }

bool OpeningAudio::LoadEffect(const std::string& name, const std::vector<int16_t>& monoSamples, int sampleRate,
                              std::string* error) {
  if (IAudio* device = Device()) return device->LoadEffect(name, monoSamples, sampleRate, error);
  if (monoSamples.empty() || sampleRate <= 0) {
    if (error) *error = "effect '" + name + "' has no samples or no sample rate";
    return false;
  }
  if (handedOver_) return true;  // no device: the game plays silent
  // A later load of the same name replaces the kept one, as it would replace the loaded one.
  for (Kept& k : kept_) {
    if (k.name != name) continue;
    k.samples = monoSamples, k.rate = sampleRate;
    return true;
  }
  kept_.push_back({name, monoSamples, sampleRate});
  return true;
}

void OpeningAudio::Play(const std::string& name, float volume) {
  if (IAudio* device = Device()) device->Play(name, volume);
}

void OpeningAudio::SetMuted(bool muted) {
  muted_ = muted;
  if (IAudio* device = Device()) device->SetMuted(muted);
}

void OpeningAudio::StopAll() {
  if (IAudio* device = Device()) device->StopAll();
}

bool OpeningAudio::Audible() const {
  // While it opens it is expected to sound; once the open failed it never will.
  if (!opened_.load(std::memory_order_acquire)) return true;
  return device_ && device_->Audible();
}

std::unique_ptr<IAudioStream> OpeningAudio::OpenStream(int rate, int channels, std::string* error) {
  IAudio* device = WaitForDevice();
  if (!device) {
    if (error) *error = "no sound device: " + error_;
    return nullptr;
  }
  return device->OpenStream(rate, channels, error);
}

}  // namespace platform::desktop
