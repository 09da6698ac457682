#include "Driver.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "GameHost.h"
#include "core/ADV.h"
#include "content/DownloadManager.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "framework/json/Writer.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"
#include "platform/PreferenceStore.h"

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

}  // namespace

std::string Driver::Execute(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return Fail("empty command");
  const std::string& cmd = words[0];
  std::string out;
  Writer w(out);
  w.BeginObject();
  w.Key("ok");
  w.Bool(true);
  Main& main = host_.GetMain();

  if (cmd == "frames") {
    long long n = 0;
    if (words.size() != 2 || !ParseInt(words[1], n) || n < 0 || n > 1000000) return Fail("usage: frames N (0 to 1000000)");
    host_.Frames(static_cast<int>(n));
    w.Key("frames");
    w.Integer(n);
  } else if (cmd == "wait") {
    double s = 0;
    if (words.size() != 2 || !ParseSeconds(words[1], s)) return Fail("usage: wait SECONDS (0 to 86400)");
    if (host_.Windowed()) return Fail("wait is for headless runs");
    w.Key("frames");
    w.Integer(host_.Wait(s));
  } else if (cmd == "state") {
    const GameStateManager& gsm = main.gameStateManager;
    w.Key("state");
    w.String(GameStateName(gsm.currentState));
    w.Key("popups");
    w.BeginArray();
    auto popups = gsm.PopUps();
    for (int i = 0; i < gsm.PopUpCount(); ++i) w.String(GameStateName(popups[i]));
    w.EndArray();
    w.Key("coins");
    w.Integer(main.userData.coin);
    Pack* pack = main.packSystem.currentPack();
    w.Key("pack");
    if (pack) w.Integer(pack->packId);
    else w.Null();
    w.Key("level");
    if (pack) w.Integer(pack->currentLevel);
    else w.Null();
    w.Key("gameReady");
    w.Bool(main.gameReady);
    w.Key("interactable");
    w.Bool(GameParameter::isInteractable);
  } else if (cmd == "tap") {
    const std::string path = Argument(line, "tap");
    if (path.empty()) return Fail("usage: tap PATH");
    bool hit = false;
    std::string error;
    if (!host_.Tap(path, &hit, &error)) return Fail(error);
    host_.Frame();  // the tap is handled by the next frame's views
    w.Key("hit");
    w.Bool(hit);
  } else if (cmd == "back") {
    host_.Back();
    host_.Frame();
  } else if (cmd == "pause") {
    host_.Pause();
  } else if (cmd == "resume") {
    host_.Resume();
  } else if (cmd == "quit") {
    host_.Quit();
    finished_ = true;
  } else if (cmd == "tree") {
    const std::string path = Argument(line, "tree");
    ADVFramework::Node* node = path.empty() ? &host_.Root() : host_.FindNode(path);
    if (!node) return Fail("no node " + path);
    w.Key("tree");
    WriteTree(w, *node);
  } else if (cmd == "pref") {
    if (words.size() != 2) return Fail("usage: pref KEY");
    auto value = host_.Store().GetString(words[1]);
    w.Key("value");
    if (value) w.String(*value);
    else w.Null();
  } else if (cmd == "internet") {
    if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) return Fail("usage: internet 0|1");
    host_.SetInternet(words[1] == "1");
    host_.Frame();  // the report arrives on the next frame
    w.Key("internet");
    w.Bool(main.internetAvailable);
  } else if (cmd == "buy") {
    long long id = 0;
    if (words.size() != 2 || !ParseInt(words[1], id)) return Fail("usage: buy PACKID");
    if (!main.packSystem.GetPack(id)) return Fail("no pack " + words[1] + " in the catalogue");
    // A QA shortcut: the pack becomes current and is bought for free, so its bundle downloads.
    main.packSystem.SetPack(id);
    main.packSystem.BuyPack(true);
    w.Key("pack");
    w.Integer(id);
  } else if (cmd == "downloads") {
    w.Key("downloads");
    w.BeginArray();
    for (const Request& r : main.downloadManager->Requests()) {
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
    w.Bool(main.downloadManager->IsBootUpRequestFinished());
  } else if (cmd == "screenshot") {
    const std::string path = Argument(line, "screenshot");
    if (path.empty()) return Fail("usage: screenshot FILE");
    std::string error;
    if (!host_.Screenshot(path, &error)) return Fail(error);
    w.Key("file");
    w.String(path);
  } else {
    return Fail("unknown command " + cmd);
  }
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
