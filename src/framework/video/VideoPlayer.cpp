#include "framework/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/Node.h"
#include "framework/video/VideoManager.h"
#include "framework/widgets/Image.h"
#include "platform/Diagnostics.h"

namespace ADVFramework {

namespace {
// Frame times are sums of float steps: a frame due "now" must not wait a frame for rounding.
constexpr double kDueSlack = 1e-6;
}  // namespace

VideoPlayer::VideoPlayer(VideoManager& videos) : videos_(&videos) { videos_->Join(this); }

VideoPlayer::~VideoPlayer() {
  // The node may be going too: only what the player itself holds is let go.
  sound_.reset();
  clip_.reset();
  if (videos_) videos_->Leave(this);
}

void VideoPlayer::Orphan() {
  sound_.reset();
  clip_.reset();
  videos_ = nullptr;
}

Image* VideoPlayer::Target() { return GetNode().GetBehaviour<Image>(); }

bool VideoPlayer::Play(const std::string& path) {
  Stop();
  failed_ = false;
  ended_ = false;
  soundEnded_ = false;
  framesDecoded_ = 0;
  samplesHanded_ = 0;
  loops_ = 0;
  time_ = 0;
  soundAt_ = 0;
  nextFrame_ = 0;
  path_ = path;
  clip_ = videos_ ? videos_->OpenClip(path) : nullptr;
  if (!clip_) {
    failed_ = true;
    return false;
  }
  if (key_.empty()) key_ = videos_->NewTextureKey();
  if (!Decode()) return false;
  const platform::VideoClipInfo& info = clip_->Info();
  if (info.soundRate > 0 && videos_->Audio()) {
    std::string why;
    sound_ = videos_->Audio()->OpenStream(info.soundRate, info.soundChannels, &why);
    // The picture plays on without its sound.
    if (!sound_)
      platform::ReportError(platform::ErrorCategory::Device, "video " + path + " plays without sound: " + why);
  }
  if (Image* image = Target()) image->sprite = key_;
  FeedSound();  // the lead, so the sound starts with the first frame
  return !failed_;
}

void VideoPlayer::Stop() {
  sound_.reset();
  clip_.reset();
  picture_ = {};
  if (Image* image = Target(); image && image->sprite == key_) image->sprite.clear();
}

void VideoPlayer::Fail(const std::string& why) {
  if (videos_) videos_->ReportBroken(path_, why);
  Stop();
  failed_ = true;
}

bool VideoPlayer::Decode() {
  std::string why;
  if (!clip_->NextFrame(picture_, &why)) {
    Fail(why.empty() ? "it ended before its last frame" : why);
    return false;
  }
  ++nextFrame_;
  ++framesDecoded_;
  ++serial_;
  return true;
}

void VideoPlayer::Update(float dt) {
  if (!clip_ || ended_) return;
  const platform::VideoClipInfo& info = clip_->Info();
  time_ += std::clamp(static_cast<double>(dt), 0.0, kMaxCatchUp);
  while (nextFrame_ / info.framesPerSecond <= time_ + kDueSlack) {
    if (nextFrame_ >= info.frameCount) {
      if (!loop) {
        ended_ = true;  // the last frame stays; the sound already handed plays out
        return;
      }
      std::string why;
      if (!clip_->Rewind(&why)) {
        Fail(why);
        return;
      }
      time_ -= info.Seconds();
      soundAt_ -= info.Seconds();
      nextFrame_ = 0;
      soundEnded_ = false;
      ++loops_;
      continue;
    }
    if (!Decode()) return;
  }
  FeedSound();
}

void VideoPlayer::FeedSound() {
  if (!sound_ || !clip_) return;
  const platform::VideoClipInfo& info = clip_->Info();
  const int channels = info.soundChannels;
  std::string why;
  // After a stall the sound of the time gone by is passed over, so that it never lags the picture.
  if (soundAt_ < time_) {
    samples_.clear();
    if (!soundEnded_ && !clip_->ReadSound(time_, samples_, &why)) return Fail(why);
    soundAt_ = time_;
  }
  // Not past this pass's end: the next one is read after the picture starts again.
  const double until = std::min(time_ + kSoundLead, info.Seconds());
  if (until <= soundAt_) return;
  samples_.clear();
  if (!soundEnded_ && !clip_->ReadSound(until, samples_, &why)) return Fail(why);
  // A sound shorter than the picture goes on as silence, so the next pass starts in step.
  const int64_t want =
      (std::llround(until * info.soundRate) - std::llround(soundAt_ * info.soundRate)) * static_cast<int64_t>(channels);
  if (static_cast<int64_t>(samples_.size()) < want) {
    soundEnded_ = true;
    samples_.resize(static_cast<size_t>(want), 0);
  }
  sound_->Queue(samples_.data(), samples_.size());
  samplesHanded_ += static_cast<int64_t>(samples_.size());
  soundAt_ = until;
}

}  // namespace ADVFramework
