#include "GameHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "TestAdOverlay.h"
#include "TestSocialOverlay.h"
#include "content/ContentLimits.h"
#include "core/ADV.h"
#include "core/AppManager.h"
#include "core/FirstScene.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "framework/input/InputManager.h"
#include "framework/layout/LayoutSystem.h"
#include "framework/log/Logger.h"
#include "framework/render/ImageBank.h"
#include "framework/render/SceneRenderer.h"
#include "framework/tasks/WorkerPool.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/video/VideoManager.h"
#include "framework/widgets/Button.h"
#include "platform/Diagnostics.h"
#include "platform/desktop/CurlWebRequests.h"
#include "platform/desktop/DesktopNativePlugin.h"
#include "platform/desktop/OggVideoDecoder.h"
#include "platform/desktop/PngFile.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/desktop/SdlRenderer.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/desktop/SqlitePreferenceStore.h"
#include "platform/desktop/SteadyClock.h"
#include "platform/desktop/SystemWallClock.h"
#include "platform/desktop/ZipBundleLoader.h"
#include "platform/devkit/LocalEngagementService.h"
#include "platform/devkit/LocalShareSheet.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/devkit/TestSocialNetwork.h"
#include "platform/headless/DirFolders.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "platform/headless/HeadlessScreen.h"
#include "platform/headless/ManualClock.h"
#include "platform/headless/ManualWallClock.h"
#include "platform/headless/ScriptedInput.h"
#include "platform/headless/SilentAudio.h"
#include "platform/headless/StaticAppInfo.h"

namespace pellumo::app {

namespace fs = std::filesystem;

struct GameHost::Parts {
  std::unique_ptr<platform::desktop::SqlitePreferenceStore> store;
  std::unique_ptr<platform::headless::StaticAppInfo> app;
  std::unique_ptr<platform::headless::DirFolders> folders;
  // Before the engagement stand-in, which may hold one of its requests: destroyed after it.
  std::unique_ptr<platform::desktop::CurlWebRequests> web;
  std::unique_ptr<platform::devkit::LocalEngagementService> engagement;
  std::unique_ptr<platform::devkit::TestAdNetwork> adNetwork;
  std::unique_ptr<platform::devkit::TestOfferwall> offerwall;
  TestAdOverlay* adOverlay = nullptr;  // on the canvas, over everything
  std::unique_ptr<platform::devkit::TestSocialNetwork> social;
  TestSocialOverlay* socialOverlay = nullptr;  // over the test ads
  std::unique_ptr<platform::desktop::ZipBundleLoader> bundles;
  std::unique_ptr<platform::desktop::OggVideoDecoder> video;  // both modes decode alike
  // Headless.
  std::unique_ptr<platform::headless::ManualClock> manualClock;
  std::unique_ptr<platform::headless::ManualWallClock> manualWall;
  std::unique_ptr<platform::headless::HeadlessNativePlugin> headlessNative;
  std::unique_ptr<platform::headless::ScriptedInput> scriptedInput;
  std::unique_ptr<platform::headless::HeadlessScreen> headlessScreen;
  std::unique_ptr<platform::headless::SilentAudio> silentAudio;
  // Window.
  std::unique_ptr<platform::desktop::SdlWindow> window;
  std::unique_ptr<platform::desktop::SteadyClock> steadyClock;
  std::unique_ptr<platform::desktop::SystemWallClock> systemWall;
  std::unique_ptr<platform::devkit::LocalShareSheet> shareSheet;
  std::unique_ptr<platform::desktop::DesktopNativePlugin> desktopNative;
  std::unique_ptr<platform::desktop::OpeningAudio> sdlAudio;
  std::unique_ptr<ADVFramework::SceneRenderer> sceneRenderer;
  std::set<std::string> windowImages;            // the game's pictures the window's renderer has
  std::map<std::string, uint64_t> windowVideos;  // the video frames it has
  PreparedPictures windowPictures;               // what its views' pictures were prepared after

  platform::IFrameClock* clock = nullptr;
  platform::INativePlugin* native = nullptr;

  // The release configuration's sink for ADV::Log lines, and the one it replaced.
  ADVFramework::ReleaseLogSink releaseSink;
  ADVFramework::ILogSink* previousSink = nullptr;
  std::string errorLogPath;   // the error log this host started
  bool drewLastFrame = true;  // window: false while nothing visible changes
};

GameHost::GameHost() : parts_(std::make_unique<Parts>()) {}

GameHost::~GameHost() {
  if (ADV::HasInput()) ADV::Input().SetInterceptor({});
  // The scene goes first: its views and handlers unsubscribe while the services still exist.
  while (root_.ChildCount() > 0) root_.DetachChild(root_.Child(root_.ChildCount() - 1));
  scene_.reset();
  GameEvents::ClearAll();
  GameParameter::isInteractable = true;
  ADVFramework::AppManager::Destroy();
  if (parts_->previousSink) ADVFramework::Logger::SetSink(parts_->previousSink);
  if (!parts_->errorLogPath.empty() && platform::ErrorLogPath() == parts_->errorLogPath)
    platform::SetErrorLogFolder("");
  ADVFramework::TemplateLibrary::FinishPreload();
}

std::unique_ptr<GameHost> GameHost::Start(const HostOptions& o, std::string* error) {
  // Every failure to start is also reported, so that it lands in the error log when there is one.
  auto fail = [error](platform::ErrorCategory category, const std::string& why) {
    platform::ReportError(category, why);
    if (error) *error = why;
    return nullptr;
  };
  // No data folder is never read as "the current folder" or "the player's own folder".
  if (o.dataDir.empty()) return fail(platform::ErrorCategory::General, "no data folder given");
  std::error_code ec;
  fs::create_directories(o.dataDir, ec);
  if (ec || !fs::is_directory(o.dataDir, ec))
    return fail(platform::ErrorCategory::General,
                "cannot create the data folder " + o.dataDir + (ec ? ": " + ec.message() : ": not a folder"));

  // The web stack's one-time set-up and the parsing of the view templates overlap the store's
  // opening, the platform's set-up and the boot's first requests.
  platform::desktop::CurlWebRequests::PrepareInBackground();
  ADVFramework::TemplateLibrary::PreloadInBackground(fs::path(o.assetsDir) / "ui");
  std::unique_ptr<GameHost> host(new GameHost());
  Parts& p = *host->parts_;
  host->StartLogs(o);

  std::string why;
  p.store = platform::desktop::SqlitePreferenceStore::Open((fs::path(o.dataDir) / "prefs.db").string(), &why, 2000,
                                                           o.storeVfs, /*unsyncedWhenNew=*/true);
  if (!p.store) return fail(platform::ErrorCategory::Store, why);
  p.app = std::make_unique<platform::headless::StaticAppInfo>(o.appVersion, "Pellumo", "com.kestrova.vexo");
  const std::string streaming = o.streamingDir.empty() ? o.assetsDir + "/streaming" : o.streamingDir;
  p.folders = std::make_unique<platform::headless::DirFolders>(o.dataDir, streaming);

  GamePlatform gp;
  if (o.window) {
    if (!host->OpenDesktop(o, gp, &why)) return fail(platform::ErrorCategory::Device, why);
  } else {
    host->MakeHeadless(o, gp);
  }
  host->MakeServices(o, gp);
  ADVFramework::AppManager::InstallPlatform(gp);
  host->BuildScene(o);
  host->HookLoop();
  return host;
}

void GameHost::StartLogs(const HostOptions& o) {
  Parts& p = *parts_;
  std::string logError;
  if (platform::SetErrorLogFolder((fs::path(o.dataDir) / "logs").string(), &logError))
    p.errorLogPath = platform::ErrorLogPath();
  else platform::ReportError(logError);
  if (o.release) {
    p.previousSink = &ADVFramework::Logger::Sink();
    ADVFramework::Logger::SetSink(&p.releaseSink);
  }
}

bool GameHost::OpenDesktop(const HostOptions& o, GamePlatform& gp, std::string* why) {
  Parts& p = *parts_;
  platform::desktop::SdlWindowOptions wo;
  if (o.screenWidth > 0 && o.screenHeight > 0) wo.width = o.screenWidth, wo.height = o.screenHeight;
  wo.safeArea = {o.safeTop, o.safeRight, o.safeBottom, o.safeLeft};
  wo.renderer.assetsDir = o.assetsDir;
  wo.renderer.imageSource = ImageSource();
  p.window = platform::desktop::SdlWindow::Open(wo, why);
  if (!p.window) return false;
  p.steadyClock = std::make_unique<platform::desktop::SteadyClock>(60);
  p.systemWall = std::make_unique<platform::desktop::SystemWallClock>();
  // The desktop has no share sheet: the devkit's keeps each share in the data folder.
  p.shareSheet = std::make_unique<platform::devkit::LocalShareSheet>((fs::path(o.dataDir) / "shared").string());
  platform::desktop::DesktopNativeOptions no;
  // Reminders scheduled when the window was minimised or closed are kept here for later runs.
  no.scheduleFile = (fs::path(o.dataDir) / "notifications.json").string();
  no.shareSheet = [sheet = p.shareSheet.get()](const platform::NativeShare& share, std::string* result) {
    return sheet->Share(share, result);
  };
  p.desktopNative = std::make_unique<platform::desktop::DesktopNativePlugin>(no);
  // The sound device opens on its own thread while the first frames are drawn.
  p.sdlAudio = platform::desktop::OpeningAudio::Start();
  p.sceneRenderer = std::make_unique<ADVFramework::SceneRenderer>(p.window->Renderer());
  // While nothing changes on screen the loop sleeps until an event or the next frame's time.
  platform::desktop::SdlWindow* window = p.window.get();
  const bool* drew = &p.drewLastFrame;
  const platform::desktop::SteadyClock* steady = p.steadyClock.get();
  // A calm frame rate also waits for events, so that a touch starts the next frame at once.
  p.steadyClock->SetWait(
      [window, drew, steady](double seconds) { return (!*drew || steady->Calm()) && window->WaitForEvent(seconds); });
  p.clock = p.steadyClock.get();
  p.native = p.desktopNative.get();
  gp.wallClock = p.systemWall.get();
  gp.screen = p.window.get();
  gp.input = p.window.get();
  gp.audio = p.sdlAudio.get();
  FitCanvas();
  return true;
}

void GameHost::MakeHeadless(const HostOptions& o, GamePlatform& gp) {
  Parts& p = *parts_;
  p.manualClock = std::make_unique<platform::headless::ManualClock>();
  // Dates are real; time then moves only with the simulated frames.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  p.manualWall = std::make_unique<platform::headless::ManualWallClock>(std::floor(now));
  p.headlessNative = std::make_unique<platform::headless::HeadlessNativePlugin>();
  p.scriptedInput = std::make_unique<platform::headless::ScriptedInput>();
  p.headlessScreen = std::make_unique<platform::headless::HeadlessScreen>(
      platform::ScreenSize{o.screenWidth > 0 ? o.screenWidth : 750, o.screenHeight > 0 ? o.screenHeight : 1334});
  p.headlessScreen->SetSafeArea({o.safeTop, o.safeRight, o.safeBottom, o.safeLeft});
  p.silentAudio = std::make_unique<platform::headless::SilentAudio>();
  p.clock = p.manualClock.get();
  p.native = p.headlessNative.get();
  gp.wallClock = p.manualWall.get();
  gp.screen = p.headlessScreen.get();
  // The game's own captures (a question to share) are drawn offscreen like screenshots.
  p.headlessScreen->SetCapturer([this](const platform::PixelRect* area, const std::string& path, std::string* error) {
    auto renderer = DrawOffscreen(error);
    return renderer && platform::desktop::WritePng(renderer->ReadPixels(), path, error, area);
  });
  gp.input = p.scriptedInput.get();
  gp.audio = p.silentAudio.get();
  FitCanvas();
}

void GameHost::MakeServices(const HostOptions& o, GamePlatform& gp) {
  Parts& p = *parts_;
  p.web = std::make_unique<platform::desktop::CurlWebRequests>();
  platform::devkit::LocalEngagementOptions eo;
  platform::IFrameClock* clock = p.clock;
  eo.now = [clock] { return clock->SecondsSinceStartup(); };
  eo.resourcesPath = o.engagementResources;
  eo.resourcesDelaySeconds = o.engagementDelaySeconds;
  eo.eventLogPath = (fs::path(o.dataDir) / "engagement.log").string();
  // Pushes and in-app messages dropped here as files are delivered while the game runs.
  eo.inboxDir = (fs::path(o.dataDir) / "engagement-inbox").string();
  std::error_code ec;
  fs::create_directories(eo.inboxDir, ec);
  eo.serverUrl = o.engagementUrl;
  eo.web = p.web.get();
  p.engagement = std::make_unique<platform::devkit::LocalEngagementService>(eo);

  platform::devkit::TestAdOptions ao;
  ao.now = eo.now;
  ao.fill = o.adFill;
  ao.loadDelaySeconds = o.adDelaySeconds;
  ao.failures = o.adFailures;
  p.adNetwork = std::make_unique<platform::devkit::TestAdNetwork>(ao);
  p.offerwall = std::make_unique<platform::devkit::TestOfferwall>(ao);
  platform::devkit::TestSocialOptions so;
  platform::IWallClock* wall = gp.wallClock;
  so.now = [wall] { return wall->UnixSeconds(); };
  p.social = std::make_unique<platform::devkit::TestSocialNetwork>(so);

  platform::desktop::ZipBundleLimits archiveLimits;
  archiveLimits.maxEntryBytes = ContentLimits::ARCHIVE_ENTRY_BYTES.value;
  archiveLimits.maxTotalBytes = ContentLimits::ARCHIVE_TOTAL_BYTES.value;
  archiveLimits.maxCompressionRatio = ContentLimits::ARCHIVE_RATIO.value;
  p.bundles = std::make_unique<platform::desktop::ZipBundleLoader>(archiveLimits);
  p.video = std::make_unique<platform::desktop::OggVideoDecoder>();
  gp.video = p.video.get();
  gp.web = p.web.get();
  gp.bundles = p.bundles.get();
  gp.clock = p.clock;
  gp.app = p.app.get();
  gp.folders = p.folders.get();
  gp.store = p.store.get();
  gp.native = p.native;
  gp.engagement = p.engagement.get();
  gp.adMediation = p.adNetwork.get();
  gp.offerwall = p.offerwall.get();
  gp.social = p.social.get();
  gp.assetsDir = o.assetsDir;
  gp.contentUrl = o.contentUrl;
  gp.timeUrl = o.timeUrl;
  gp.apiUrl = o.apiUrl;
  gp.analyticsLogPath = (fs::path(o.dataDir) / "analytics.log").string();
}

void GameHost::BuildScene(const HostOptions& o) {
  Parts& p = *parts_;
  scene_ = FirstScene::Build(root_);
  Main* main = scene_->main;
  // The test ads draw over the whole game and take their input before it.
  ADVFramework::Node* adNode = root_.CreateChild("AdOverlay");
  const std::string clip =
      o.adClipPath.empty() ? (fs::path(o.assetsDir) / "devkit" / "test_ad.ogv").string() : o.adClipPath;
  p.adOverlay = adNode->AddBehaviour<TestAdOverlay>(*p.adNetwork, *p.offerwall,
                                                    *ADVFramework::AppManager::Instance().videoManager, clip);
  p.adOverlay->Build();
  // The test social network's dialogs draw over the ads, and take their input first.
  ADVFramework::Node* socialNode = root_.CreateChild("SocialOverlay");
  p.socialOverlay = socialNode->AddBehaviour<TestSocialOverlay>(*p.social);
  p.socialOverlay->Build();
  TestAdOverlay* overlay = p.adOverlay;
  TestSocialOverlay* social = p.socialOverlay;
  ADV::Input().SetInterceptor(
      [overlay, social](const platform::InputEvent& e) { return social->Take(e) || overlay->Take(e); });
  // The native layer's reports reach "Main" as messages with one string.
  p.native->SetCallbackReceiver(
      [main](std::string_view method, std::string_view arg) { main->SendMessage(method, arg); });
}

void GameHost::HookLoop() {
  loop_ = std::make_unique<ADVFramework::FrameLoop>(root_);
  loop_->onInput = [this](ADVFramework::Node& root) {
    Parts& parts = *parts_;
    FitCanvas();
    parts.native->Poll();
    parts.engagement->Poll();
    parts.adNetwork->Poll();  // the offerwall's events come through its relay under "Main"
    parts.social->Poll();
    parts.web->Poll();
    ADV::Input().BeginFrame(root);
    // The window's events were read just now: a minimise is the app leaving the foreground.
    bool foreground = true;
    if (parts.window && parts.window->TakeForegroundChange(&foreground)) {
      if (!foreground) {
        parts.store->Settle();  // the app may be killed in the background
        parts.desktopNative->OnFocusLost();
        LeavingForeground([this] { GetMain().OnApplicationPause(true); });
      } else {
        GetMain().OnApplicationPause(false);
      }
    }
  };
  loop_->onLayout = [](ADVFramework::Node& root) { ADVFramework::LayoutSystem::Apply(root); };
  loop_->onRender = [this](ADVFramework::Node& root) {
    Parts& parts = *parts_;
    if (!parts.window) return;
    HandGameImages(parts.window->Renderer(), &parts.windowImages);
    HandVideoPictures(parts.window->Renderer(), &parts.windowVideos);
    PrepareViewPictures(*parts.sceneRenderer, parts.windowPictures);
    parts.drewLastFrame = parts.sceneRenderer->Render(root);
    parts.window->PresentIf(parts.drewLastFrame);
    // A video keeps its frame rate: never calm while one plays.
    const auto& videos = ADVFramework::AppManager::Instance().videoManager;
    const bool calm =
        Calm(parts.window->SecondsSinceEvent(), loop_->AnimatorsPlayingOnce()) && !(videos && videos->AnyPlaying());
    parts.steadyClock->SetCalm(calm, kCalmFps);
  };
}

void GameHost::Frame() {
  // Simulated frames would race ahead of real work. While a transfer or a worker job (a file
  // write) is in flight, a headless frame lasts its real length, so simulated time passes no
  // faster than that work (a 30-second limit is 30 real seconds, and a slow answer on a busy
  // machine is not cut short).
  if (parts_->manualClock) {
    auto busy = [this] { return parts_->web->RunningCount() > 0 || ADVFramework::WorkerPool::Shared().InFlight() > 0; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(parts_->manualClock->Step());
    for (auto now = std::chrono::steady_clock::now(); now < deadline && busy();
         now = std::chrono::steady_clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      if (parts_->web->RunningCount() > 0) {
        parts_->web->WaitForActivity(static_cast<int>(std::clamp<long long>(left, 1, 4)));
        parts_->web->Poll();  // take what arrived, so the next wait is for new data
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  const float dt = parts_->clock->BeginFrame();
  if (parts_->manualWall) parts_->manualWall->Advance(dt);
  loop_->Tick(dt);
  // A first start saves a dozen records before Home, none of them the player's doing: synced
  // once, at the end of the frame in which Home became ready, before anything the player does
  // there is saved.
  if (parts_->store->Unsettled() && GetMain().gameReady) parts_->store->Settle();
}

void GameHost::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

int GameHost::Wait(double seconds) {
  if (!parts_->manualClock) return 0;
  const int frames = static_cast<int>(std::ceil(seconds / parts_->manualClock->Step() - 1e-6));
  Frames(frames);
  return frames;
}

uint64_t GameHost::RunWindow(double seconds, const std::function<void()>& afterFrame) {
  if (!parts_->window) return 0;
  const uint64_t start = loop_->FrameCount();
  Main& main = GetMain();
  while (!parts_->window->QuitRequested() && !main.QuitRequested() &&
         (seconds <= 0 || parts_->clock->SecondsSinceStartup() < seconds)) {
    Frame();
    if (afterFrame) afterFrame();
  }
  return loop_->FrameCount() - start;
}

Main& GameHost::GetMain() const { return *scene_->main; }
platform::IPreferenceStore& GameHost::Store() const { return *parts_->store; }
bool GameHost::Windowed() const { return parts_->window != nullptr; }

ADVFramework::Node* GameHost::FindNode(const std::string& path) {
  std::string_view rest = path;
  const std::string& rootName = root_.Name();
  if (rest == rootName) return &root_;
  if (rest.substr(0, rootName.size() + 1) == rootName + "/") rest.remove_prefix(rootName.size() + 1);
  return root_.Find(rest);
}

bool GameHost::Tap(const std::string& path, bool* hit, std::string* error) {
  ADVFramework::Node* node = FindNode(path);
  if (!node) {
    if (error) *error = "no node " + path;
    return false;
  }
  if (!node->ActiveInHierarchy()) {
    *hit = false;
    return true;
  }
  const ADVFramework::Rect r = node->WorldRect();
  const ADVFramework::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  // A finger cannot land off the screen (a panel slid away, a tile scrolled past the edge).
  const ADVFramework::Vec2 canvas = root_.CanvasSize();
  if (!ADVFramework::Rect{0, 0, canvas.x, canvas.y}.Contains(centre)) {
    *hit = false;
    return true;
  }
  // Its own button (or the nearest above it) must be the one a real tap there would press.
  ADVFramework::Button* mine = nullptr;
  for (ADVFramework::Node* n = node; n && !mine; n = n->Parent()) mine = n->GetBehaviour<ADVFramework::Button>();
  ADVFramework::InputManager& input = ADV::Input();
  // The overlays take their taps whatever the game's touch switch says.
  const bool toSocial = parts_->socialOverlay->Takes(centre);
  const bool toOverlay = !toSocial && parts_->adOverlay->Takes(centre);
  ADVFramework::Button* target = toSocial ? ADVFramework::InputRouter::HitTest(parts_->socialOverlay->GetNode(), centre)
                                 : toOverlay ? ADVFramework::InputRouter::HitTest(parts_->adOverlay->GetNode(), centre)
                                 : input.Router().TouchEnabled() ? ADVFramework::InputRouter::HitTest(root_, centre)
                                                                 : nullptr;
  *hit = mine && target == mine;
  input.Route({{platform::InputEvent::Kind::PointerDown, centre.x, centre.y},
               {platform::InputEvent::Kind::PointerUp, centre.x, centre.y}},
              root_);
  return true;
}

bool GameHost::Drag(const std::string& path, float dx, float dy, std::string* error) {
  ADVFramework::Node* node = FindNode(path);
  if (!node) {
    if (error) *error = "no node " + path;
    return false;
  }
  const ADVFramework::Rect r = node->WorldRect();
  const ADVFramework::Vec2 from{r.x + r.w / 2, r.y + r.h / 2};
  using Kind = platform::InputEvent::Kind;
  ADVFramework::InputManager& input = ADV::Input();
  input.Route({{Kind::PointerDown, from.x, from.y}}, root_);
  // A frame between the moves, as a finger takes a moment to travel.
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    input.Route({{Kind::PointerMove, from.x + dx * i / kSteps, from.y + dy * i / kSteps}}, root_);
    Frame();
  }
  input.Route({{Kind::PointerUp, from.x + dx, from.y + dy}}, root_);
  return true;
}

void GameHost::Back() {
  if (parts_->scriptedInput) parts_->scriptedInput->PushBack();
  else ADV::Input().Route({{platform::InputEvent::Kind::Back}}, root_);  // the ad overlay sees it first
}

void GameHost::Pause() {
  parts_->store->Settle();
  LeavingForeground([this] { GetMain().OnApplicationPause(true); });
}

void GameHost::LeavingForeground(const std::function<void()>& saves) {
  // No frame is drawn for the player now, and the app may be ended soon after: the saves may
  // wait a while for a lock another process holds. Playing, they never wait.
  parts_->store->SetLockWait(kLeavingLockWaitMs);
  saves();
  parts_->store->SetLockWait(0);
}

void GameHost::Resume() {
  if (parts_->headlessNative) parts_->headlessNative->SetFromBackground(true);
  GetMain().OnApplicationPause(false);
}

void GameHost::Quit() {
  if (quitDone_) return;
  quitDone_ = true;
  LeavingForeground([this] { GetMain().OnApplicationQuit(); });
}

bool GameHost::QuitRequested() const { return GetMain().QuitRequested(); }

void GameHost::SetInternet(bool online) {
  if (parts_->headlessNative) parts_->headlessNative->SetInternetAvailable(online);
  else if (parts_->desktopNative) parts_->desktopNative->ForceOffline(!online);
}

bool GameHost::Screenshot(const std::string& path, std::string* error) {
  parts_->adOverlay->Sync();
  parts_->socialOverlay->Sync();
  if (parts_->window) return parts_->window->CaptureToPng(path, error);
  auto renderer = DrawOffscreen(error);
  return renderer && renderer->SavePng(path, error);
}

std::unique_ptr<platform::desktop::SdlRenderer> GameHost::DrawOffscreen(std::string* error) {
  platform::desktop::SdlRendererOptions ro;
  ro.assetsDir = ADVFramework::AppManager::Platform().assetsDir;
  ro.imageSource = ImageSource();
  auto renderer = platform::desktop::SdlRenderer::CreateOffscreen(ScreenWidth(), ScreenHeight(), ro, error);
  if (!renderer) return nullptr;
  HandGameImages(*renderer, nullptr);
  HandVideoPictures(*renderer, nullptr);
  FitCanvas();
  ADVFramework::LayoutSystem::Apply(root_);
  ADVFramework::SceneRenderer scene(*renderer);
  scene.Render(root_);
  return renderer;
}

const platform::IScreen& GameHost::Screen() const {
  if (parts_->window) return *parts_->window;
  return *parts_->headlessScreen;
}

int GameHost::ScreenWidth() const { return Screen().Size().width; }
int GameHost::ScreenHeight() const { return Screen().Size().height; }

void GameHost::SetScreen(int width, int height, int safeTop, int safeRight, int safeBottom, int safeLeft) {
  if (!parts_->headlessScreen || width <= 0 || height <= 0) return;
  parts_->headlessScreen->SetSize({width, height});
  parts_->headlessScreen->SetSafeArea({safeTop, safeRight, safeBottom, safeLeft});
  FitCanvas();
}

void GameHost::FitCanvas() {
  // The canvas has the screen's shape; the safe area goes from pixels to canvas units.
  const platform::IScreen& screen = Screen();
  const platform::ScreenSize size = screen.Size();
  const platform::CanvasSize canvas = platform::CanvasFor(size);
  root_.SetCanvasSize({canvas.width, canvas.height});
  const float unitsPerPixel = size.height > 0 ? canvas.height / static_cast<float>(size.height) : 1;
  const platform::ScreenInsets in = screen.SafeArea();
  root_.SetCanvasSafeArea(
      {in.top * unitsPerPixel, in.right * unitsPerPixel, in.bottom * unitsPerPixel, in.left * unitsPerPixel});
}

void HandGameImages(platform::desktop::SdlRenderer& renderer, std::set<std::string>* had) {
  const ADVFramework::ImageBank* bank = ADV::Images();
  if (!bank) return;
  for (const auto& [key, bytes] : bank->All()) {
    if (had && had->count(key)) continue;
    std::string error;
    // A picture that cannot be read is reported once and left out; the frame still draws.
    if (!renderer.RegisterImage(key, *bytes, &error)) platform::ReportError(platform::ErrorCategory::View, error);
    if (had) had->insert(key);
  }
}

bool GameHost::PrepareViewPictures(ADVFramework::SceneRenderer& scene, PreparedPictures& last) {
  if (!scene_ || !scene_->main) return false;
  const Main& main = *scene_->main;
  const ADVFramework::ImageBank* images = ADV::Images();
  const PreparedPictures now{static_cast<int>(main.gameStateManager.currentState), main.assetManager.LoadedVersion(),
                             images ? images->Version() : 0};
  if (now.state == last.state && now.bundles == last.bundles && now.images == last.images) return false;
  last = now;
  scene.Prepare(root_);
  return true;
}

void HandVideoPictures(platform::desktop::SdlRenderer& renderer, std::map<std::string, uint64_t>* had) {
  if (!ADVFramework::AppManager::HasInstance() || !ADVFramework::AppManager::Instance().videoManager) return;
  for (const auto& p : ADVFramework::AppManager::Instance().videoManager->Pictures()) {
    if (had) {
      auto it = had->find(*p.key);
      if (it != had->end() && it->second == p.serial) continue;
      (*had)[*p.key] = p.serial;
    }
    std::string error;
    if (!renderer.UpdatePicture(*p.key, *p.picture, &error))
      platform::ReportError(platform::ErrorCategory::View, error);
  }
}

void GameHost::Key(int key) {
  if (parts_->scriptedInput) {
    parts_->scriptedInput->PushKey(key);
    return;
  }
  platform::InputEvent e{platform::InputEvent::Kind::Key};
  e.key = key;
  ADV::Input().Route({e}, root_);
}

std::function<std::optional<std::vector<uint8_t>>(const std::string&)> GameHost::ImageSource() {
  // The pictures of the content bundles, by the keys the views give their images.
  return [this](const std::string& key) -> std::optional<std::vector<uint8_t>> {
    if (!scene_ || !scene_->main) return std::nullopt;
    return scene_->main->assetManager.SpriteForKey(key);
  };
}

platform::headless::ManualClock* GameHost::Clock() const { return parts_->manualClock.get(); }
platform::headless::ManualWallClock* GameHost::WallClock() const { return parts_->manualWall.get(); }
platform::headless::HeadlessNativePlugin* GameHost::Native() const { return parts_->headlessNative.get(); }
platform::desktop::DesktopNativePlugin* GameHost::DesktopNative() const { return parts_->desktopNative.get(); }
platform::devkit::LocalEngagementService* GameHost::Engagement() const { return parts_->engagement.get(); }
platform::headless::HeadlessScreen* GameHost::HeadlessDisplay() const { return parts_->headlessScreen.get(); }
platform::headless::SilentAudio* GameHost::Audio() const { return parts_->silentAudio.get(); }
platform::devkit::TestAdNetwork& GameHost::AdNetwork() const { return *parts_->adNetwork; }
platform::devkit::TestOfferwall& GameHost::Offerwall() const { return *parts_->offerwall; }
TestAdOverlay& GameHost::AdOverlay() const { return *parts_->adOverlay; }
platform::devkit::TestSocialNetwork& GameHost::Social() const { return *parts_->social; }

}  // namespace pellumo::app
