#pragma once
// The real game on the headless platform, in a temp folder: a fresh process state per test.
#include <functional>
#include <memory>
#include <string>

#include "GameHost.h"
#include "core/Main.h"
#include "support/TempDir.h"

namespace testsupport {

class GameHarness {
 public:
  // `prepare` runs on the options before the game starts (another version, a catalogue...).
  explicit GameHarness(std::function<void(pellumo::app::HostOptions&)> prepare = {}) { Start(prepare); }

  void Start(std::function<void(pellumo::app::HostOptions&)> prepare = {}) {
    host.reset();
    pellumo::app::HostOptions o;
    o.dataDir = dir.File("data");
    o.assetsDir = PELLUMO_ASSETS_DIR;
    o.streamingDir = dir.File("streaming");
    // No server unless a test brings one: requests fail at once and the boot goes on offline.
    o.contentUrl = "file://" + dir.File("no-server/apiAmazon2.txt");
    o.timeUrl = "file://" + dir.File("no-server/time");
    o.apiUrl = "file://" + dir.File("no-server/api");
    if (prepare) prepare(o);
    std::string error;
    host = pellumo::app::GameHost::Start(o, &error);
    if (!host) throw std::runtime_error(error);
  }
  // Ends this run as the app would on quit, then starts again on the same data.
  void Restart(std::function<void(pellumo::app::HostOptions&)> prepare = {}) {
    host->Quit();
    Start(prepare);
  }

  Main& main() { return host->GetMain(); }
  GameStateManager& states() { return main().gameStateManager; }
  // Frames until `done` holds; false after `maxFrames`.
  template <class F>
  bool RunUntil(F done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      host->Frame();
    }
    return done();
  }
  // Frames until the home screen (or the force-update popup) was entered; false after 10 s.
  bool BootToGame() {
    for (int i = 0; i < 600 && !main().gameReady; ++i) host->Frame();
    return main().gameReady;
  }

  TempDir dir;
  std::unique_ptr<pellumo::app::GameHost> host;
};

}  // namespace testsupport
