#pragma once
// The Facebook connection (login, invites, sharing). Here: the state the rest of the game asks
// about; the social issue completes it.
class Main;

class FBHandler {
 public:
  void Init(Main& inMain) { main = &inMain; }
  bool IsProcessingFB() const { return processing; }
  bool IsLoggedIn() const { return loggedIn; }

 private:
  Main* main = nullptr;
  bool processing = false;
  bool loggedIn = false;
};
