#pragma once
// Video playback: the framework service over the platform's clip decoder and the audio it plays
// a clip's sound through. Clips are played by VideoPlayer behaviours (VideoPlayer.h), which the
// manager knows only as ClipPlayers: it opens their clips, keeps the ones that failed from
// being tried (and reported) again, and lists the pictures of those playing, which the host
// hands to its renderers before it draws (as it does the ImageBank's), each under its player's
// texture key.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Video.h"

namespace ADVFramework {

// What the manager asks of a player signed in to it (VideoPlayer is the one kind): the
// picture it shows and under which key, whether it plays, and that it let go when the manager
// goes.
class ClipPlayer {
 public:
  virtual ~ClipPlayer() = default;

  virtual bool Playing() const = 0;
  virtual bool HasPicture() const = 0;
  virtual const std::string& TextureKey() const = 0;
  virtual const platform::VideoPicture& Picture() const = 0;
  virtual uint64_t PictureSerial() const = 0;
  virtual void Orphan() = 0;
};

class VideoManager {
 public:
  // Either may be null: no decoder plays nothing (every clip fails), no audio plays clips
  // without their sound.
  void Init(platform::IVideoDecoder* decoder, platform::IAudio* audio);
  bool Initialized() const { return initialized_; }

  // The clip at `path`; null when it cannot be opened, or when it failed before in this run. A
  // failure is reported once per clip through platform::ReportError (category View).
  std::unique_ptr<platform::IVideoClip> OpenClip(const std::string& path);
  // A clip that opened but then failed to decode: reported once, and not opened again.
  void ReportBroken(const std::string& path, const std::string& why);
  bool Broken(const std::string& path) const { return broken_.count(path) != 0; }
  platform::IAudio* Audio() const { return audio_; }

  // A texture key of its own for a new player ("video/<n>").
  std::string NewTextureKey();

  struct Picture {
    const std::string* key;
    const platform::VideoPicture* picture;
    uint64_t serial;  // grows with each new picture of that player
  };
  // The current pictures of the players that have one.
  std::vector<Picture> Pictures() const;
  // Some player is playing (not stopped, not ended), so frames keep coming.
  bool AnyPlaying() const;

  VideoManager() = default;
  // Players still there are told that it is gone: they let their clip go and play nothing more
  // (a test may end one game's services while another game's nodes still stand).
  ~VideoManager();
  VideoManager(const VideoManager&) = delete;
  VideoManager& operator=(const VideoManager&) = delete;

  // Every player signs in for its life (VideoPlayer does this itself).
  void Join(ClipPlayer* player) { players_.insert(player); }
  void Leave(ClipPlayer* player) { players_.erase(player); }

 private:
  platform::IVideoDecoder* decoder_ = nullptr;
  platform::IAudio* audio_ = nullptr;
  bool initialized_ = false;
  std::set<std::string> broken_;
  std::set<ClipPlayer*> players_;
  uint64_t nextKey_ = 0;
};

}  // namespace ADVFramework
