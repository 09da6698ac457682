#pragma once
// The developer panel's owner. The panel itself is still to come: for now, its place in the frame.
class Main;

class DebugManager {
 public:
  void Init(Main& inMain) { main = &inMain; }
  void InitGameDebug() { gameDebugReady = true; }
  bool GameDebugReady() const { return gameDebugReady; }

 private:
  Main* main = nullptr;
  bool gameDebugReady = false;
};
