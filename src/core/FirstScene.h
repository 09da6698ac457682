#pragma once
// The game's first scene: the root object "Main" with the six objects it is given (view
// registry, download manager, boot view, audio, effects, pools), the two canvases and the
// touch switch. Build it under an empty root after the platform is installed; Main starts
// as soon as it is built.
#include <memory>

#include "framework/pool/ObjectPoolUtility.h"

namespace ADVFramework {
class Node;
class InputRouter;
}  // namespace ADVFramework
class Main;
class UIManager;
class EventSystemManager;
class SaveNotice;

struct FirstScene {
  Main* main = nullptr;
  UIManager* uiManager = nullptr;
  EventSystemManager* eventSystem = nullptr;
  SaveNotice* saveNotice = nullptr;  // over everything the game draws
  std::unique_ptr<ADVFramework::ObjectPoolUtility> pools;

  // False (reported) when the boot view's template does not load.
  static std::unique_ptr<FirstScene> Build(ADVFramework::Node& root);
};
