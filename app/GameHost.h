#pragma once
// Runs the game: the platform (headless and deterministic, or a desktop window), the first
// scene, and the frame loop. The app, the QA driver and the tests all start the game here.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/loop/FrameLoop.h"
#include "framework/scene/Node.h"

class Main;
struct FirstScene;
namespace ADVFramework {
class SceneRenderer;
}
struct GamePlatform;

namespace platform {
class IPreferenceStore;
class IScreen;
namespace desktop {
class SdlRenderer;
class DesktopNativePlugin;
}  // namespace desktop
namespace headless {
class HeadlessScreen;
class ManualClock;
class ManualWallClock;
class HeadlessNativePlugin;
class ScriptedInput;
class SilentAudio;
}  // namespace headless
namespace devkit {
class LocalEngagementService;
class TestAdNetwork;
class TestOfferwall;
class TestSocialNetwork;
}  // namespace devkit
}  // namespace platform

namespace pellumo::app {

class TestAdOverlay;

struct HostOptions {
  std::string dataDir;       // the save store, downloads, the logs; must be given
  std::string assetsDir;     // templates, copy texts, fonts
  std::string streamingDir;  // files shipped with the app; empty: assetsDir + "/streaming"
  std::string appVersion = "1.0.0";
  std::string contentUrl;           // replaces the catalogue address of the settings
  std::string timeUrl;              // replaces the time service's address of the settings
  std::string apiUrl;               // replaces the API server's address of the settings
  std::string engagementResources;  // remote game values served by the local engagement service
  // The dev server's deliveries of pushes and in-app messages (its /__engagement); empty: none.
  std::string engagementUrl;
  double engagementDelaySeconds = 1;
  // The devkit test ad network: the chance that a request fills, the seconds it takes, and
  // the failures forced (platform::devkit::TestAdFailure bits).
  double adFill = 1;
  double adDelaySeconds = 1;
  unsigned adFailures = 0;
  // The clip the test ads' videos play; empty: assetsDir + "/devkit/test_ad.ogv".
  std::string adClipPath;
  bool window = false;  // a desktop window on the real clock; otherwise headless
  // The screen in pixels (headless and offscreen frames; a window's first size); 0: the default,
  // 750×1334 headless, 450×800 in a window. Its usable part (a phone's notch, the gesture bar) is
  // the safe area, in pixels from each edge.
  int screenWidth = 0;
  int screenHeight = 0;
  int safeTop = 0, safeRight = 0, safeBottom = 0, safeLeft = 0;
  std::string storeVfs;  // the SQLite VFS the save store opens through (tests); empty: the default
  // The release configuration: the game's ADV::Log lines are discarded. Failures still reach the
  // error channel and its log file, dataDir + "/logs/pellumo.log", in every configuration.
  bool release = false;
};

struct PreparedPictures;

class GameHost {
 public:
  ~GameHost();
  // The platform installed and the first scene built; nothing (with a reason, also reported
  // through platform::ReportError) when the data folder cannot be made or the store or the
  // window cannot be opened.
  static std::unique_ptr<GameHost> Start(const HostOptions& options, std::string* error);

  // The window's frames slow to kCalmFps once it has been calm: no event for kCalmAfterSeconds
  // and no animator playing a state that plays once (a view or popup coming or going). Only
  // looping animations (a pulse, a bounce) are left then, and they keep their pace since
  // frames advance by the real time between them. The next event brings 60 back at once.
  static constexpr int kCalmFps = 10;
  static constexpr double kCalmAfterSeconds = 2.0;
  // How long the saves of a pause or a quit may wait for a lock another process holds on the
  // store (while playing, saves never wait: they are kept and tried again).
  static constexpr int kLeavingLockWaitMs = 2000;
  static bool Calm(double secondsSinceEvent, int animatorsPlayingOnce) {
    return secondsSinceEvent >= kCalmAfterSeconds && animatorsPlayingOnce == 0;
  }

  // One frame on the host's clock.
  void Frame();
  void Frames(int n);
  // Simulated seconds (headless); frames of the fixed step covering them.
  int Wait(double seconds);
  // Real time in the window until it is closed, the game asks to quit or `seconds` passed
  // (0: no limit). Returns the frames drawn.
  uint64_t RunWindow(double seconds, const std::function<void()>& afterFrame = {});

  Main& GetMain() const;
  FirstScene& Scene() const { return *scene_; }
  ADVFramework::Node& Root() { return root_; }
  // Hands the renderer under `scene` every picture of the views (built ahead, most of them
  // hidden) whenever new ones may have come since `last`: a change of screen, a bundle loaded,
  // a new game picture. The renderer decodes them off this thread, so that a screen shown later
  // finds its pictures decoded. True when it handed them.
  bool PrepareViewPictures(ADVFramework::SceneRenderer& scene, PreparedPictures& last);
  platform::IPreferenceStore& Store() const;
  bool Windowed() const;

  // A tap at the middle of the node at `path` (names from the root; the root's own name may
  // lead). Whether the node's button took it; false with a reason when there is no such node.
  bool Tap(const std::string& path, bool* hit, std::string* error);
  // A finger put down at the middle of the node at `path`, moved by (dx, dy) in a few steps
  // and lifted: it scrolls what is under it. False with a reason when there is no such node.
  bool Drag(const std::string& path, float dx, float dy, std::string* error);
  void Back();
  // A key of a physical keyboard ('A'-'Z', '0'-'9', platform::InputEvent::kBackspace), as the
  // window reports it; headless, it arrives with the next frame.
  void Key(int key);
  void Pause();
  void Resume();
  void Quit();
  bool QuitRequested() const;
  void SetInternet(bool online);
  // Headless: the screen changes size (a phone turned, another device) and safe area, in pixels;
  // the canvas follows at the next frame.
  void SetScreen(int width, int height, int safeTop = 0, int safeRight = 0, int safeBottom = 0, int safeLeft = 0);
  // The screen's size in pixels now.
  int ScreenWidth() const;
  int ScreenHeight() const;
  // The frame as it is now, to PNG (offscreen when headless, the window's frame otherwise).
  bool Screenshot(const std::string& path, std::string* error);
  // The frame drawn now on a new offscreen renderer of the screen's size (layout applied, the
  // game's pictures handed over); null with a reason when no renderer could be made.
  std::unique_ptr<platform::desktop::SdlRenderer> DrawOffscreen(std::string* error);

  // Headless parts, for tests; null in a window.
  platform::headless::ManualClock* Clock() const;
  platform::headless::ManualWallClock* WallClock() const;
  platform::headless::HeadlessNativePlugin* Native() const;
  // The window's native bridge; null headless.
  platform::desktop::DesktopNativePlugin* DesktopNative() const;
  platform::devkit::LocalEngagementService* Engagement() const;
  platform::headless::SilentAudio* Audio() const;
  platform::headless::HeadlessScreen* HeadlessDisplay() const;
  // The test ad network (both modes) and what draws it.
  platform::devkit::TestAdNetwork& AdNetwork() const;
  platform::devkit::TestOfferwall& Offerwall() const;
  TestAdOverlay& AdOverlay() const;
  // The test social network (its login, share and friend-picker dialogs).
  platform::devkit::TestSocialNetwork& Social() const;

  ADVFramework::Node* FindNode(const std::string& path);

 private:
  struct Parts;
  GameHost();
  // The steps of Start, in order: the error log (and the release build's sink for log lines);
  // the platform, a desktop window (false, with the reason, when it cannot open) or headless
  // and deterministic; the services both have (web requests, the devkit's engagement, ads and
  // social network, bundles, video) and the rest of what the platform hands the game; the
  // first scene with the test ads and social dialogs over it; the frame loop's hooks.
  void StartLogs(const HostOptions& o);
  bool OpenDesktop(const HostOptions& o, GamePlatform& gp, std::string* why);
  void MakeHeadless(const HostOptions& o, GamePlatform& gp);
  void MakeServices(const HostOptions& o, GamePlatform& gp);
  void BuildScene(const HostOptions& o);
  void HookLoop();
  // What the renderers draw the content bundles' pictures from.
  std::function<std::optional<std::vector<uint8_t>>(const std::string&)> ImageSource();
  const platform::IScreen& Screen() const;
  // The root canvas follows the screen: its size and safe area.
  void FitCanvas();
  // Runs the saves of the app leaving the foreground, which may wait for the store's lock.
  void LeavingForeground(const std::function<void()>& saves);
  std::unique_ptr<Parts> parts_;
  ADVFramework::Node root_{"Canvas"};
  std::unique_ptr<FirstScene> scene_;
  std::unique_ptr<ADVFramework::FrameLoop> loop_;
  bool quitDone_ = false;
};

// What the pictures of the views were last prepared after: the game's state, its loaded
// bundles and its picture bank.
struct PreparedPictures {
  int state = -1;
  uint64_t bundles = ~uint64_t{0};
  uint64_t images = ~uint64_t{0};
};

// Hands `renderer` the game's pictures (the image bank) it has not had: those not in `had`,
// which then lists them; every picture when `had` is null.
void HandGameImages(platform::desktop::SdlRenderer& renderer, std::set<std::string>* had);
// Hands `renderer` the current frame of each video that plays, when it changed since `had`
// (texture key to the picture's serial), which then records it; every one when `had` is null.
void HandVideoPictures(platform::desktop::SdlRenderer& renderer, std::map<std::string, uint64_t>* had);

}  // namespace pellumo::app
