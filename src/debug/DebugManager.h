#pragma once
// The developer panel's owner. Here: its start; the debug-panel issue fills it.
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
