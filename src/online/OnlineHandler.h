#pragma once
// The client of the game's web API (server time, cloud saves, inbox, promo codes, referral).
// Here: its place in the frame; the online issue completes it.
class SystemHost;

class OnlineHandler {
 public:
  void Init(SystemHost& inMain) { main = &inMain; }
  void Update(float dtSec) {}

 private:
  SystemHost* main = nullptr;
};
