/*
 * Opens clips for players and remembers paths that failed, so OpenClip refuses them before
 * reaching the decoder. Players join a shared set, which the picture and playing queries walk.
 */
#include "framework/video/VideoManager.h"

#include "platform/Diagnostics.h"

namespace ADVFramework {

VideoManager::~VideoManager() {
  // Orphan must not call Leave, which would erase from the set being walked; VideoPlayer drops its
  // manager pointer instead.
  for (ClipPlayer* p : players_) p->Orphan();
}

void VideoManager::Init(platform::IVideoDecoder* decoder, platform::IAudio* audio) {
  decoder_ = decoder;
  audio_ = audio;
  initialized_ = true;
}

std::unique_ptr<platform::IVideoClip> VideoManager::OpenClip(const std::string& path) {
  if (broken_.count(path)) return nullptr;
  if (!decoder_) {
    ReportBroken(path, "there is no video decoder");
    return nullptr;
  }
  std::string why;
  auto clip = decoder_->Open(path, &why);
  if (!clip) ReportBroken(path, why);
  return clip;
}

void VideoManager::ReportBroken(const std::string& path, const std::string& why) {
  // insert reports true only for a new path, which keeps repeats silent.
  if (broken_.insert(path).second)
    platform::ReportError(platform::ErrorCategory::Content, "video " + path + " not played: " + why);
}

std::string VideoManager::NewTextureKey() { return "video/" + std::to_string(++nextKey_); }

std::vector<VideoManager::Picture> VideoManager::Pictures() const {
  // Entries point into the players, so use them before a player is destroyed.
  std::vector<Picture> out;
  for (const ClipPlayer* p : players_)
    if (p->HasPicture()) out.push_back({&p->TextureKey(), &p->Picture(), p->PictureSerial()});
  return out;
}

bool VideoManager::AnyPlaying() const {
  for (const ClipPlayer* p : players_)
    if (p->Playing()) return true;
  return false;
}

}  // namespace ADVFramework
