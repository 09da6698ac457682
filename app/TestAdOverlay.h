#pragma once
// What the devkit test ad network shows, drawn over the whole game: the full-screen
// interstitial, rewarded video and offerwall, and the banner strip at the bottom. They are
// nodes like the game's, so the scene renderer draws them in the window and in screenshots,
// and the QA driver can tap their buttons by path ("AdOverlay/Interstitial/Close").
//
// Video: the interstitial's art and the rewarded video's screen play the devkit's clip (with its
// sound) from its start at each show, fitted into their area: the interstitial loops it until
// closed; the rewarded video loops it while the countdown runs, then plays it to its end and
// holds the last frame. Closing the ad stops the picture and the sound. A clip that cannot be
// opened or decoded is reported once (by the video manager) and the ad shows its still card.
//
// Input: while a full-screen ad is up it takes every tap, typed key and the back key, whatever the game's
// touch switch says (the ad is not the game's); the back key closes an interstitial or the
// offerwall, and a rewarded video only once its countdown has ended. The banner takes the taps
// that land on it; everything else goes to the game.
#include <string>
#include <vector>

#include "framework/input/InputRouter.h"
#include "framework/scene/Behaviour.h"
#include "platform/InputEvents.h"
#include "platform/devkit/TestAdNetwork.h"

namespace ADVFramework {
class Node;
class Text;
class Image;
class VideoManager;
class VideoPlayer;
}  // namespace ADVFramework

namespace pellumo::app {

class TestAdOverlay : public ADVFramework::Behaviour {
 public:
  // `clipPath`: the clip the video ads play.
  TestAdOverlay(platform::devkit::TestAdNetwork& network, platform::devkit::TestOfferwall& offerwall,
                ADVFramework::VideoManager& videos, std::string clipPath);

  // Builds the overlay's nodes under its node (once, right after it is added).
  void Build();
  // Brings the nodes up to what the network shows now (each frame, and before a screenshot).
  void Sync();

  // The input interceptor: whether the overlay took the event.
  bool Take(const platform::InputEvent& event);
  // A tap at `point` would go to the overlay now.
  bool Takes(ADVFramework::Vec2 point) const;
  // A full-screen ad is on screen (the offerwall counts).
  bool FullScreen() const;
  // The kind on top: the offerwall over the others.
  platform::devkit::TestAdKind Showing() const;
  // The player closes the top full-screen ad; false with the reason when it cannot be closed.
  bool Close(std::string* why);

  // The player of the full-screen ad's clip that is up (the rewarded video's or the
  // interstitial's), or null when neither is showing.
  const ADVFramework::VideoPlayer* ClipPlayer() const;
  const std::string& ClipPath() const { return clipPath_; }

 protected:
  void Update(float dt) override { Sync(); }

 private:
  struct OfferRow {
    ADVFramework::Node* node = nullptr;
    ADVFramework::Text* title = nullptr;
    ADVFramework::Text* icon = nullptr;
    ADVFramework::Image* rewardPill = nullptr;
    ADVFramework::Text* reward = nullptr;
  };
  void BuildBanner(ADVFramework::Node& root);
  void BuildInterstitial(ADVFramework::Node& root);
  void BuildVideo(ADVFramework::Node& root);
  void BuildOfferwall(ADVFramework::Node& root);
  struct Clip {
    ADVFramework::Node* node = nullptr;
    ADVFramework::VideoPlayer* player = nullptr;
    int show = -1;  // the show it was started for
  };
  Clip MakeClip(ADVFramework::Node& parent, const ADVFramework::RectTransform& rect);
  // Starts the clip for a new show and keeps it in step with the ad; whether it shows a picture.
  bool SyncClip(Clip& clip, bool adUp, int show, bool loop);

  platform::devkit::TestAdNetwork& network_;
  platform::devkit::TestOfferwall& offerwall_;
  ADVFramework::VideoManager& videos_;
  std::string clipPath_;
  ADVFramework::InputRouter router_;
  bool ownsGesture_ = false;

  ADVFramework::Node* banner_ = nullptr;
  ADVFramework::Image* bannerIcon_ = nullptr;
  ADVFramework::Text* bannerEmoji_ = nullptr;
  ADVFramework::Text* bannerTitle_ = nullptr;
  ADVFramework::Image* bannerCta_ = nullptr;

  ADVFramework::Node* interstitial_ = nullptr;
  ADVFramework::Image* interstitialBackground_ = nullptr;
  ADVFramework::Image* interstitialArt_ = nullptr;
  ADVFramework::Text* interstitialEmoji_ = nullptr;
  Clip interstitialClip_;
  ADVFramework::Text* interstitialHeadline_ = nullptr;
  ADVFramework::Text* interstitialBody_ = nullptr;
  ADVFramework::Image* interstitialCta_ = nullptr;

  ADVFramework::Node* video_ = nullptr;
  ADVFramework::Image* videoScreen_ = nullptr;
  ADVFramework::Text* videoEmoji_ = nullptr;
  ADVFramework::Text* videoHeadline_ = nullptr;
  ADVFramework::Text* videoCaption_ = nullptr;  // the headline under the clip while it plays
  Clip videoClip_;
  ADVFramework::Image* videoCountdownPill_ = nullptr;
  ADVFramework::Text* videoCountdown_ = nullptr;
  ADVFramework::Node* videoClose_ = nullptr;
  ADVFramework::Node* videoProgress_ = nullptr;
  ADVFramework::Text* videoTime_ = nullptr;
  ADVFramework::Image* videoCta_ = nullptr;

  ADVFramework::Node* offerwallNode_ = nullptr;
  std::vector<OfferRow> offers_;
  ADVFramework::Text* offerwallWaiting_ = nullptr;
};

}  // namespace pellumo::app
