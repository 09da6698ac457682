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
#include "framework/render/SceneRenderer.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "platform/headless/ManualClock.h"

namespace {

struct Options {
  std::string dataDir;
  float seconds = 3.0f;
  std::string screenshot;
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
    } else if (a == "--screenshot") {
      const char* v = value();
      if (!v) return false;
      o.screenshot = v;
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

// The boot screen shown until the game's own screens exist.
void BuildBootScreen(ADVFramework::Node& root, const std::string& status) {
  using namespace ADVFramework;
  Node* bg = root.CreateChild("Background");
  bg->rect = RectTransform::Fill();
  bg->AddBehaviour<Image>()->color = {0.38f, 0.62f, 0.98f, 1};
  Node* card = bg->CreateChild("Card");
  card->rect.sizeDelta = {600, 420};
  auto* panel = card->AddBehaviour<Image>();
  panel->color = {1, 1, 1, 1};
  panel->cornerRadius = 40;
  auto addText = [](Node* parent, const char* name, const std::string& text, float size, Vec2 pos, Vec2 box,
                    Color colour) {
    Node* n = parent->CreateChild(name);
    n->rect = RectTransform::TopLeft(pos, box);
    auto* t = n->AddBehaviour<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = colour;
    t->font = size > 60 ? "bold" : "default";
    t->hAlign = HAlign::Center;
    t->vAlign = VAlign::Middle;
    t->wrap = true;
  };
  addText(card, "Title", "Pellumo", 96, {0, 40}, {600, 120}, {0.18f, 0.2f, 0.35f, 1});
  addText(card, "Pictures", "\xF0\x9F\x90\xB1 \xF0\x9F\x8D\x95 \xF0\x9F\x9A\x80", 72, {0, 170}, {600, 100}, {1, 1, 1, 1});
  addText(card, "Status", status, 30, {30, 290}, {540, 100}, {0.35f, 0.37f, 0.5f, 1});
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!Parse(argc, argv, opt) || opt.help) {
    std::fprintf(opt.help ? stdout : stderr,
                 "usage: pellumo [--headless] [--data-dir DIR] [--seconds S] [--screenshot FILE.png]\n");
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

  if (!opt.screenshot.empty()) {
    BuildBootScreen(root, "Booted headless: " + std::to_string(frames) + " frames, " +
                              std::to_string(store->Keys().size()) + " saved keys");
    platform::desktop::SdlRendererOptions ro;
    ro.assetsDir = PELLUMO_ASSETS_DIR;
    auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, ro, &error);
    if (!renderer) {
      std::fprintf(stderr, "pellumo: %s\n", error.c_str());
      return 1;
    }
    ADVFramework::SceneRenderer scene(*renderer);
    scene.Render(root);
    if (!renderer->SavePng(opt.screenshot, &error)) {
      std::fprintf(stderr, "pellumo: %s\n", error.c_str());
      return 1;
    }
    std::printf("  screenshot: %s\n", opt.screenshot.c_str());
  }
  ADV::InstallSave(nullptr);
  return heart->frames == frames ? 0 : 1;
}
