#pragma once
// The client of the game's web API (server time, cloud saves, inbox, promo codes, referral).
// Still to come: for now, its place in the frame.
class SystemHost;

class OnlineHandler {
 public:
  void Init(SystemHost& inMain) { main = &inMain; }
  void Update(float dtSec) {}

 private:
  SystemHost* main = nullptr;
};
