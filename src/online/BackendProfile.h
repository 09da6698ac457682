#pragma once
// What the social connection asks of the game backend's profile: whether it is logged in, and
// a login with the connected account. The PlayfabHandler is the one.
class BackendProfile {
 public:
  virtual bool IsLoggedIn() const = 0;
  virtual void LoginWithFB() = 0;

 protected:
  ~BackendProfile() = default;
};
