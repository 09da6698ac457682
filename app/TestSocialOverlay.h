#pragma once
// What the devkit test social network shows, drawn over the whole game like the test ads: the
// login dialog, the share dialog and the friend picker. They are nodes, so the scene renderer
// draws them in the window and in screenshots, and the QA driver taps their buttons by path
// ("SocialOverlay/Login/Accept", "SocialOverlay/Friends/Friend2", "SocialOverlay/Share/Post").
// While a dialog is open it takes every tap and the back key (which cancels it).
#include <vector>

#include "framework/input/InputRouter.h"
#include "framework/scene/Behaviour.h"
#include "platform/InputEvents.h"
#include "platform/devkit/TestSocialNetwork.h"

namespace ADVFramework {
class Image;
class Node;
class Text;
}  // namespace ADVFramework

namespace pellumo::app {

class TestSocialOverlay : public ADVFramework::Behaviour {
 public:
  explicit TestSocialOverlay(platform::devkit::TestSocialNetwork& network);

  // Builds the dialogs under its node (once, right after it is added).
  void Build();
  // Brings the nodes up to what the network shows now (each frame, and before a screenshot).
  void Sync();
  // The input interceptor: whether the overlay took the event.
  bool Take(const platform::InputEvent& event);
  // A dialog is open, so a tap anywhere is the overlay's.
  bool Takes(ADVFramework::Vec2 point) const;

 protected:
  void Update(float dt) override { Sync(); }

 private:
  struct FriendRow {
    ADVFramework::Node* node = nullptr;
    ADVFramework::Text* name = nullptr;
    ADVFramework::Text* avatar = nullptr;
    ADVFramework::Image* check = nullptr;
    ADVFramework::Text* tick = nullptr;
  };
  ADVFramework::Node* Dialog(ADVFramework::Node& root, const char* name, const char* title, float height);

  platform::devkit::TestSocialNetwork& network_;
  ADVFramework::InputRouter router_;
  bool ownsGesture_ = false;
  ADVFramework::Node* dim_ = nullptr;
  ADVFramework::Node* login_ = nullptr;
  ADVFramework::Text* loginName_ = nullptr;
  ADVFramework::Node* share_ = nullptr;
  ADVFramework::Text* shareTitle_ = nullptr;
  ADVFramework::Text* shareBody_ = nullptr;
  ADVFramework::Text* shareUrl_ = nullptr;
  ADVFramework::Node* friends_ = nullptr;
  ADVFramework::Text* friendsMessage_ = nullptr;
  ADVFramework::Text* sendLabel_ = nullptr;
  ADVFramework::Image* send_ = nullptr;
  ADVFramework::Text* nobody_ = nullptr;
  std::vector<FriendRow> rows_;
};

}  // namespace pellumo::app
