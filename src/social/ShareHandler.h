#pragma once
// Sharing through the system share sheet.
#include <string>
#include <string_view>

class Main;

class ShareHandler {
 public:
  bool processingShare = false;

  void Init(Main& inMain) { main = &inMain; }
  void OnShareSuccess(std::string_view result);
  void OnShareFailed(std::string_view result);
  int SuccessCount() const { return successes; }
  // Opens a mail to the game's support address, with the app's version for the team.
  void SendSupportMail();

 private:
  Main* main = nullptr;
  int successes = 0;
};
