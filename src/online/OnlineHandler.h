#pragma once
// The client of the game's web API (server time, cloud saves, inbox, promo codes, referral).
// Here: its place in the frame; the online issue completes it.
class Main;

class OnlineHandler {
 public:
  void Init(Main& inMain) { main = &inMain; }
  void Update(float dtSec) {}

 private:
  Main* main = nullptr;
};
