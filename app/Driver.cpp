#include "Driver.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "GameHost.h"
#include "TestAdOverlay.h"
#include "ads/AdsHandler.h"
#include "ads/AdsManager.h"
#include "content/DownloadFailure.h"
#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/GameParameter.h"
#include "core/GameSupport.h"
#include "core/GameView.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "data/SaveDataManager.h"
#include "framework/json/Writer.h"
#include "framework/scene/Node.h"
#include "framework/video/VideoPlayer.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "home/HomeView.h"
#include "home/PackViewItem.h"
#include "home/PopUpPackView.h"
#include "notifications/NotificationManager.h"
#include "packs/Pack.h"
#include "packs/PackHeaderData.h"
#include "platform/PreferenceStore.h"
#include "platform/desktop/DesktopNativePlugin.h"
#include "platform/devkit/LocalEngagementService.h"
#include "platform/devkit/TestAdNetwork.h"
#include "platform/headless/HeadlessNativePlugin.h"
#include "quiz/AnswerViewController.h"
#include "quiz/AnswerViewItem.h"
#include "quiz/KeyboardViewController.h"
#include "quiz/KeyboardViewItem.h"
#include "quiz/QuizLayout.h"

namespace pellumo::app {

namespace {

using ADVFramework::Json::Writer;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The rest of the line after the command word (paths and file names may hold spaces).
std::string Argument(const std::string& line, const std::string& command) {
  size_t at = line.find(command);
  std::string rest = line.substr(at + command.size());
  size_t b = rest.find_first_not_of(" \t");
  size_t e = rest.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : rest.substr(b, e - b + 1);
}

// The line after its first `count` words (the command's among them), trimmed: found by walking the
// words, since a later word's text may also stand inside an earlier one ("-600" holds "0").
std::string AfterWords(const std::string& line, size_t count) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return "";
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  size_t b = line.find_first_not_of(" \t", at);
  size_t e = line.find_last_not_of(" \t\r");
  return b == std::string::npos || e < b ? "" : line.substr(b, e - b + 1);
}

std::string Fail(const std::string& error) {
  std::string out;
  Writer w(out);
  w.BeginObject();
  w.Key("ok");
  w.Bool(false);
  w.Key("error");
  w.String(error);
  w.EndObject();
  return out;
}

bool ParseInt(const std::string& s, long long& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseSeconds(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && v >= 0 && v <= 86400;
}

void WriteTree(Writer& w, const ADVFramework::Node& n) {
  w.BeginObject();
  w.Key("name");
  w.String(n.Name());
  w.Key("active");
  w.Bool(n.ActiveInHierarchy());
  if (auto* t = n.GetBehaviour<ADVFramework::Text>()) {
    w.Key("text");
    w.String(t->text);
  }
  if (auto* b = n.GetBehaviour<ADVFramework::Button>()) {
    w.Key("interactable");
    w.Bool(b->IsInteractable());
  }
  w.Key("children");
  w.BeginArray();
  for (const auto& c : n.Children()) WriteTree(w, *c);
  w.EndArray();
  w.EndObject();
}

struct Call;

// Nothing when the handler has written its answer; otherwise the error to answer with.
using Outcome = std::optional<std::string>;

// One driver command: its name, its arguments as the usage line shows them, what runs it and a
// line of help. The `help` command lists them in this order; a new command is a handler and
// a row of kCommands.
struct Command {
  std::string_view name;
  std::string_view args;
  Outcome (*handler)(Call&);
  std::string_view help;
};

// What a command's handler is given: the line's words (the command word first), the rest of the
// line after the command word, the game, and the answer it writes its fields into.
struct Call {
  const Command& command;
  const std::vector<std::string>& words;
  const std::string& line;
  GameHost& host;
  Main& main;
  Writer& w;
  bool& finished;
  DriverAdCallbacks& adCallbacks;

  // The rest of the line after the command word (paths and file names may hold spaces).
  std::string Rest() const { return Argument(line, std::string(command.name)); }
};

Outcome Usage(const Call& c) {
  std::string usage = "usage: " + std::string(c.command.name);
  if (!c.command.args.empty()) usage += " " + std::string(c.command.args);
  return usage;
}

Outcome Frames(Call& c) {
  long long n = 0;
  if (c.words.size() != 2 || !ParseInt(c.words[1], n) || n < 0 || n > 1000000) return Usage(c);
  c.host.Frames(static_cast<int>(n));
  c.w.Key("frames");
  c.w.Integer(n);
  return {};
}

Outcome WaitSeconds(Call& c) {
  double s = 0;
  if (c.words.size() != 2 || !ParseSeconds(c.words[1], s)) return Usage(c);
  if (c.host.Windowed()) return "wait is for headless runs";
  c.w.Key("frames");
  c.w.Integer(c.host.Wait(s));
  return {};
}

// ---- Ads: the test ad network through the game's ad policy. ----------------------------------

using ADVFramework::Advertising::AdsManager;
using ADVFramework::Advertising::AdsType;
using platform::devkit::TestAdKind;

// The kind of full-screen ad on screen (null for none) and the kinds loaded.
void WriteAdState(Writer& w, GameHost& host) {
  w.Key("ad");
  const TestAdKind showing = host.AdOverlay().Showing();
  if (showing == TestAdKind::None) w.Null();
  else w.String(std::string(platform::devkit::TestAdKindName(showing)));
  w.Key("adsLoaded");
  w.BeginArray();
  const AdsManager& ads = AdsManager::Instance();
  const std::pair<AdsType, bool> kinds[] = {{AdsType::Banner, ads.banner.available},
                                            {AdsType::Interstitial, ads.interstitial.available},
                                            {AdsType::RewardedVideo, ads.rewardedVideo.available},
                                            {AdsType::Offerwall, ads.offerwall.available}};
  for (auto [type, loaded] : kinds)
    if (loaded) w.String(std::string(ADVFramework::Advertising::AdsTypeName(type)));
  w.EndArray();
  // The clip of the full-screen ad that is up: frames decoded and sound samples handed since
  // its show began; null when no interstitial or rewarded video is up.
  w.Key("video");
  const ADVFramework::VideoPlayer* clip = host.AdOverlay().ClipPlayer();
  if (!clip) {
    w.Null();
    return;
  }
  w.BeginObject();
  w.Key("playing");
  w.Bool(clip->Playing());
  w.Key("failed");
  w.Bool(clip->Failed());
  w.Key("frames");
  w.Integer(clip->FramesDecoded());
  w.Key("soundSamples");
  w.Integer(clip->SamplesHanded());
  w.Key("loops");
  w.Integer(clip->Loops());
  w.EndObject();
}

// A QA shortcut: the ad policy's own show operation, as a screen would call it.
Outcome AdShow(Call& c) {
  if (c.words.size() != 3) return Usage(c);
  AdsHandler& ads = *c.main.gameSupport->adsHandler;
  DriverAdCallbacks& seen = c.adCallbacks;
  const std::string& kind = c.words[2];
  bool shown = false;
  if (kind == "interstitial") {
    shown = ads.ShowInterstitial([&seen] { ++seen.interstitialClosed; });
  } else if (kind == "video") {
    shown = ads.IsAdsAvailable(AdsType::RewardedVideo);  // without one nothing happens at all
    ads.ShowRewardedVideo([&seen] { ++seen.videoRewards; }, [&seen] { ++seen.videoClosed; },
                          [&seen] { ++seen.videoFailed; });
  } else if (kind == "offerwall") {
    shown = AdsManager::Instance().offerwall.available;
    ads.ShowOfferwall();
  } else {
    return Usage(c);
  }
  c.w.Key("shown");
  c.w.Bool(shown);
  return {};
}

// The player's close button (or back key) on the ad on top.
Outcome AdClose(Call& c) {
  std::string why = "no ad on screen";
  if (!c.host.AdOverlay().Close(&why)) return why;
  return {};
}

// Ends the rewarded video's countdown at once.
Outcome AdFinish(Call& c) {
  if (!c.host.AdNetwork().FinishVideo()) return "no rewarded video is playing";
  return {};
}

// Asks the offerwall for the credits earned; the report arrives after the network's delay.
Outcome AdCredit(Call& c) {
  c.w.Key("creditsAskedFor");
  c.w.Integer(c.host.Offerwall().PendingCredits());
  c.main.gameSupport->adsHandler->RequestOfferwallCredit();
  return {};
}

// `ad SUBCOMMAND ...`: runs it, then a frame (the ad's events and its look follow), then answers
// with what is on screen and what the game's callbacks of these shortcuts saw.
Outcome Ad(Call& c) {
  if (c.words.size() < 2) return Usage(c);
  const std::string& sub = c.words[1];
  Outcome error;
  if (sub == "show") error = AdShow(c);
  else if (c.words.size() != 2) error = Usage(c);
  else if (sub == "close") error = AdClose(c);
  else if (sub == "finish") error = AdFinish(c);
  else if (sub == "credit") error = AdCredit(c);
  else error = Usage(c);
  if (error) return error;
  c.host.Frame();
  WriteAdState(c.w, c.host);
  const DriverAdCallbacks& seen = c.adCallbacks;
  c.w.Key("callbacks");
  c.w.BeginObject();
  c.w.Key("interstitialClosed");
  c.w.Integer(seen.interstitialClosed);
  c.w.Key("videoRewards");
  c.w.Integer(seen.videoRewards);
  c.w.Key("videoClosed");
  c.w.Integer(seen.videoClosed);
  c.w.Key("videoFailed");
  c.w.Integer(seen.videoFailed);
  c.w.EndObject();
  return {};
}

// The node path of the view a state shows ("UI/PopUpCanvas/PopUpPackView"), the start of the
// paths `tap` takes to its buttons; empty for a state with no view.
std::string ViewPath(Main& main, GameState state) {
  GameView* view = main.uiManager ? main.uiManager->ViewFor(state) : nullptr;
  return view ? view->GetNode().Path() : std::string();
}

// The state of that member name ("PopUpGetNow"); none for any other text.
std::optional<GameState> StateNamed(std::string_view name) {
  for (int v = 0; v <= static_cast<int>(GameState::PopUpCloudFB); ++v) {
    const std::string_view member = GameStateName(static_cast<GameState>(v));
    if (!member.empty() && member == name) return static_cast<GameState>(v);
  }
  return std::nullopt;
}

void WritePathOrNull(Writer& w, const std::string& path) {
  if (path.empty()) w.Null();
  else w.String(path);
}

Outcome State(Call& c) {
  const GameStateManager& gsm = c.main.gameStateManager;
  Writer& w = c.w;
  w.Key("state");
  w.String(GameStateName(gsm.currentState));
  w.Key("popups");
  w.BeginArray();
  auto popups = gsm.PopUps();
  for (int i = 0; i < gsm.PopUpCount(); ++i) w.String(GameStateName(popups[i]));
  w.EndArray();
  w.Key("coins");
  w.Integer(c.main.userData.coin);
  Pack* pack = c.main.packSystem.currentPack();
  w.Key("pack");
  if (pack) w.Integer(pack->packId);
  else w.Null();
  w.Key("level");
  if (pack) w.Integer(pack->currentLevel);
  else w.Null();
  w.Key("gameReady");
  w.Bool(c.main.gameReady);
  w.Key("interactable");
  w.Bool(GameParameter::isInteractable);
  // Whether saves reach the disk ("ok", "disk full", "read-only", "write failed", "locked") and how many
  // records wait in memory for the next save.
  w.Key("saving");
  w.String(platform::StoreProblemText(ADV::Save().Problem()));
  w.Key("unsaved");
  w.Integer(static_cast<long long>(ADV::Save().PendingCount()));
  WriteAdState(w, c.host);
  // Whether the current pack is played to its end (null without one).
  w.Key("finished");
  if (pack) w.Bool(pack->isFinished);
  else w.Null();
  // Where `tap` reaches the screen and each popup (null for a state without a view); `tap`
  // also takes a state's name for its view ("tap PopUpSettings/Panel/Close").
  w.Key("screenView");
  WritePathOrNull(w, ViewPath(c.main, gsm.currentState));
  w.Key("popupViews");
  w.BeginArray();
  for (int i = 0; i < gsm.PopUpCount(); ++i) WritePathOrNull(w, ViewPath(c.main, popups[i]));
  w.EndArray();
  return {};
}

// A path whose first segment names a state with a view ("PopUpGetNow/Panel/...") starts at that
// view's node; any other path is taken as it is.
std::string ResolvePath(Main& main, const std::string& path) {
  const size_t slash = path.find('/');
  const auto state = StateNamed(std::string_view(path).substr(0, slash));
  if (!state) return path;
  const std::string view = ViewPath(main, *state);
  if (view.empty()) return path;
  return slash == std::string::npos ? view : view + path.substr(slash);
}

Outcome Tap(Call& c) {
  const std::string path = ResolvePath(c.main, c.Rest());
  if (path.empty()) return Usage(c);
  bool hit = false;
  std::string error;
  if (!c.host.Tap(path, &hit, &error)) return error;
  c.host.Frame();  // the tap is handled by the next frame's views
  c.w.Key("hit");
  c.w.Bool(hit);
  return {};
}

Outcome Drag(Call& c) {
  double dx = 0, dy = 0;
  char* end = nullptr;
  if (c.words.size() < 4) return Usage(c);
  dx = std::strtod(c.words[1].c_str(), &end);
  if (*end) return Usage(c);
  dy = std::strtod(c.words[2].c_str(), &end);
  if (*end) return Usage(c);
  // The path is the rest of the line after the two numbers (it may hold spaces).
  const std::string rest = AfterWords(c.line, 3);
  std::string error;
  if (!c.host.Drag(rest, static_cast<float>(dx), static_cast<float>(dy), &error)) return error;
  c.host.Frame();
  return {};
}

Outcome Back(Call& c) {
  c.host.Back();
  c.host.Frame();
  return {};
}

Outcome Pause(Call& c) {
  c.host.Pause();
  return {};
}

Outcome Resume(Call& c) {
  c.host.Resume();
  return {};
}

Outcome Quit(Call& c) {
  c.host.Quit();
  c.finished = true;
  return {};
}

Outcome Tree(Call& c) {
  const std::string path = c.Rest();
  ADVFramework::Node* node = path.empty() ? &c.host.Root() : c.host.FindNode(path);
  if (!node) return "no node " + path;
  c.w.Key("tree");
  WriteTree(c.w, *node);
  return {};
}

Outcome Pref(Call& c) {
  if (c.words.size() != 2) return Usage(c);
  auto value = c.host.Store().GetString(c.words[1]);
  c.w.Key("value");
  if (value) c.w.String(*value);
  else c.w.Null();
  return {};
}

Outcome Internet(Call& c) {
  if (c.words.size() != 2 || (c.words[1] != "0" && c.words[1] != "1")) return Usage(c);
  c.host.SetInternet(c.words[1] == "1");
  c.host.Frame();  // the report arrives on the next frame
  c.w.Key("internet");
  c.w.Bool(c.main.internetAvailable);
  return {};
}

// "WxH" and "T,R,B,L" as the command line takes them.
bool ParseScreenSize(const std::string& v, int* w, int* h) {
  char x = 0, extra = 0;
  return std::sscanf(v.c_str(), "%d%c%d%c", w, &x, h, &extra) == 3 && (x == 'x' || x == 'X') && *w >= 100 &&
         *h >= 100 && *w <= 8192 && *h <= 8192;
}

Outcome Screen(Call& c) {
  int w = 0, h = 0, in[4] = {0, 0, 0, 0};
  char extra = 0;
  if (c.words.size() < 2 || c.words.size() > 3 || !ParseScreenSize(c.words[1], &w, &h)) return Usage(c);
  if (c.words.size() == 3 &&
      std::sscanf(c.words[2].c_str(), "%d,%d,%d,%d%c", &in[0], &in[1], &in[2], &in[3], &extra) != 4)
    return Usage(c);
  for (int d : in)
    if (d < 0 || d > 2000) return Usage(c);
  if (c.host.Windowed()) return "the window's size is the player's: resize it";
  // A phone turned, or another device: the views follow at the next frame.
  c.host.SetScreen(w, h, in[0], in[1], in[2], in[3]);
  c.host.Frames(2);  // the layout takes the new shape, then what is sized from it follows
  c.w.Key("width");
  c.w.Integer(c.host.ScreenWidth());
  c.w.Key("height");
  c.w.Integer(c.host.ScreenHeight());
  const ADVFramework::Vec2 canvas = c.host.Root().CanvasSize();
  c.w.Key("canvas");
  c.w.BeginArray();
  c.w.Double(std::round(static_cast<double>(canvas.x) * 10) / 10);
  c.w.Double(std::round(static_cast<double>(canvas.y) * 10) / 10);
  c.w.EndArray();
  return {};
}

Outcome Buy(Call& c) {
  long long id = 0;
  if (c.words.size() != 2 || !ParseInt(c.words[1], id)) return Usage(c);
  if (!c.main.packSystem.GetPack(id)) return "no pack " + c.words[1] + " in the catalogue";
  // A QA shortcut: the pack becomes current and is bought for free, so its bundle comes.
  c.main.packSystem.SetPack(id);
  c.main.packSystem.BuyPack(true);
  c.w.Key("pack");
  c.w.Integer(id);
  return {};
}

void WriteIds(Writer& w, const char* key, const std::vector<PackViewItem*>& tiles) {
  w.Key(key);
  w.BeginArray();
  for (const PackViewItem* t : tiles) w.Integer(t->PackId());
  w.EndArray();
}

Outcome Packs(Call& c) {
  HomeView* home = c.main.uiManager ? c.main.uiManager->Get<HomeView>() : nullptr;
  if (!home) return "no home screen yet";
  Writer& w = c.w;
  WriteIds(w, "new", home->newPacks);
  WriteIds(w, "popular", home->popularPacks);
  // The whole browse list: the grid makes tiles only for the rows in view.
  w.Key("browse");
  w.BeginArray();
  for (const PackHeaderData& p : home->BrowsePacks()) w.Integer(p.packId);
  w.EndArray();
  WriteIds(w, "mine", home->StripTiles());
  w.Key("haveAllPacks");
  w.Bool(home->BrowsePacks().empty());
  w.Key("seeMore");
  w.Bool(static_cast<int>(home->myPacks.size()) >= HomeView::MAX_PACK_INMYPACK - 1);
  w.Key("tutorial");
  w.Integer(static_cast<int>(c.main.userData.tutorialState));
  return {};
}

Outcome Open(Call& c) {
  long long id = 0;
  if (c.words.size() != 2 || !ParseInt(c.words[1], id)) return Usage(c);
  if (!c.main.packSystem.GetPackHeader(id) || c.main.packSystem.IsPackIgnored(id))
    return "no pack " + c.words[1] + " on the home screen";
  if (c.main.gameStateManager.PopUpCount() > 0) return "a popup is open: a tile cannot be tapped";
  // As a tile's tap: the pack becomes current and its popup opens in the mode it calls for.
  c.main.packSystem.SetPack(id);
  c.main.packSystem.OpenPack();
  c.host.Frame();
  c.w.Key("popups");
  c.w.BeginArray();
  auto popups = c.main.gameStateManager.PopUps();
  for (int i = 0; i < c.main.gameStateManager.PopUpCount(); ++i) c.w.String(GameStateName(popups[i]));
  c.w.EndArray();
  return {};
}

// --- the quiz ---

// The question screen, when it is the screen up now.
AnswerViewController* Board(Call& c, std::string* why) {
  AnswerViewController* board = c.main.uiManager ? c.main.uiManager->Get<AnswerViewController>() : nullptr;
  if (!board || c.main.gameStateManager.currentState != GameState::Gameplay || !board->IsShown()) {
    *why = "not on the question screen (play PACKID first)";
    return nullptr;
  }
  return board;
}

// Frames until the keyboard's keys have all come in, or a second has passed.
void WaitForKeys(Call& c, AnswerViewController& board) {
  for (int i = 0; i < 60; ++i) {
    bool pending = false;
    for (const KeyboardViewItem* key : board.keyController->allKeys)
      pending = pending || (!key->isShown && !key->isRemoved);
    if (!pending) return;
    c.host.Frame();
  }
}

// Frames until input is on again (a wrong answer's shake, a skip), at most two seconds.
bool WaitForInput(Call& c) {
  for (int i = 0; i < 120 && !GameParameter::isInteractable; ++i) c.host.Frame();
  return GameParameter::isInteractable;
}

void WriteBoardState(Call& c, AnswerViewController& board) {
  Pack* pack = board.CurrentPack();
  c.w.Key("level");
  if (pack) c.w.Integer(pack->currentLevel);
  else c.w.Null();
  c.w.Key("finishing");
  c.w.Bool(board.IsFinishing());
  c.w.Key("wrong");
  c.w.Bool(board.IsWrongCondition());
  c.w.Key("coins");  // a right answer pays as its finish sequence starts
  c.w.Integer(c.main.userData.coin);
  // The last question's right answer finishes the pack and leaves the level where it was.
  c.w.Key("finished");
  if (pack) c.w.Bool(pack->isFinished);
  else c.w.Null();
}

// --- play: what a player does to reach a pack's questions ---

constexpr const char* kPackPanel = "UI/PopUpCanvas/PopUpPackView/Panel/";

// A player's tap on a button of the pack popup (a frame follows); false with the reason when it
// did not take the tap.
bool TapPanel(Call& c, const std::string& rest, std::string* why) {
  bool hit = false;
  std::string error;
  if (!c.host.Tap(kPackPanel + rest, &hit, &error)) {
    *why = error;
    return false;
  }
  c.host.Frame();
  if (!hit) *why = "the pack popup's " + rest + " did not take the tap";
  return hit;
}

// Back to the home screen as a player goes: the back key closes the popups and leaves the screen
// (waiting for a right answer's sequence or an animation to end first).
bool ReachHome(Call& c, std::string* why) {
  GameStateManager& states = c.main.gameStateManager;
  for (int step = 0; step < 16; ++step) {
    if (states.currentState == GameState::Home && states.PopUpCount() == 0) return true;
    const int popups = states.PopUpCount();
    const GameState screen = states.currentState;
    WaitForInput(c);
    c.host.Back();
    // Some screens take a moment to let go (the question screen while it is busy).
    for (int i = 0; i < 180 && states.PopUpCount() == popups && states.currentState == screen; ++i) {
      c.host.Frame();
      if (i % 30 == 29) c.host.Back();
    }
    if (states.PopUpCount() == popups && states.currentState == screen) break;
  }
  if (states.currentState == GameState::Home && states.PopUpCount() == 0) return true;
  const GameState top = states.GetCurrentPopUpState();
  *why = top != GameState::None ? "the popup " + std::string(GameStateName(top)) + " does not close with the back key"
                                : "the back key does not leave " + std::string(GameStateName(states.currentState));
  return false;
}

// The pack's tile on the home screen, as the player taps it: the own-pack strip's first, then the
// rows and the browse grid; a pack with no tile there (hidden from the strip) is opened as a tile
// opens it.
void OpenFromHome(Call& c, int64_t id) {
  HomeView* home = c.main.uiManager ? c.main.uiManager->Get<HomeView>() : nullptr;
  if (home) {
    for (const std::vector<PackViewItem*>* group :
         {&home->myPacks, &home->newPacks, &home->popularPacks, &home->allPacks})
      for (PackViewItem* tile : *group)
        if (tile->PackId() == id) {
          home->OnSelectPack(*tile);
          c.host.Frame();
          return;
        }
  }
  c.main.packSystem.SetPack(id);
  c.main.packSystem.OpenPack();
  c.host.Frame();
}

// The test video the last tap asked for is watched to its end and closed, as a player does.
bool WatchVideo(Call& c, std::string* why) {
  for (int i = 0; i < 30 && c.host.AdOverlay().Showing() == platform::devkit::TestAdKind::None; ++i) c.host.Frame();
  for (int i = 0; i < 3600; ++i) {
    if (c.host.AdOverlay().Showing() == platform::devkit::TestAdKind::None) return true;
    std::string notYet;
    if (c.host.AdOverlay().Close(&notYet)) {
      c.host.Frame();
      return true;
    }
    c.host.Frame();
  }
  *why = "the video did not end";
  return false;
}

// On the get-it-now panel: the take button it shows, pressed; the popups that answer a refusal
// end the play with its reason.
Outcome TakePack(Call& c, int64_t id) {
  const PackHeaderData* header = c.main.packSystem.GetPackHeader(id);
  const Pack* pack = c.main.packSystem.GetPack(id);
  PopUpPackView* popup = c.main.uiManager ? c.main.uiManager->Get<PopUpPackView>() : nullptr;
  if (!header || !pack || !popup) return "pack " + std::to_string(id) + " left the catalogue";
  const PackCurrency currency = header->isFree() ? PackCurrency::Coin : header->GetCurrency();
  std::string why;
  switch (currency) {
    case PackCurrency::Coin:
      if (!TapPanel(c, "PopUpGetNow/BtnCoin", &why)) return why;
      break;
    case PackCurrency::Video:
      if (!TapPanel(c, "PopUpGetNow/BtnWatch", &why))
        return "pack " + std::to_string(id) + " is taken with videos and none can be watched now (" + why + ")";
      if (!WatchVideo(c, &why)) return why;
      break;
    case PackCurrency::Share:
    case PackCurrency::Invite:
      return "pack " + std::to_string(id) + " is taken by " +
             (currency == PackCurrency::Share ? "sharing" : "inviting friends") + ", which play does not do: tap " +
             kPackPanel + "PopUpGetNow/" + (currency == PackCurrency::Share ? "BtnShare" : "BtnInvite");
  }
  const GameState top = c.main.gameStateManager.GetCurrentPopUpState();
  if (top == GameState::PopUpNotEnoughCoin)
    return "not enough coins for pack " + std::to_string(id) + ": it costs " +
           std::to_string(popup->CurrentPackPrice()) + ", the player has " + std::to_string(c.main.userData.coin);
  if (top == GameState::PopUpNoInternet)
    return "pack " + std::to_string(id) + " must be downloaded and the device is offline";
  if (top == GameState::PopUpGeneric) return "the video for pack " + std::to_string(id) + " failed";
  return {};
}

Outcome Play(Call& c) {
  long long id = 0;
  if (c.words.size() != 2 || !ParseInt(c.words[1], id)) return Usage(c);
  // The catalogue and the shipped files are in once the game is ready (at most 10 s).
  for (int i = 0; i < 600 && !c.main.gameReady; ++i) c.host.Frame();
  if (!c.main.gameReady) return "the game is not ready yet";
  PackSystem& packs = c.main.packSystem;
  if (!packs.GetPack(id) || !packs.GetPackHeader(id)) return "no pack " + c.words[1] + " in the catalogue";
  if (packs.IsPackIgnored(id)) return "pack " + c.words[1] + " is not on the home screen";
  std::string why;
  if (!ReachHome(c, &why)) return why;
  // The player's way: the tile, then the pack popup's buttons until the questions come up.
  OpenFromHome(c, id);
  GameStateManager& states = c.main.gameStateManager;
  int taken = 0, retried = 0, reopened = 0;
  for (int step = 0; step < 64; ++step) {
    if (states.currentState == GameState::Gameplay && states.PopUpCount() == 0) break;
    const GameState top = states.GetCurrentPopUpState();
    if (top == GameState::PopUpPlay) {
      if (!TapPanel(c, "PopUpPlay/Play", &why)) return why;
    } else if (top == GameState::PopUpGetNow) {
      if (++taken > 8) return "pack " + c.words[1] + " was not taken";
      if (Outcome refused = TakePack(c, id)) return refused;
    } else if (top == GameState::PopUpDownloadProgress) {
      // A download, or the second of progress of a pack on disk (up to a minute of game time;
      // a frame lasts its real length while a transfer runs).
      for (int i = 0; i < 3600 && states.GetCurrentPopUpState() == GameState::PopUpDownloadProgress; ++i)
        c.host.Frame();
      if (states.GetCurrentPopUpState() == GameState::PopUpDownloadProgress)
        return "pack " + c.words[1] + " is still downloading";
    } else if (top == GameState::PopUpDownloadFailed) {
      PopUpPackView* popup = c.main.uiManager->Get<PopUpPackView>();
      const auto failure = popup ? popup->ShownFailure() : std::nullopt;
      if (retried++ > 0)
        return "pack " + c.words[1] + " has no bundle here and could not download it" +
               (failure ? " (" + std::string(DownloadFailureName(*failure)) + ")" : std::string());
      if (!TapPanel(c, "PopUpDownloadFailed/Retry", &why)) return why;
      if (states.GetCurrentPopUpState() == GameState::PopUpNoInternet)
        return "pack " + c.words[1] + " has no bundle here and the device is offline";
    } else if (top == GameState::PopUpCompleted) {
      return "pack " + c.words[1] + " is finished";
    } else if (top == GameState::None && states.currentState == GameState::Home) {
      // The player's first pack: its popup closed and the own-pack panel points at it.
      if (++reopened > 2) return "pack " + c.words[1] + " does not open";
      c.host.Wait(1.1);  // the tutorial's stand-in gives way to the real tile
      OpenFromHome(c, id);
    } else {
      return "the popup " + std::string(GameStateName(top)) + " came up on the way to pack " + c.words[1];
    }
  }
  if (states.currentState != GameState::Gameplay || states.PopUpCount() > 0)
    return "pack " + c.words[1] + " did not reach its questions";
  Pack* pack = packs.GetPack(id);
  if (!pack || !pack->IsPackFilled(c.main.assetManager))
    return "pack " + c.words[1] + " has no questions that can be played";
  // Until the pack popup has gone (its closing covers the screen) and the keys are in.
  PopUpPackView* popup = c.main.uiManager->Get<PopUpPackView>();
  for (int i = 0; i < 120 && popup && popup->GetNode().ActiveSelf(); ++i) c.host.Frame();
  if (AnswerViewController* board = Board(c, &why)) WaitForKeys(c, *board);
  c.w.Key("pack");
  c.w.Integer(id);
  c.w.Key("level");
  c.w.Integer(pack->currentLevel);
  c.w.Key("questions");
  c.w.Integer(pack->GetQuestionLength());
  c.w.Key("coins");
  c.w.Integer(c.main.userData.coin);
  return {};
}

Outcome Type(Call& c) {
  const std::string letters = c.Rest();
  if (letters.empty()) return Usage(c);
  std::string why;
  AnswerViewController* board = Board(c, &why);
  if (!board) return why;
  WaitForKeys(c, *board);
  int typed = 0;
  std::string placed;  // what went into the slots, in order
  for (char ch : letters) {
    if (ch == ' ') continue;
    const char16_t letter = static_cast<char16_t>(std::toupper(static_cast<unsigned char>(ch)));
    if (!WaitForInput(c)) return "input stayed off";
    if (board->IsFinishing()) break;  // the answer was complete: the rest has nowhere to go
    KeyboardViewItem* key = board->keyController->VisibleKey(letter);
    if (!key) return "no key " + std::string(1, ch) + " to tap (typed " + std::to_string(typed) + ")";
    bool hit = false;
    std::string error;
    if (!c.host.Tap(key->GetNode().Find("Tile")->Path(), &hit, &error)) return error;
    if (!hit) return "the key " + std::string(1, ch) + " did not take the tap (typed " + std::to_string(typed) + ")";
    ++typed;
    placed += quiz::ToUtf8(letter);
    c.host.Frame();
  }
  c.w.Key("typed");
  c.w.Integer(typed);
  c.w.Key("placed");
  c.w.String(placed);
  WriteBoardState(c, *board);
  return {};
}

Outcome Answer(Call& c) {
  if (c.words.size() != 1) return Usage(c);
  std::string why;
  AnswerViewController* board = Board(c, &why);
  if (!board) return why;
  WaitForKeys(c, *board);
  if (!WaitForInput(c)) return "input stayed off";
  if (!board->TypeAnswer()) return "a letter of the answer has no key to press";
  c.host.Frame();
  WriteBoardState(c, *board);
  return {};
}

Outcome Slots(Call& c) {
  std::string why;
  AnswerViewController* board = Board(c, &why);
  if (!board) return why;
  Writer& w = c.w;
  w.Key("rows");
  w.Integer(board->RowCount());
  w.Key("box");
  w.Double(board->BoxSize());
  w.Key("slots");
  w.BeginArray();
  for (const AnswerViewItem* slot : board->Slots()) {
    w.BeginObject();
    w.Key("letter");
    w.String(quiz::ToUtf8(slot->letter));
    w.Key("shown");
    w.String(slot->shownLetter ? quiz::ToUtf8(slot->shownLetter) : "");
    w.Key("answered");
    w.Bool(slot->isAnswered);
    w.Key("correct");
    w.Bool(slot->isCorrect);
    w.Key("locked");
    w.Bool(slot->isLocked);
    w.Key("special");
    w.Bool(slot->isSpecial);
    w.EndObject();
  }
  w.EndArray();
  WriteBoardState(c, *board);
  return {};
}

Outcome Keys(Call& c) {
  std::string why;
  AnswerViewController* board = Board(c, &why);
  if (!board) return why;
  Writer& w = c.w;
  w.Key("keys");
  w.BeginArray();
  for (const KeyboardViewItem* key : board->keyController->allKeys) {
    w.BeginObject();
    w.Key("letter");
    w.String(quiz::ToUtf8(key->keySet));
    w.Key("decoy");
    w.Bool(key->isGarbage);
    w.Key("hidden");
    w.Bool(key->isHidden);
    w.Key("removed");
    w.Bool(key->isRemoved);
    w.EndObject();
  }
  w.EndArray();
  return {};
}

Outcome Downloads(Call& c) {
  Writer& w = c.w;
  w.Key("downloads");
  w.BeginArray();
  for (const Request& r : c.main.downloadManager->Requests()) {
    if (!r.isActive) continue;
    w.BeginObject();
    w.Key("type");
    w.String(RequestTypeName(r.type));
    w.Key("url");
    w.String(r.data);
    w.Key("attempts");
    w.Integer(r.failedCount + 1);
    w.Key("progress");
    w.Double(r.webRequest ? r.webRequest->Progress() : 0.0);
    w.EndObject();
  }
  w.EndArray();
  w.Key("bootFinished");
  w.Bool(c.main.downloadManager->IsBootUpRequestFinished());
  w.Key("bootProgress");
  w.Double(c.main.downloadManager->BootProgress());
  w.Key("offline");
  w.Bool(c.main.downloadManager->IsOffline());
  return {};
}

Outcome Screenshot(Call& c) {
  const std::string path = c.Rest();
  if (path.empty()) return Usage(c);
  std::string error;
  if (!c.host.Screenshot(path, &error)) return error;
  c.w.Key("file");
  c.w.String(path);
  return {};
}

// --- notifications ---

using ADVFramework::Notification::NotificationManager;

void WritePopups(Call& c) {
  c.w.Key("popups");
  c.w.BeginArray();
  auto popups = c.main.gameStateManager.PopUps();
  for (int i = 0; i < c.main.gameStateManager.PopUpCount(); ++i) c.w.String(GameStateName(popups[i]));
  c.w.EndArray();
}

// A push as the engagement service delivers it; the game offers it at its next once-a-second check.
Outcome Push(Call& c) {
  const std::string json = c.Rest();
  if (json.empty()) return Usage(c);
  std::string error;
  auto payload = platform::devkit::LocalEngagementService::ParsePushPayload(json, &error);
  if (!payload) return "not a push: " + error;
  c.host.Engagement()->InjectPush(std::move(*payload));
  c.host.Frame();
  c.w.Key("queued");
  c.w.Integer(static_cast<long long>(NotificationManager::Instance().Queue().size()));
  return {};
}

// A link as an in-app message's button hands it over.
Outcome DeepLink(Call& c) {
  const std::string url = c.Rest();
  if (url.empty()) return Usage(c);
  c.host.Engagement()->InjectMessageAction(url);
  c.host.Frame();
  c.w.Key("state");
  c.w.String(GameStateName(c.main.gameStateManager.currentState));
  WritePopups(c);
  Pack* pack = c.main.packSystem.currentPack();
  c.w.Key("pack");
  if (pack) c.w.Integer(pack->packId);
  else c.w.Null();
  return {};
}

Outcome Notifications(Call& c) {
  const NotificationManager& manager = NotificationManager::Instance();
  Writer& w = c.w;
  w.Key("scheduledID");
  w.BeginArray();
  for (int id : manager.Schedule().scheduledID) w.Integer(id);
  w.EndArray();
  // What the device holds now: the reminders still to come.
  w.Key("pending");
  w.BeginArray();
  auto entry = [&w](int id, const std::string& title, const std::string& message, const char* timeKey, double t) {
    w.BeginObject();
    w.Key("id");
    w.Integer(id);
    w.Key("title");
    w.String(title);
    w.Key("message");
    w.String(message);
    w.Key(timeKey);
    w.Double(t);
    w.EndObject();
  };
  if (auto* native = c.host.Native())
    for (const auto& [id, n] : native->Scheduled()) entry(id, n.title, n.message, "delay", n.delaySeconds);
  if (auto* native = c.host.DesktopNative())
    for (const auto& [id, n] : native->Scheduled()) entry(id, n.title, n.message, "due", n.dueUnixSeconds);
  w.EndArray();
  w.Key("queue");
  w.BeginArray();
  for (const PushNotifData& d : manager.Queue()) {
    w.BeginObject();
    w.Key("type");
    w.Integer(static_cast<int>(d.type));
    w.Key("giftID");
    w.String(d.giftID);
    w.Key("gift");
    w.String(d.gift);
    w.Key("url");
    w.String(d.url);
    w.Key("title");
    w.String(d.title);
    w.Key("message");
    w.String(d.message);
    w.EndObject();
  }
  w.EndArray();
  w.Key("claimed");
  w.BeginArray();
  for (const std::string& id : manager.Gifts().processedID) w.String(id);
  w.EndArray();
  return {};
}

Outcome Help(Call& c);

const Command kCommands[] = {
    {"frames", "N (0 to 1000000)", Frames, "runs N frames"},
    {"wait", "SECONDS (0 to 86400)", WaitSeconds, "runs that much simulated time (headless runs)"},
    {"state", "", State,
     "the screen, the popups (bottom first), coins, current pack and level, gameReady, interactable, saving "
     "(ok, disk full, read-only, write failed) and unsaved (records waiting for the next save), the ad "
     "showing (Interstitial, RewardedVideo, Offerwall or null) and the ad kinds loaded, finished (the current "
     "pack played to its end), screenView and popupViews (the node paths tap reaches them by)"},
    {"tap", "PATH", Tap,
     "taps the middle of a node by its path of names (a first name that is a state's, PopUpSettings, stands for "
     "its view); hit: whether its button took it"},
    {"drag", "DX DY PATH", Drag, "puts a finger on the middle of a node, moves it by DX, DY and lifts it (scrolls)"},
    {"back", "", Back, "the back key"},
    {"pause", "", Pause, "the app leaves the foreground"},
    {"resume", "", Resume, "the app returns to the foreground"},
    {"quit", "", Quit, "quits the game (it saves) and ends the session"},
    {"tree", "[PATH]", Tree,
     "the node tree below PATH (default: the root): name, active, text, interactable, children"},
    {"pref", "KEY", Pref, "the stored text under KEY, or null"},
    {"internet", "0|1", Internet, "the device goes offline / online"},
    {"screen", "WxH [T,R,B,L]", Screen,
     "headless: the screen becomes WxH pixels with that safe area (a phone turned, another device); width, height "
     "and the canvas in units"},
    {"buy", "PACKID", Buy,
     "QA shortcut: the pack becomes current and is bought for free, so its bundle comes (from disk when it is there, "
     "else downloaded)"},
    {"packs", "", Packs,
     "the home screen's tile groups by pack id: new, popular, browse, mine (the own-pack strip in its order); "
     "haveAllPacks, seeMore and the tutorial flags"},
    {"open", "PACKID", Open, "selects a pack as a tap on its tile does; answers with the popups then open"},
    {"downloads", "", Downloads,
     "the active requests (type, url, attempts, progress), bootFinished, bootProgress and offline (the content "
     "server does not answer)"},
    {"screenshot", "FILE", Screenshot, "writes the current frame as PNG (drawn offscreen)"},
    {"play", "PACKID", Play,
     "the player's way to the pack's questions: back to the home screen, its tile, its popup's buttons (taking it "
     "for coins or videos when it is not owned, waiting for its download, the first pack's tile again), Play; "
     "pack, level, questions, coins, or why it stopped (the popup that says so is left up)"},
    {"type", "LETTERS", Type,
     "taps the keys showing those letters, in order, as a player would (waiting for input); typed, placed (the "
     "letters that went into slots), level, finishing, wrong, coins, finished"},
    {"answer", "", Answer,
     "fills the right answer from the keyboard (a bot's move); level, finishing, wrong, coins, finished"},
    {"slots", "", Slots, "the answer's slots: letter, shown, answered, correct, locked, special; rows, box"},
    {"keys", "", Keys, "the keyboard's keys in display order: letter, decoy, hidden, removed"},
    {"ad", "show interstitial|video|offerwall | close | finish | credit", Ad,
     "test ads: show one through the ad policy (QA shortcut), close the one on top, end a video's countdown, "
     "ask the offerwall for credits; answers with the ad showing, the kinds loaded and the callbacks seen"},
    {"push", "JSON", Push,
     "a push from the engagement service (a JSON object: giftID, gift, url, title, subtitle, text, _sw); queued: "
     "the pushes waiting to be shown"},
    {"deeplink", "URL", DeepLink,
     "a link from an in-app message's button (vexo://openPack:ID or a web address); state, popups, pack"},
    {"notifications", "", Notifications,
     "scheduledID (the saved reminder list), pending (the reminders the device holds), queue (pushes waiting), "
     "claimed (gift ids paid)"},
    {"help", "", Help, "this list of commands"},
};

Outcome Help(Call& c) {
  Writer& w = c.w;
  w.Key("commands");
  w.BeginArray();
  for (const Command& command : kCommands) {
    w.BeginObject();
    w.Key("name");
    w.String(command.name);
    w.Key("args");
    w.String(command.args);
    w.Key("help");
    w.String(command.help);
    w.EndObject();
  }
  w.EndArray();
  return {};
}

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace

std::string Driver::Execute(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return Fail("empty command");
  const Command* command = FindCommand(words[0]);
  if (!command) return Fail("unknown command " + words[0]);
  std::string out;
  Writer w(out);
  w.BeginObject();
  w.Key("ok");
  w.Bool(true);
  Call call{*command, words, line, host_, host_.GetMain(), w, finished_, adCallbacks_};
  if (Outcome error = command->handler(call)) return Fail(*error);
  w.EndObject();
  return out;
}

void Driver::Run(std::istream& in, std::ostream& out) {
  for (std::string line; !finished_ && std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    out << Execute(line) << '\n' << std::flush;
  }
}

}  // namespace pellumo::app
