#pragma once
// The hosted game backend's profile (login by device id or the social network's account).
class Main;

class PlayfabHandler {
 public:
  bool isLoggedIn = false;

  void Init(Main& inMain) { main = &inMain; }
  // Logs in with the connected social network account; counted so the caller's rule can be checked.
  void LoginWithFB() { ++loginWithFBCount; }
  int LoginWithFBCount() const { return loginWithFBCount; }

 private:
  Main* main = nullptr;
  int loginWithFBCount = 0;
};
