#pragma once
// Full-screen video playback. The game plays no video of its own (rewarded videos are the ad
// service's), so this only holds the service's place among the framework services.
namespace ADVFramework {

class VideoManager {
 public:
  void Init() { initialized_ = true; }
  bool Initialized() const { return initialized_; }

 private:
  bool initialized_ = false;
};

}  // namespace ADVFramework
