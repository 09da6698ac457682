// The pellumo executable. It opens the save store and runs the frame loop: headless for a few
// simulated seconds (optionally writing a screenshot), or in a desktop window in real time.
// --showcase shows the UI kit (assets/ui/showcase.json) instead of the boot card.
#include <cmath>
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
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/ManualClock.h"
#include "Driver.h"
#include "GameHost.h"
#include "Showcase.h"
#include "core/GameState.h"
#include "core/Main.h"
#include <iostream>

namespace {

using pellumo::app::Driver;
using pellumo::app::GameHost;
using pellumo::app::HostOptions;

struct Options {
  std::string dataDir;
  bool dataDirGiven = false;
  float seconds = 3.0f;
  std::string screenshot;
  std::string capture;    // window mode: the last frame, written when the loop ends
  float quitAfter = 0;    // window mode: seconds of real time, 0 = until closed
  bool headless = false;
  bool untilReady = false;  // headless: stop as soon as the game is ready
  bool showcase = false;
  bool drive = false;
  bool help = false;
  std::string appVersion = "1.0.0";
  std::string contentUrl;
  std::string timeUrl;
  std::string streamingDir;
  double adFill = 1;
  double adDelay = 1;
  unsigned adFailures = 0;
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
    // A number in [min, max]; text around it is refused.
    auto number = [&](double& out, double min, double max) {
      std::string v;
      if (!text(v)) return false;
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end != '\0' || !(d >= min && d <= max)) return false;
      out = d;
      return true;
    };
    bool ok = true;
    std::string need = "value";  // what the error message says the option needs
    std::string why;             // or, when set, what was wrong with its value
    if (a == "--headless") o.headless = true;
    else if (a == "--showcase") o.showcase = true;
    else if (a == "--until-ready") o.untilReady = true;
    else if (a == "--drive") o.drive = true;
    else if (a == "--app-version") ok = text(o.appVersion) && !o.appVersion.empty();
    else if (a == "--content-url") ok = text(o.contentUrl) && !o.contentUrl.empty();
    else if (a == "--time-url") ok = text(o.timeUrl) && !o.timeUrl.empty();
    else if (a == "--streaming-dir") ok = text(o.streamingDir) && !o.streamingDir.empty();
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--data-dir") {
      ok = text(o.dataDir);
      o.dataDirGiven = true;
    }
    else if (a == "--screenshot") ok = text(o.screenshot);
    else if (a == "--capture") ok = text(o.capture);
    else if (a == "--quit-after") ok = seconds(o.quitAfter, 86400);
    else if (a == "--seconds") ok = seconds(o.seconds, 3600);
    else if (a == "--ad-fill") ok = number(o.adFill, 0, 1), need = "number from 0 to 1";
    else if (a == "--ad-delay") ok = number(o.adDelay, 0, 3600), need = "number of seconds from 0 to 3600";
    else if (a == "--ad-fail") {
      std::string v;
      ok = text(v) && platform::devkit::ParseAdFailures(v, &o.adFailures, &why);
      need = "kind of failure: " + std::string(platform::devkit::AdFailureNames());
    } else {
      std::fprintf(stderr, "pellumo: unknown option %s\n", a.c_str());
      return false;
    }
    if (!ok) {
      if (a == "--seconds" || a == "--quit-after") need = "positive number of seconds";
      if (!why.empty()) std::fprintf(stderr, "pellumo: %s: %s\n", a.c_str(), why.c_str());
      else std::fprintf(stderr, "pellumo: %s needs a %s\n", a.c_str(), need.c_str());
      return false;
    }
  }
  // An empty --data-dir is refused, never read as "no option": that would put a test's or a
  // script's run into the player's own folder.
  if (o.dataDirGiven && o.dataDir.empty()) {
    std::fprintf(stderr, "pellumo: --data-dir needs a folder name; an empty one is refused\n");
    return false;
  }
  if (!o.dataDirGiven) o.dataDir = DefaultDataDir();
  if ((o.drive || o.untilReady) && !o.headless) {
    std::fprintf(stderr, "pellumo: %s needs --headless\n", o.drive ? "--drive" : "--until-ready");
    return false;
  }
  return true;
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
  bool drew = true;
  loop.onRender = [&](ADVFramework::Node& r) {
    drew = scene.Render(r);
    window->PresentIf(drew);
  };
  platform::desktop::SteadyClock clock(60);
  clock.SetWait([&](double seconds) { return !drew && window->WaitForEvent(seconds); });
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


// The state of the game in a line: what a person running it wants to know.
void Report(GameHost& host, const char* how, uint64_t frames) {
  Main& main = host.GetMain();
  const GameStateManager& states = main.gameStateManager;
  std::string screen(GameStateName(states.currentState));
  if (states.PopUpCount() > 0) screen += " under " + std::string(GameStateName(states.GetCurrentPopUpState()));
  std::string ran = frames > 0 ? std::to_string(frames) + " frames; " : "";
  std::printf("Pellumo (%s): %sscreen %s, %d coins, game %s\n", how, ran.c_str(), screen.c_str(), main.userData.coin,
              main.gameReady ? "ready" : "still booting");
}

int RunGame(const Options& opt) {
  // A data folder that cannot be made is the caller's mistake, like a bad option.
  std::error_code ec;
  std::filesystem::create_directories(opt.dataDir, ec);
  if (ec || !std::filesystem::is_directory(opt.dataDir, ec)) {
    std::fprintf(stderr, "pellumo: cannot create the data folder %s: %s\n", opt.dataDir.c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 2;
  }
  HostOptions ho;
  ho.release = PELLUMO_RELEASE != 0;
  ho.dataDir = opt.dataDir;
  ho.assetsDir = PELLUMO_ASSETS_DIR;
  ho.appVersion = opt.appVersion;
  ho.contentUrl = opt.contentUrl;
  ho.timeUrl = opt.timeUrl;
  ho.streamingDir = opt.streamingDir.empty() ? PELLUMO_STREAMING_DIR : opt.streamingDir;
  ho.engagementResources = std::string(PELLUMO_ASSETS_DIR) + "/devkit/remote_values.json";
  ho.window = !opt.headless && opt.screenshot.empty();
  ho.adFill = opt.adFill;
  ho.adDelaySeconds = opt.adDelay;
  ho.adFailures = opt.adFailures;
  std::string error;
  auto host = GameHost::Start(ho, &error);
  if (!host) return 1;  // Start has reported why
  if (opt.drive) {
    Driver driver(*host);
    driver.Run(std::cin, std::cout);
    if (!driver.Finished()) host->Quit();  // input ended: the app closes as on quit
    return 0;
  }
  if (ho.window) {
    bool announced = false;
    uint64_t frames = host->RunWindow(opt.quitAfter, [&] {
      if (announced || !host->GetMain().gameReady) return;
      announced = true;
      Report(*host, "window", 0);
      std::printf("  playing: Escape is the back key; close the window or answer Yes to leave\n");
      std::fflush(stdout);
    });
    if (!opt.capture.empty()) {
      if (!host->Screenshot(opt.capture, &error)) {
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
        return 1;
      }
      std::printf("  capture: %s\n", opt.capture.c_str());
    }
    host->Quit();
    Report(*host, "window", frames);
    return 0;
  }
  int frames = 0;
  if (opt.untilReady) {
    const int limit = static_cast<int>(std::ceil(opt.seconds * 60));
    for (; frames < limit && !host->GetMain().gameReady; ++frames) host->Frame();
  } else {
    frames = host->Wait(opt.seconds);
  }
  Report(*host, "headless", static_cast<uint64_t>(frames));
  std::printf("  save store: %s\n", (std::filesystem::path(opt.dataDir) / "prefs.db").string().c_str());
  if (!opt.screenshot.empty()) {
    if (!host->Screenshot(opt.screenshot, &error)) {
      std::fprintf(stderr, "pellumo: %s\n", error.c_str());
      return 1;
    }
    std::printf("  screenshot: %s\n", opt.screenshot.c_str());
  }
  host->Quit();
  return host->GetMain().gameReady ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!Parse(argc, argv, opt) || opt.help) {
    std::fprintf(opt.help ? stdout : stderr,
                 "usage: pellumo [--headless [--drive | --until-ready]] [--showcase] [--data-dir DIR] [--seconds S]\n"
                 "               [--screenshot FILE.png] [--quit-after S] [--capture FILE.png]\n"
                 "               [--app-version TEXT] [--content-url URL] [--time-url URL] [--streaming-dir DIR]\n"
                 "               [--ad-fill 0..1] [--ad-delay S] [--ad-fail KIND[,KIND...]]\n"
                 "  --data-dir      the save store, downloads and logs/pellumo.log\n"
                 "                  (default: $XDG_DATA_HOME/pellumo, else ~/.local/share/pellumo)\n"
                 "  --headless      no display: run S simulated seconds (default 3) and exit\n"
                 "  --drive         with --headless: read QA commands from standard input, one a line\n"
                 "  --until-ready   with --headless: stop as soon as the game is ready (at most S seconds)\n"
                 "  --screenshot    no display: render the canvas offscreen to FILE.png at the end\n"
                 "  --showcase      show the UI kit instead of the game\n"
                 "  --quit-after    window: close after S seconds of real time\n"
                 "  --capture       window: write the last frame to FILE.png on exit\n"
                 "  --app-version   the version the platform reports (default 1.0.0)\n"
                 "  --content-url   the catalogue address (replaces the settings' one)\n"
                 "  --time-url      the time service's address (replaces the settings' one)\n"
                 "  --streaming-dir the content shipped with the app (default: the build's content)\n"
                 "  --ad-fill       test ads: the chance that an ad request fills (default 1)\n"
                 "  --ad-delay      test ads: seconds from a request to its answer (default 1)\n"
                 "  --ad-fail       test ads: force failures: load, show (interstitial), play (video),\n"
                 "                  offerwall, credit, or none\n");
    return opt.help ? 0 : 2;
  }
  if (!opt.showcase) return RunGame(opt);

  const bool windowed = !opt.headless && opt.screenshot.empty();
  if (windowed) return RunWindow(opt, BuildShowcase);

  ADVFramework::Node root("Canvas");
  root.SetCanvasSize({750, 1334});
  ADVFramework::FrameLoop loop(root);
  if (!BuildShowcase(root)) return 1;
  loop.onLayout = [](ADVFramework::Node& r) { ADVFramework::LayoutSystem::Apply(r); };
  // A screenshot waits about a second, so the badge's entrance has played into its pulse.
  float seconds = opt.screenshot.empty() ? opt.seconds : 1.0f;
  int frames = loop.Advance(seconds, 1.0f / 60.0f);
  std::printf("Pellumo showcase (headless): %d frames, %.1f simulated seconds\n", frames, seconds);
  if (!opt.screenshot.empty() && !WriteScreenshot(root, opt.screenshot)) return 1;
  return 0;
}
