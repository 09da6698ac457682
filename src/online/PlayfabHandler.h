#pragma once
// The hosted game backend's profile (login by device id or the social network's account).
#include "online/BackendProfile.h"

class SystemHost;

class PlayfabHandler : public BackendProfile {
 public:
  bool isLoggedIn = false;

  void Init(SystemHost& inMain) { main = &inMain; }
  // Logs in with the connected social network account; counted so the caller's rule can be checked.
  void LoginWithFB() override { ++loginWithFBCount; }
  bool IsLoggedIn() const override { return isLoggedIn; }
  int LoginWithFBCount() const { return loginWithFBCount; }

 private:
  SystemHost* main = nullptr;
  int loginWithFBCount = 0;
};
