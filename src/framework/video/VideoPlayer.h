#pragma once
// Plays a clip on its node's Image: the Image shows the clip's current frame (by the player's
// texture key, which the host hands to its renderer) and the sound goes to the audio's stream.
//
// Time follows the frame: each Update advances the clip by the frame's dt and decodes every
// frame due by then (each one is decoded, so the count is exact; the one shown is the last),
// and hands the sound from where it stands to a short lead ahead of that time, so the device
// never runs dry between frames; sound for time already past (after a stall) is decoded and
// dropped, never played late. At the clip's end it starts again when `loop` is set, otherwise it
// holds its last frame and its sound ends. Disabling the node (or Stop) ends playback and its
// sound at once. A clip that cannot be opened or decoded ends playback with Failed() set; the
// manager reports it once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/scene/Behaviour.h"
#include "framework/video/VideoManager.h"
#include "platform/Audio.h"
#include "platform/Video.h"

namespace ADVFramework {

class Image;

class VideoPlayer : public Behaviour, public ClipPlayer {
 public:
  static constexpr double kSoundLead = 0.25;  // seconds of sound handed ahead of the picture
  // Seconds of frames decoded at most in one Update; a longer stall skips ahead.
  static constexpr double kMaxCatchUp = 1.0;

  explicit VideoPlayer(VideoManager& videos);
  ~VideoPlayer() override;

  bool loop = true;

  // Opens `path`, shows its first frame and hands the first of its sound at once; false when it
  // cannot be opened.
  bool Play(const std::string& path);
  // Ends playback and sound; the picture goes from the Image.
  void Stop();

  bool Playing() const override { return clip_ != nullptr && !ended_; }
  bool Ended() const { return ended_; }    // a clip that does not loop reached its end
  bool Failed() const { return failed_; }  // the last Play could not open or decode its clip
  bool HasPicture() const override { return serial_ > 0 && clip_ != nullptr; }
  const std::string& TextureKey() const override { return key_; }
  const std::string& Path() const { return path_; }
  const platform::VideoPicture& Picture() const override { return picture_; }
  uint64_t PictureSerial() const override { return serial_; }
  const platform::VideoClipInfo* Info() const { return clip_ ? &clip_->Info() : nullptr; }

  // Since the last Play: frames decoded, sound samples handed to the audio (all channels),
  // times the clip started again, and the clip's time now.
  int FramesDecoded() const { return framesDecoded_; }
  int64_t SamplesHanded() const { return samplesHanded_; }
  int Loops() const { return loops_; }
  double ClipSeconds() const { return time_; }
  bool HasSound() const { return sound_ != nullptr; }

  // The manager is going: the clip and its sound go now, and nothing plays any more.
  void Orphan() override;

 protected:
  void Update(float dt) override;
  void OnDisable() override { Stop(); }

 private:
  // Decodes the next frame into the picture; false at the end or on a failure (then stopped).
  bool Decode();
  void Fail(const std::string& why);
  void FeedSound();
  Image* Target();

  VideoManager* videos_;  // null once the manager went
  std::string key_;
  std::string path_;
  std::unique_ptr<platform::IVideoClip> clip_;
  std::unique_ptr<platform::IAudioStream> sound_;
  platform::VideoPicture picture_;
  uint64_t serial_ = 0;
  double time_ = 0;     // the clip's time now
  int nextFrame_ = 0;   // the next frame to decode
  double soundAt_ = 0;  // the clip's time the sound has been read to
  std::vector<int16_t> samples_;
  bool ended_ = false;
  bool soundEnded_ = false;
  bool failed_ = false;
  int framesDecoded_ = 0;
  int64_t samplesHanded_ = 0;
  int loops_ = 0;
};

}  // namespace ADVFramework
