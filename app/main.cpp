// The pellumo executable. It opens the save store and runs the frame loop: headless for a few
// simulated seconds (optionally writing a screenshot), or in a desktop window in real time.
// --showcase shows the UI kit (assets/ui/showcase.json) instead of the boot card.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/ADV.h"
#include "data/SaveDataManager.h"
#include "framework/input/InputRouter.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameTask.h"
#include "framework/render/SceneRenderer.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/desktop/SteadyClock.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "platform/headless/ManualClock.h"
#include "Showcase.h"

namespace {

struct Options {
  std::string dataDir;
  float seconds = 3.0f;
  std::string screenshot;
  std::string capture;    // window mode: the last frame, written when the loop ends
  float quitAfter = 0;    // window mode: seconds of real time, 0 = until closed
  bool headless = false;
  bool showcase = false;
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
    // The option's value: the next argument, which must be there.
    auto text = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    // A number of seconds in (0, max]; "3s" or "abc" is refused rather than read as 3 or 0.
    auto seconds = [&](float& out, float max) {
      std::string v;
      if (!text(v)) return false;
      char* end = nullptr;
      float f = std::strtof(v.c_str(), &end);
      if (end == v.c_str() || *end != '\0' || !(f > 0 && f <= max)) return false;
      out = f;
      return true;
    };
    bool ok = true;
    if (a == "--headless") o.headless = true;
    else if (a == "--showcase") o.showcase = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--data-dir") ok = text(o.dataDir);
    else if (a == "--screenshot") ok = text(o.screenshot);
    else if (a == "--capture") ok = text(o.capture);
    else if (a == "--quit-after") ok = seconds(o.quitAfter, 86400);
    else if (a == "--seconds") ok = seconds(o.seconds, 3600);
    else {
      std::fprintf(stderr, "pellumo: unknown option %s\n", a.c_str());
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "pellumo: %s needs a %s\n", a.c_str(),
                   a == "--seconds" || a == "--quit-after" ? "positive number of seconds" : "value");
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

// Builds the showcase under `root`; false (reported) when its templates do not load or lack
// what the controller needs.
bool BuildShowcase(ADVFramework::Node& root) {
  std::string error;
  ADVFramework::TemplateLibrary library(std::string(PELLUMO_ASSETS_DIR) + "/ui");
  ADVFramework::Node* view = library.Instantiate(pellumo::app::kShowcaseTemplate, root, &error);
  if (!view) {
    std::fprintf(stderr, "pellumo: showcase: %s\n", error.c_str());
    return false;
  }
  auto* controller = view->AddBehaviour<pellumo::app::ShowcaseController>();
  if (!controller->Bind(*view, &error)) {
    std::fprintf(stderr, "pellumo: showcase: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Real time in a window until it is closed, Back is pressed or `quitAfter` seconds passed.
int RunWindow(const Options& opt, const std::function<bool(ADVFramework::Node&)>& build) {
  std::string error;
  platform::desktop::SdlWindowOptions wo;
  wo.renderer.assetsDir = PELLUMO_ASSETS_DIR;
  auto window = platform::desktop::SdlWindow::Open(wo, &error);
  if (!window) {
    std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    return 1;
  }
  ADVFramework::Node root("Canvas");
  root.SetCanvasSize({window->CanvasWidth(), window->CanvasHeight()});
  if (!build(root)) return 1;

  ADVFramework::InputRouter router;
  bool backPressed = false;
  router.PushBackHandler(&root, [&] { return backPressed = true; });
  ADVFramework::SceneRenderer scene(window->Renderer());
  ADVFramework::FrameLoop loop(root);
  loop.onInput = [&](ADVFramework::Node& r) {
    auto events = window->Poll();
    // The canvas follows the window's shape, so a resize re-lays the view out.
    r.SetCanvasSize({window->CanvasWidth(), window->CanvasHeight()});
    router.Dispatch(events, r);
  };
  loop.onLayout = [](ADVFramework::Node& r) { ADVFramework::LayoutSystem::Apply(r); };
  loop.onRender = [&](ADVFramework::Node& r) {
    scene.Render(r);
    window->Present();
  };
  platform::desktop::SteadyClock clock(60);
  loop.Run(clock, [&] {
    if (window->QuitRequested() || backPressed) return false;
    return opt.quitAfter <= 0 || clock.SecondsSinceStartup() < opt.quitAfter;
  });
  std::printf("Pellumo (window): %llu frames\n", static_cast<unsigned long long>(loop.FrameCount()));
  if (!opt.capture.empty()) {
    if (!window->CaptureToPng(opt.capture, &error)) {
      std::fprintf(stderr, "pellumo: %s\n", error.c_str());
      return 1;
    }
    std::printf("  capture: %s\n", opt.capture.c_str());
  }
  return 0;
}

bool WriteScreenshot(const ADVFramework::Node& root, const std::string& path) {
  std::string error;
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = PELLUMO_ASSETS_DIR;
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(750, 1334, ro, &error);
  if (!renderer) {
    std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    return false;
  }
  ADVFramework::SceneRenderer scene(*renderer);
  scene.Render(root);
  if (!renderer->SavePng(path, &error)) {
    std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    return false;
  }
  std::printf("  screenshot: %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!Parse(argc, argv, opt) || opt.help) {
    std::fprintf(opt.help ? stdout : stderr,
                 "usage: pellumo [--headless] [--showcase] [--data-dir DIR] [--seconds S] [--screenshot FILE.png]\n"
                 "               [--quit-after S] [--capture FILE.png]\n"
                 "  --headless      no display: run S simulated seconds (default 3) and exit\n"
                 "  --screenshot    no display: render the canvas offscreen to FILE.png at the end\n"
                 "  --showcase      show the UI kit instead of the boot card\n"
                 "  --quit-after    window: close after S seconds of real time\n"
                 "  --capture       window: write the last frame to FILE.png on exit\n");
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
  struct Uninstall {
    ~Uninstall() { ADV::InstallSave(nullptr); }
  } uninstall;

  const bool windowed = !opt.headless && opt.screenshot.empty();
  if (windowed) {
    size_t keys = store->Keys().size();
    return RunWindow(opt, [&](ADVFramework::Node& root) {
      if (opt.showcase) return BuildShowcase(root);
      BuildBootScreen(root, "Pellumo is booting: " + std::to_string(keys) + " saved keys");
      return true;
    });
  }

  ADVFramework::Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  auto* heart = root.CreateChild("Heartbeat")->AddBehaviour<Heartbeat>();
  platform::headless::ManualClock clock;
  ADVFramework::FrameLoop loop(root);

  if (opt.showcase) {
    if (!BuildShowcase(root)) return 1;
    loop.onLayout = [](ADVFramework::Node& r) { ADVFramework::LayoutSystem::Apply(r); };
    // A screenshot waits about a second, so the badge's entrance has played into its pulse.
    float seconds = opt.screenshot.empty() ? opt.seconds : 1.0f;
    int frames = loop.Advance(seconds, clock.Step());
    std::printf("Pellumo showcase (headless): %d frames, %.1f simulated seconds\n", frames, seconds);
    if (!opt.screenshot.empty() && !WriteScreenshot(root, opt.screenshot)) return 1;
    return heart->frames == frames ? 0 : 1;
  }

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
    if (!WriteScreenshot(root, opt.screenshot)) return 1;
  }
  return heart->frames == frames ? 0 : 1;
}
