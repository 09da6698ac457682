// The pellumo executable. It opens the save store and runs the frame loop: headless for a few
// simulated seconds (optionally writing a screenshot), or in a desktop window in real time.
// --showcase shows the UI kit (assets/ui/showcase.json) instead of the boot card. Its files
// (assets, shipped content) are found beside it (GameFiles.h).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <iostream>
#include "CommandLine.h"
#include "Driver.h"
#include "GameFiles.h"
#include "GameHost.h"
#include "Showcase.h"
#include "core/ADV.h"
#include "core/GameState.h"
#include "core/Main.h"
#include "data/SaveDataManager.h"
#include "framework/input/InputRouter.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/loop/FrameLoop.h"
#include "framework/render/SceneRenderer.h"
#include "framework/scene/Behaviour.h"
#include "framework/scene/Node.h"
#include "framework/tasks/FrameTask.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "platform/desktop/SteadyClock.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/ManualClock.h"

namespace {

using pellumo::app::Driver;
using pellumo::app::GameHost;
using pellumo::app::HostOptions;

// The command line's values. AddOptions binds the parser to these fields, so the defaults here are
// what an absent option leaves behind; an empty string mostly means "not given".
struct Options {
  std::string dataDir;
  float seconds = 3.0f;
  std::string screenshot;
  std::string capture;  // window mode: the last frame, written when the loop ends
  float quitAfter = 0;  // window mode: seconds of real time, 0 = until closed
  bool headless = false;
  bool untilReady = false;  // headless: stop as soon as the game is ready
  bool showcase = false;
  bool drive = false;
  bool launchTimes = false;  // say when the first frame was shown and when the game was ready
  std::string appVersion = pellumo::cli::kVersion;
  std::string contentUrl;
  std::string timeUrl;
  std::string apiUrl;
  std::string engagementUrl;
  std::string streamingDir;
  double adFill = 1;
  double adDelay = 1;
  // A set of bits, filled by ParseAdFailures from the kinds named in --ad-fail.
  unsigned adFailures = 0;
  int width = 0, height = 0;   // --size; 0: the default of the mode
  int safe[4] = {0, 0, 0, 0};  // --safe-area: top, right, bottom, left, in pixels
  pellumo::app::GameFiles files;
};

// "W x H" in pixels, each 100 to 8192: "432x960".
bool ParseSize(const std::string& v, int* w, int* h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  // The fourth conversion is there to catch trailing text. "432x960" converts three items and
  // passes; "432x960p" converts four and "432x" only two, so both are refused.
  if (std::sscanf(v.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (a < 100 || b < 100 || a > 8192 || b > 8192) return false;
  *w = a, *h = b;
  return true;
}

// "T,R,B,L" in pixels, each 0 to 2000.
bool ParseInsets(const std::string& v, int out[4]) {
  int t = 0, r = 0, b = 0, l = 0;
  char extra = 0;
  // As in ParseSize, the extra character must stay unread: "40,0,20,0" converts four items,
  // "40,0,20,0px" five.
  if (std::sscanf(v.c_str(), "%d,%d,%d,%d%c", &t, &r, &b, &l, &extra) != 4) return false;
  for (int d : {t, r, b, l})
    if (d < 0 || d > 2000) return false;
  // Written only after all four values have passed, so refused text leaves the caller's array
  // untouched.
  out[0] = t, out[1] = r, out[2] = b, out[3] = l;
  return true;
}

// Tries XDG_DATA_HOME, then HOME, and treats a variable that is set but empty as unset; otherwise
// the path would begin at the file system's root. With neither, the folder is relative to the
// working directory.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/pellumo";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/pellumo";
  return "pellumo-data";
}

// A number in (0, max] (`positive`) or [min, max], written as a number and nothing else: "3s",
// "abc" and "nan" are refused rather than read as 3 or 0.
CLI::Validator Number(double min, double max, bool positive, const std::string& what) {
  // Captures by copy, because the validator is kept by the parser and runs after this function has
  // returned. An empty result means the value is accepted; other text is the error shown.
  return pellumo::cli::Check("", [=](const std::string& v) -> std::string {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    const bool inRange = positive ? (d > 0 && d <= max) : (d >= min && d <= max);
    // The empty check is needed on its own: strtod reads "" as 0 and stops at its end, which would
    // pass where 0 is in range. "3s" stops before the "s", and nan fails both comparisons. `min`
    // plays no part when `positive` is set.
    if (v.empty() || end != v.c_str() + v.size() || !inRange) return "needs a " + what + ", not '" + v + "'";
    return {};
  });
}

// The parser keeps references to the fields of `o`, and the --size, --safe-area and --ad-fail
// callbacks capture it, so `o` must outlive the parse.
void AddOptions(CLI::App& app, Options& o) {
  pellumo::cli::Configure(app);
  // Must be added before --drive and --until-ready: needs() looks the name up among the options
  // already registered and throws when it is not there.
  app.add_flag("--headless", o.headless, "no window: boot, run --seconds of simulated time, say what happened");
  app.add_flag("--drive", o.drive, "the QA driver: commands on standard input, one a line")->needs("--headless");
  app.add_flag("--until-ready", o.untilReady, "headless: stop as soon as the game is ready (at most --seconds)")
      ->needs("--headless");
  app.add_flag("--showcase", o.showcase, "the UI kit instead of the game");
  app.add_flag("--launch-times", o.launchTimes,
               "print when the first frame was shown and when the game was ready, in microseconds since 1970");
  app.add_option("--data-dir", o.dataDir,
                 "the save store, content and logs (default $XDG_DATA_HOME/pellumo or ~/.local/share/pellumo)")
      ->type_name("DIR");
  app.add_option("--seconds", o.seconds, "headless: simulated seconds to run (default 3)")
      ->type_name("S")
      ->check(Number(0, 3600, true, "positive number of seconds up to 3600"));
  app.add_option("--screenshot", o.screenshot, "draw the frame offscreen (no display needed), write the PNG")
      ->type_name("FILE.png");
  app.add_option("--quit-after", o.quitAfter, "window: quit after S seconds of real time")
      ->type_name("S")
      ->check(Number(0, 86400, true, "positive number of seconds up to 86400"));
  app.add_option("--capture", o.capture, "window: write the last frame to FILE.png on exit")->type_name("FILE.png");
  app.add_option("--app-version", o.appVersion, "the version the platform reports (default this build's)")
      ->type_name("TEXT")
      ->check(pellumo::cli::Check("", [](const std::string& v) { return v.empty() ? "needs a version" : ""; }));
  // Refuses an explicitly empty value, because an empty string in Options stands for "not given":
  // RunGame, for one, reads an empty streamingDir as the game's own content.
  auto nonEmpty = pellumo::cli::Check("", [](const std::string& v) { return v.empty() ? "needs a value" : ""; });
  app.add_option("--content-url", o.contentUrl, "the catalogue address, instead of the settings' one")
      ->type_name("URL")
      ->check(nonEmpty);
  app.add_option("--time-url", o.timeUrl, "the time service's address, instead of the settings' one")
      ->type_name("URL")
      ->check(nonEmpty);
  app.add_option("--api-url", o.apiUrl, "the game's API server, instead of the settings' one")
      ->type_name("URL")
      ->check(nonEmpty);
  app.add_option("--engagement-url", o.engagementUrl,
                 "devkit engagement: take pushes and in-app messages from this dev server address")
      ->type_name("URL")
      ->check(nonEmpty);
  app.add_option("--streaming-dir", o.streamingDir, "the content shipped with the app (default: the game's own)")
      ->type_name("DIR")
      ->check(nonEmpty);
  // Zero is allowed here, unlike for --seconds, so the range is closed at both ends: 0 means that
  // no request fills.
  app.add_option("--ad-fill", o.adFill, "test ads: the chance that an ad request fills (default 1)")
      ->type_name("0..1")
      ->check(Number(0, 1, false, "number from 0 to 1"));
  app.add_option("--ad-delay", o.adDelay, "test ads: seconds from a request to its answer (default 1)")
      ->type_name("S")
      ->check(Number(0, 3600, false, "number of seconds from 0 to 3600"));
  // The text is parsed twice. The check runs first and reports bad input; the callback runs only
  // for text that passed, which is why it can ignore ParseSize's result. --safe-area and --ad-fail
  // work the same way.
  app.add_option_function<std::string>(
         "--size", [&o](const std::string& v) { ParseSize(v, &o.width, &o.height); },
         "the screen in pixels: headless frames and screenshots (default 750x1334), a window's first size (450x800)")
      ->type_name("WxH")
      ->check(pellumo::cli::Check("", [](const std::string& v) {
        int w, h;
        return ParseSize(v, &w, &h) ? std::string() : "needs WIDTHxHEIGHT in pixels, each 100 to 8192, not '" + v + "'";
      }));
  app.add_option_function<std::string>(
         "--safe-area", [&o](const std::string& v) { ParseInsets(v, o.safe); },
         "the screen's unusable edges in pixels, as a phone's notch and gesture bar (default none)")
      ->type_name("T,R,B,L")
      ->check(pellumo::cli::Check("", [](const std::string& v) {
        int in[4];
        return ParseInsets(v, in) ? std::string()
                                  : "needs four pixel counts 0 to 2000, top,right,bottom,left, not '" + v + "'";
      }));
  app.add_option_function<std::string>(
         "--ad-fail", [&o](const std::string& v) { platform::devkit::ParseAdFailures(v, &o.adFailures, nullptr); },
         "test ads: force failures: " + std::string(platform::devkit::AdFailureNames()))
      ->type_name("KIND[,KIND...]")
      ->check(pellumo::cli::Check("", [](const std::string& v) {
        // This parse is for the message only: the bits are dropped here and stored by the callback
        // above, which passes no place for a reason.
        unsigned bits = 0;
        std::string why;
        return platform::devkit::ParseAdFailures(v, &bits, &why) ? std::string() : why;
      }));
}

// Builds the showcase under `root`; false (reported) when its templates do not load or lack
// what the controller needs.
bool BuildShowcase(ADVFramework::Node& root, const std::filesystem::path& assets) {
  std::string error;
  ADVFramework::TemplateLibrary library((assets / "ui").string());
  ADVFramework::Node* view = library.Instantiate(pellumo::app::kShowcaseTemplate, root, &error);
  if (!view) {
    std::fprintf(stderr, "pellumo: showcase: %s\n", error.c_str());
    return false;
  }
  auto* controller = view->AddBehaviour<pellumo::app::ShowcaseController>();
  // Bind connects the controller to the nodes the template made, so the view must be instantiated
  // first. A template that loads but lacks a needed node fails here.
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
  wo.renderer.assetsDir = opt.files.assets.string();
  // Without --size both fields keep SdlWindowOptions' defaults.
  if (opt.width > 0) wo.width = opt.width, wo.height = opt.height;
  auto window = platform::desktop::SdlWindow::Open(wo, &error);
  if (!window) {
    std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    return 1;
  }
  ADVFramework::Node root("Canvas");
  // The canvas gets its size before the view is built, and again at each input step.
  root.SetCanvasSize({window->CanvasWidth(), window->CanvasHeight()});
  if (!build(root)) return 1;

  ADVFramework::InputRouter router;
  bool backPressed = false;
  // The assignment's value is the handler's result, so it returns true as well as setting the flag
  // that ends the loop.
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
  // Starts true so that the wait below cannot hold the loop before a first frame has been
  // rendered.
  bool drew = true;
  loop.onRender = [&](ADVFramework::Node& r) {
    // Render's result is kept because two things depend on it: whether the window presents, and
    // whether the clock's wait may block.
    drew = scene.Render(r);
    window->PresentIf(drew);
  };
  platform::desktop::SteadyClock clock(60);
  // Blocks only when the last render drew nothing, and then gives way to a window event, so input
  // is not held up for the full wait. After a drawn frame it returns false without waiting.
  clock.SetWait([&](double seconds) { return !drew && window->WaitForEvent(seconds); });
  loop.Run(clock, [&] {
    if (window->QuitRequested() || backPressed) return false;
    // A quitAfter of 0 makes the first test true, so there is no time limit.
    return opt.quitAfter <= 0 || clock.SecondsSinceStartup() < opt.quitAfter;
  });
  std::printf("Pellumo (window): %llu frames\n", static_cast<unsigned long long>(loop.FrameCount()));
  // Runs after the loop has ended and while the window is still open, since the picture is taken
  // from it.
  if (!opt.capture.empty()) {
    if (!window->CaptureToPng(opt.capture, &error)) {
      std::fprintf(stderr, "pellumo: %s\n", error.c_str());
      return 1;
    }
    std::printf("  capture: %s\n", opt.capture.c_str());
  }
  return 0;
}

// Draws `root` once into an offscreen renderer of the given pixel size. The tree must already be
// laid out: nothing here applies the layout. Returns false, with the reason printed, when the
// renderer cannot be made or the file cannot be written.
bool WriteScreenshot(const ADVFramework::Node& root, const std::string& path, const std::filesystem::path& assets,
                     int width, int height) {
  std::string error;
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = assets.string();
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(width, height, ro, &error);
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

// Now, for the launch bench: microseconds of the Unix epoch, which the launching script reads
// its own start in too.
void PrintLaunchTime(const char* what) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("%s: %lld\n", what,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
  // Standard output is buffered in blocks when it goes to a pipe, so without the flush a reading
  // script could get the line much later. The time itself was taken before printing.
  std::fflush(stdout);
}

// The state of the game in a line: what a person running it wants to know.
void Report(GameHost& host, const char* how, uint64_t frames) {
  Main& main = host.GetMain();
  const GameStateManager& states = main.gameStateManager;
  std::string screen(GameStateName(states.currentState));
  // A pop-up leaves the screen's own state in place, so both are named: the screen first, then the
  // pop-up that covers it.
  if (states.PopUpCount() > 0) screen += " under " + std::string(GameStateName(states.GetCurrentPopUpState()));
  // Zero frames means "no count to give" and drops the phrase; the window mode uses this when the
  // game becomes ready.
  std::string ran = frames > 0 ? std::to_string(frames) + " frames; " : "";
  std::printf("Pellumo (%s): %sscreen %s, %d coins, game %s\n", how, ran.c_str(), screen.c_str(), main.userData.coin,
              main.gameReady ? "ready" : "still booting");
}

// Runs the game in one of three ways: driven by commands, in a window, or headless for a stretch
// of simulated time. Returns 2 when the data folder cannot be used, 1 when the start or a picture
// fails or a headless run ends before the game is ready, and 0 otherwise.
int RunGame(const Options& opt) {
  // A data folder that cannot be made is the caller's mistake, like a bad option.
  std::error_code ec;
  std::filesystem::create_directories(opt.dataDir, ec);
  // Creating can report no error and still leave no folder to use, so the result is checked too.
  // When neither call set an error, the path exists as something else and the message says "not a
  // folder".
  if (ec || !std::filesystem::is_directory(opt.dataDir, ec)) {
    std::fprintf(stderr, "pellumo: cannot create the data folder %s: %s\n", opt.dataDir.c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 2;
  }
  HostOptions ho;
  ho.release = PELLUMO_RELEASE != 0;
  ho.dataDir = opt.dataDir;
  ho.assetsDir = opt.files.assets.string();
  ho.appVersion = opt.appVersion;
  ho.contentUrl = opt.contentUrl;
  ho.timeUrl = opt.timeUrl;
  ho.apiUrl = opt.apiUrl;
  ho.engagementUrl = opt.engagementUrl;
  ho.streamingDir = opt.streamingDir.empty() ? opt.files.streaming.string() : opt.streamingDir;
  ho.engagementResources = (opt.files.assets / "devkit" / "remote_values.json").string();
  // --screenshot alone is enough to run without a window; --headless need not be given with it.
  ho.window = !opt.headless && opt.screenshot.empty();
  ho.adFill = opt.adFill;
  ho.adDelaySeconds = opt.adDelay;
  ho.adFailures = opt.adFailures;
  ho.screenWidth = opt.width;
  ho.screenHeight = opt.height;
  // The order is the one ParseInsets writes: top, right, bottom, left.
  ho.safeTop = opt.safe[0], ho.safeRight = opt.safe[1], ho.safeBottom = opt.safe[2], ho.safeLeft = opt.safe[3];
  std::string error;
  auto host = GameHost::Start(ho, &error);
  if (!host) return 1;  // Start has reported why
  if (opt.drive) {
    Driver driver(*host);
    driver.Run(std::cin, std::cout);
    // The driver stops when its input ends or when it has finished the game itself; Quit is called
    // only in the first case, so the app is not closed twice.
    if (!driver.Finished()) host->Quit();  // input ended: the app closes as on quit
    return 0;
  }
  if (ho.window) {
    // The callback below runs again and again, so these two flags make each announcement happen
    // once.
    bool announced = false, shown = false;
    uint64_t frames = host->RunWindow(opt.quitAfter, [&] {
      if (!shown && opt.launchTimes) PrintLaunchTime("first frame");
      shown = true;
      // Everything past this line waits for the game to be ready, while the first-frame time above
      // is printed on the first call whether it is ready or not.
      if (announced || !host->GetMain().gameReady) return;
      announced = true;
      if (opt.launchTimes) PrintLaunchTime("ready");
      Report(*host, "window", 0);
      std::printf("  playing: Escape is the back key; close the window or answer Yes to leave\n");
      std::fflush(stdout);
    });
    // The picture is taken before Quit, while the game is still running.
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
    // Turns seconds into frames at 60 a second, rounded up so that a very short time still gives a
    // frame: 3 seconds are 180 frames, 0.01 seconds are 1.
    const int limit = static_cast<int>(std::ceil(opt.seconds * 60));
    // Readiness is tested before each frame, so the loop stops without running one more. Reaching
    // the limit is not reported here; the exit status at the end tells it.
    for (; frames < limit && !host->GetMain().gameReady; ++frames) host->Frame();
    // Printed only when the game did become ready, so a script that finds no such line knows the
    // limit ran out.
    if (opt.launchTimes && host->GetMain().gameReady) PrintLaunchTime("ready");
  } else {
    frames = host->Wait(opt.seconds);
  }
  Report(*host, "headless", static_cast<uint64_t>(frames));
  std::printf("  save store: %s\n", (std::filesystem::path(opt.dataDir) / "prefs.db").string().c_str());
  std::printf("  game files: %s\n", opt.files.share.string().c_str());
  if (!opt.screenshot.empty()) {
    if (!host->Screenshot(opt.screenshot, &error)) {
      std::fprintf(stderr, "pellumo: %s\n", error.c_str());
      return 1;
    }
    std::printf("  screenshot: %s\n", opt.screenshot.c_str());
  }
  host->Quit();
  // Lets a script test the boot by the exit status: a headless run whose --seconds end before the
  // game is ready returns 1, even though nothing else failed.
  return host->GetMain().gameReady ? 0 : 1;
}

}  // namespace

// The order matters: options are parsed first, then the data folder is settled, then the game's
// files are found, because RunGame and the showcase both read opt.files.
int main(int argc, char** argv) {
  Options opt;
  CLI::App app("Pellumo: a picture word-quiz game, in a window or headless.", "pellumo");
  AddOptions(app, opt);
  // A status comes back when the run should end here, and is returned as it is; with none, parsing
  // succeeded and the run goes on.
  if (auto status = pellumo::cli::Parse(app, argc, argv)) return *status;
  // An empty --data-dir is refused, never read as "no option": that would put a test's or a
  // script's run into the player's own folder.
  if (app.count("--data-dir") > 0 && opt.dataDir.empty()) {
    return pellumo::cli::Misuse(app, "--data-dir needs a folder name; an empty one is refused");
  }
  // Only reached with an empty folder when --data-dir was not given, because the check above has
  // already refused an empty one.
  if (opt.dataDir.empty()) opt.dataDir = DefaultDataDir();
  std::string error;
  auto files = pellumo::app::FindGameFiles(pellumo::app::RunningExecutable(argv[0]), &error);
  if (!files) {
    std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    return 1;
  }
  opt.files = *files;
  // Captures `opt` by reference, so it uses the files assigned just above. The same builder serves
  // the window and the headless run.
  auto showcase = [&](ADVFramework::Node& root) { return BuildShowcase(root, opt.files.assets); };
  if (!opt.showcase) return RunGame(opt);

  // The same rule as in RunGame: a screenshot never opens a window.
  const bool windowed = !opt.headless && opt.screenshot.empty();
  if (windowed) return RunWindow(opt, showcase);

  ADVFramework::Node root("Canvas");
  const int width = opt.width > 0 ? opt.width : 750, height = opt.height > 0 ? opt.height : 1334;
  // The canvas has its own units, derived from the pixel size; the layout uses the canvas while
  // the screenshot is written at the full width and height in pixels.
  const platform::CanvasSize canvas = platform::CanvasFor({width, height});
  root.SetCanvasSize({canvas.width, canvas.height});
  ADVFramework::FrameLoop loop(root);
  if (!showcase(root)) return 1;
  loop.onLayout = [](ADVFramework::Node& r) { ADVFramework::LayoutSystem::Apply(r); };
  // A screenshot waits about a second, so the badge's entrance has played into its pulse.
  float seconds = opt.screenshot.empty() ? opt.seconds : 1.0f;
  // Steps simulated time at a sixtieth of a second a frame, without a clock, so the run does not
  // wait for real time. It must come before the screenshot, which needs the layout these frames
  // apply.
  int frames = loop.Advance(seconds, 1.0f / 60.0f);
  std::printf("Pellumo showcase (headless): %d frames, %.1f simulated seconds\n", frames, seconds);
  if (!opt.screenshot.empty() && !WriteScreenshot(root, opt.screenshot, opt.files.assets, width, height)) return 1;
  return 0;
}
