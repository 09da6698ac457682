// The pellumo executable. At this stage it boots headless: it opens the save store, runs the
// frame loop for a few simulated seconds with a frame task on it, and says what it did.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ADV.h"
#include "data/SaveDataManager.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameTask.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "platform/headless/ManualClock.h"

namespace {

struct Options {
  std::string dataDir;
  float seconds = 3.0f;
  bool help = false;
};

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/pellumo";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/pellumo";
  return "pellumo-data";
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--headless") continue;  // the only mode so far
    if (a == "--help" || a == "-h") { o.help = true; continue; }
    if (a == "--data-dir") {
      const char* v = value();
      if (!v) return false;
      o.dataDir = v;
    } else if (a == "--seconds") {
      const char* v = value();
      if (!v) return false;
      o.seconds = std::strtof(v, nullptr);
      if (!(o.seconds > 0 && o.seconds < 3600)) return false;
    } else {
      std::fprintf(stderr, "pellumo: unknown option %s\n", a.c_str());
      return false;
    }
  }
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  return true;
}

// Counts frames and marks each simulated second with a frame task.
class Heartbeat : public ADVFramework::Behaviour {
 public:
  int frames = 0;
  int beats = 0;

 protected:
  void OnEnable() override { StartTask(Beat()); }
  void Update(float) override { ++frames; }

 private:
  ADVFramework::FrameTask Beat() {
    for (;;) {
      co_await ADVFramework::Wait(1.0f);
      ++beats;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!Parse(argc, argv, opt) || opt.help) {
    std::fprintf(opt.help ? stdout : stderr,
                 "usage: pellumo [--headless] [--data-dir DIR] [--seconds S]\n");
    return opt.help ? 0 : 2;
  }

  std::string error;
  std::string storePath = (std::filesystem::path(opt.dataDir) / "prefs.db").string();
  auto store = platform::desktop::SqlitePreferenceStore::Open(storePath, &error);
  if (!store) {
    std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    return 1;
  }
  ADVFramework::Utilities::SaveDataManager save(*store);
  save.Init();
  ADV::InstallSave(&save);

  ADVFramework::Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  auto* heart = root.CreateChild("Heartbeat")->AddBehaviour<Heartbeat>();

  platform::headless::ManualClock clock;
  ADVFramework::FrameLoop loop(root);
  int frames = loop.Advance(opt.seconds, clock.Step());

  std::printf("Pellumo (headless)\n");
  std::printf("  save store: %s (%zu keys, %s)\n", storePath.c_str(), store->Keys().size(),
              save.HasKey("userData") ? "a player record is stored" : "no player record yet");
  std::printf("  frame loop: %d frames at %.0f fps, %.1f simulated seconds, %d frame-task waits of 1 s\n", frames,
              1.0f / clock.Step(), opt.seconds, heart->beats);
  std::printf("  the game screens are not built yet; nothing else to do\n");
  ADV::InstallSave(nullptr);
  return heart->frames == frames ? 0 : 1;
}
