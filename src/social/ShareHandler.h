#pragma once
// Sharing through the system share sheet: the outcome comes back through the native layer's
// callbacks, and goes to the caller that asked for the share.
#include <functional>
#include <string>
#include <string_view>

class SystemHost;

class ShareHandler {
 public:
  // (shared, what the share went to or why it did not).
  using Done = std::function<void(bool shared, const std::string& result)>;

  bool processingShare = false;

  void Init(SystemHost& inMain) { main = &inMain; }
  // Asks friends for help with a question: its capture at `imagePath` and the share link for
  // the question's `shareId`. `done` runs once with the outcome (false at once when there is no
  // share sheet).
  void ShareAskFriend(const std::string& imagePath, const std::string& shareId, Done done);
  void OnShareSuccess(std::string_view result);
  void OnShareFailed(std::string_view result);
  int SuccessCount() const { return successes; }
  // Opens a mail to the game's support address, with the app's version for the team.
  void SendSupportMail();

 private:
  SystemHost* main = nullptr;
  int successes = 0;
  Done pending;
};
