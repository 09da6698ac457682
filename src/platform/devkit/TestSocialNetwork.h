#pragma once
// A test social network behind the social seam, for the devkit: a login dialog, a share dialog
// and a friend picker that the player answers (drawn by the host over the game), a profile and
// a list of made-up friends for the graph requests. Nothing leaves the machine.
//
// Every call answers its callback once, inside Poll(), never within the call: a dialog's
// answer waits for the player (Accept / Cancel, friends picked with ToggleFriend), the other
// calls answer at the next Poll. One dialog is open at a time; a second call while one is open
// is answered Failed ("a dialog is already open").
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/SocialSdk.h"

namespace platform::devkit {

enum class TestSocialDialog { None, Login, Share, FriendPicker };
std::string_view TestSocialDialogName(TestSocialDialog dialog);

struct TestFriend {
  std::string id;
  std::string name;
};

struct TestSocialOptions {
  std::function<double()> now;  // Unix seconds, for the token's expiry; unset: tokens never expire
  std::string playerId = "10001";
  std::string playerName = "Devkit Player";
  std::vector<TestFriend> friends = {{"20001", "Ada"},  {"20002", "Bo"},  {"20003", "Chen"},
                                     {"20004", "Dara"}, {"20005", "Eli"}, {"20006", "Femi"}};
  double tokenSeconds = 60.0 * 86400;  // a login lasts sixty days
};

class TestSocialNetwork final : public ISocialSdk {
 public:
  explicit TestSocialNetwork(TestSocialOptions options = {});

  void Init(std::function<void(bool ok)> done) override;
  bool IsInitialized() const override { return initialized_; }
  void LogIn(const std::vector<std::string>& permissions, std::function<void(const SocialLogin&)> done) override;
  void LogOut() override;
  bool IsLoggedIn() const override;
  SocialToken AccessToken() const override;
  void Graph(const GraphRequest& request, std::function<void(const GraphResponse&)> done) override;
  void InviteFriends(const AppInvite& invite, std::function<void(const AppInviteResult&)> done) override;
  void Share(const ShareLink& link, std::function<void(const ShareResult&)> done) override;
  void Poll() override;

  // --- what the player sees and does (the host's overlay, tests) ---
  TestSocialDialog Showing() const { return dialog_; }
  const std::vector<std::string>& Permissions() const { return permissions_; }
  const ShareLink& SharePreview() const { return share_; }
  const AppInvite& InvitePreview() const { return invite_; }
  // The friends the picker offers (the invitation's excluded ones left out), and which are picked.
  const std::vector<TestFriend>& Offered() const { return offered_; }
  bool Picked(size_t index) const { return index < picked_.size() && picked_[index]; }
  void ToggleFriend(size_t index);
  // The open dialog's positive answer (log in, post, send to the friends picked); false when
  // none is open, or the picker has nobody picked.
  bool Accept();
  // The open dialog is dismissed: the call answers Cancelled.
  bool Cancel();
  const std::string& PlayerName() const { return options_.playerName; }
  int Posts() const { return posts_; }

 private:
  double Now() const;
  void Answer(std::function<void()> answer) { due_.push_back(std::move(answer)); }

  TestSocialOptions options_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  double expires_ = 0;
  TestSocialDialog dialog_ = TestSocialDialog::None;
  std::vector<std::string> permissions_;
  ShareLink share_;
  AppInvite invite_;
  std::vector<TestFriend> offered_;
  std::vector<bool> picked_;
  std::function<void(const SocialLogin&)> loginDone_;
  std::function<void(const ShareResult&)> shareDone_;
  std::function<void(const AppInviteResult&)> inviteDone_;
  std::deque<std::function<void()>> due_;
  int posts_ = 0;
};

}  // namespace platform::devkit
