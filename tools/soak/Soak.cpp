#include "Soak.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ContentBuilder.h"
#include "DevServer.h"
#include "analytics/TrackingData.h"
#include "config/GameConfig.h"
#include "content/BootupData.h"
#include "data/UserData.h"
#include "framework/json/Record.h"
#include "notifications/PushNotifData.h"
#include "packs/Pack.h"
#include "platform/AtomicFile.h"
#include "stickers/records/StickerRecords.h"

namespace pellumo::soak {

namespace {

namespace fs = std::filesystem;

constexpr int kRequestSlots = 16;            // downloads that can be under way, each one temporary file
constexpr int kOtherTempFiles = 1;           // and the content version floor, written as a catalogue is stored
constexpr int64_t kMaxWalBytes = 16 << 20;   // SQLite checkpoints the log at about 4 MB
constexpr int kAnswerTimeoutMs = 60000;
constexpr int kGiftCoins = 35;               // what each gift of the soak pays
constexpr const char* kClaim = "tap UI/PopUpCanvas/PopUpNotificationView/Panel/Action";

// The game's driver process: commands to its standard input, answers from its standard output.
class Child {
 public:
  bool Start(const std::vector<std::string>& args, std::string* error) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      *error = "pipe failed";
      return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
      *error = "fork failed";
      return false;
    }
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    return true;
  }
  ~Child() { Kill(); }

  bool Send(const std::string& line) {
    const std::string text = line + "\n";
    return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // The next answer line; false when the process ended or said nothing in time.
  bool ReadLine(std::string* line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        *line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap();
  }
  // Waits for the process to end; its exit status, or -1.
  int Reap() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    in_ = out_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

// What the player has, as far as the game acknowledged it.
struct Model {
  int coins = -1;  // unknown until a state answer
  bool coinsChanged = false;  // by an acknowledged command since the data folder was new
  std::set<int64_t> bought;
  std::map<int64_t, int> level;  // each pack's current level, as acknowledged or as the last start found it
  std::map<int64_t, bool> finished;  // whether it was played to its end (the last answer moves no level)
  std::set<std::string> gifts;   // gift ids claimed, as acknowledged or as the last start found them
  std::string giftWaiting;       // pushed in this run and not claimed yet: what the notification shows
  std::set<int64_t> maybeBought;  // taken, perhaps, by a play that was then refused (a popup on its way)
  // The pack on the question screen, which a play sets: a buy (a QA shortcut) makes another pack
  // current but leaves the screen and its answers to the pack it shows.
  int64_t board = -1;
  int reward = -1;               // what a right answer pays, once seen
  // An answer whose finish sequence may still move this pack on by a level (and pay for it).
  int64_t mayAdvance = -1;
  bool online = true;
};

// The command under way when the game was killed, where it can change what is saved.
struct UnderWay {
  std::optional<int64_t> buy;     // a buy, or a play of a pack not bought yet
  std::optional<int64_t> reset;   // a buy starts the pack again at level 1
  std::optional<int64_t> answer;  // an answer on this pack
  int spend = 0;                  // coins the command may pay (a play that takes a pack)
  std::optional<std::string> gift;  // a claim of this gift (its coins with it)
};

// What the checked folder holds, for the model of the next start.
struct Saved {
  std::optional<int> coins;
  std::set<int64_t> purchased;
  std::map<int64_t, int> level;
  std::map<int64_t, bool> finished;
  std::set<std::string> gifts;
};

std::optional<long long> NumberAfter(const std::string& answer, const std::string& key) {
  const auto at = answer.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nullopt;
  const char* from = answer.c_str() + at + key.size() + 3;
  if (*from != '-' && (*from < '0' || *from > '9')) return std::nullopt;  // null
  return std::strtoll(from, nullptr, 10);
}

template <class T>
bool Parses(const std::string& text, std::string* why) {
  std::string error;
  if (ADVFramework::Json::FromJson<T>(text, &error)) return true;
  *why = error;
  return false;
}

// The data folder as the killed game left it, against what was acknowledged (and what the command
// under way would add). Empty when it is sound.
std::string CheckDataFolder(const fs::path& data, const Model& model, const UnderWay& under, SoakResult& r, Saved* saved) {
  const std::optional<int64_t> buying = under.buy;
  const fs::path db = data / "prefs.db";
  if (!fs::exists(db)) return model.bought.empty() ? "" : "the save store is gone";
  std::error_code ec;
  // Measured as the game left it, before this check opens the store.
  const int64_t wal = fs::exists(data / "prefs.db-wal", ec) ? static_cast<int64_t>(fs::file_size(data / "prefs.db-wal", ec)) : 0;
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(conn);
    return "the save store does not open";
  }
  // The next start must find the log as the killed game left it: no checkpoint at this close.
  sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string failure;
  auto fail = [&](const std::string& why) {
    if (failure.empty()) failure = why;
  };
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(conn, "PRAGMA integrity_check;", -1, &q, nullptr) != SQLITE_OK || sqlite3_step(q) != SQLITE_ROW)
    fail("integrity check did not run: " + std::string(sqlite3_errmsg(conn)));
  else if (std::string ok = reinterpret_cast<const char*>(sqlite3_column_text(q, 0)); ok != "ok")
    fail("integrity check: " + ok);
  sqlite3_finalize(q);

  std::map<std::string, std::string> texts;
  bool hasTable = false;
  if (sqlite3_prepare_v2(conn, "SELECT key, kind, value FROM prefs;", -1, &q, nullptr) == SQLITE_OK) {
    hasTable = true;
    while (sqlite3_step(q) == SQLITE_ROW) {
      const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      if (sqlite3_column_int(q, 1) == 1) {
        const char* v = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
        texts[key] = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(q, 2)));
      }
    }
  }
  sqlite3_finalize(q);
  sqlite3_close(conn);
  if (!hasTable) return model.bought.empty() ? failure : "the save store has no table";

  std::set<int64_t> purchased;
  // Questions the saved packs moved on by since what was acknowledged (a level, or the last
  // question finishing its pack): each one's pay must be in the saved coins, and no more.
  int answered = 0;
  for (const auto& [key, text] : texts) {
    std::string why;
    bool ok = true;
    if (key.ends_with(".corrupt")) fail("record " + key + " was set aside as unreadable");
    else if (key == "userData") ok = Parses<UserData>(text, &why);
    else if (key == "trackingData") ok = Parses<TrackingData>(text, &why);
    else if (key == "ownedPackOrder") ok = Parses<OwnedPackOrder>(text, &why);
    else if (key == "bootupData") ok = Parses<BootupData>(text, &why);
    else if (key == "PushNotifKey") {
      auto gifts = ADVFramework::Json::FromJson<NotificationGift>(text, &why);
      ok = gifts.has_value();
      if (gifts) saved->gifts.insert(gifts->processedID.begin(), gifts->processedID.end());
    }
    else if (key.starts_with("sticker_")) ok = Parses<Sticker>(text, &why);
    else if (key.starts_with("pack_")) {
      auto pack = ADVFramework::Json::FromJson<Pack>(text, &why);
      ok = pack.has_value();
      if (pack && pack->isPurchased) purchased.insert(pack->packId);
      if (pack) {
        // Progress is the acknowledged one, or one question more when an answer was under way,
        // or level 1 again when a buy of the pack was.
        const int level = pack->currentLevel;
        saved->level[pack->packId] = level;
        saved->finished[pack->packId] = pack->isFinished;
        if (auto known = model.level.find(pack->packId); known != model.level.end()) {
          const auto wasFinished = model.finished.find(pack->packId);
          const int before = known->second + (wasFinished != model.finished.end() && wasFinished->second ? 1 : 0);
          const int now = level + (pack->isFinished ? 1 : 0);
          const int open = (under.answer == pack->packId) + (model.mayAdvance == pack->packId);
          if (under.reset == pack->packId && level == 1) {
            // started again by the buy under way: no question answered
          } else if (now < before || now > before + open) {
            fail("pack " + std::to_string(pack->packId) + " is at level " + std::to_string(level) +
                 (pack->isFinished ? " (finished)" : "") + ", acknowledged " + std::to_string(known->second));
          } else {
            answered += now - before;
          }
        }
      }
    } else {
      continue;  // plain texts (CRCs, addresses)
    }
    ++r.recordsChecked;
    if (!ok) fail("record " + key + " does not parse: " + why);
  }
  // Gifts: every acknowledged claim is saved, and a new one only for the claim under way.
  std::set<std::string> newGifts;
  for (const std::string& id : saved->gifts)
    if (!model.gifts.count(id)) newGifts.insert(id);
  for (const std::string& id : model.gifts)
    if (!saved->gifts.count(id)) fail("gift " + id + " was claimed (acknowledged) but is not saved");
  for (const std::string& id : newGifts)
    if (under.gift != id) fail("gift " + id + " is saved as claimed, but no claim of it was made");
  // Packs bought by the command under way.
  bool boughtNow = false;
  for (int64_t id : purchased)
    if (!model.bought.count(id) && buying == id) boughtNow = true;

  auto user = texts.count("userData") ? ADVFramework::Json::FromJson<UserData>(texts["userData"]) : std::nullopt;
  if (model.coins >= 0) {
    // No player record yet is a first run's: the next start makes the same fresh record, unless a
    // command that pays or spends was acknowledged.
    if (!user && model.coinsChanged)
      fail("no player record, yet the game acknowledged " + std::to_string(model.coins) + " coins");
    else if (user) {
      // The joint rule: the coins, the levels and the claimed gifts are saved together, so the
      // saved coins are exactly the acknowledged ones, plus the pay of each question the saved
      // packs moved on by and of each gift saved as claimed, less the price of a pack the command
      // under way took (at most its price: a promotion may lower it).
      const int reward = model.reward > 0 ? model.reward : RewardConfig::GetDefault().correctAnswerCoinReward;
      const int expected = model.coins + reward * answered + kGiftCoins * static_cast<int>(newGifts.size());
      const int spent = expected - user->coin;
      const bool ok = boughtNow ? spent >= 0 && spent <= under.spend : spent == 0;
      if (!ok)
        fail("coins " + std::to_string(user->coin) + ", acknowledged " + std::to_string(model.coins) + " with " +
             std::to_string(answered) + " answers and " + std::to_string(newGifts.size()) + " gifts since" +
             (boughtNow ? " and a pack of at most " + std::to_string(under.spend) + " taken" : ""));
    }
  }
  if (user) saved->coins = user->coin;
  for (int64_t id : model.bought)
    if (!purchased.count(id)) fail("pack " + std::to_string(id) + " was bought (acknowledged) but is not saved");
  for (int64_t id : purchased)
    if (!model.bought.count(id) && buying != id && !model.maybeBought.count(id))
      fail("pack " + std::to_string(id) + " is bought, but no buy was made");
  saved->purchased = purchased;

  int temps = 0;
  for (const auto& e : fs::directory_iterator(data / "content", ec))
    if (platform::IsAtomicTempName(e.path().filename().string())) ++temps;
  r.maxTempFiles = std::max(r.maxTempFiles, temps);
  r.tempFilesSeen += temps;
  if (temps > kRequestSlots + kOtherTempFiles) fail(std::to_string(temps) + " temporary files in the content folder");
  r.maxWalBytes = std::max(r.maxWalBytes, wal);
  if (wal > kMaxWalBytes) fail("the store's log is " + std::to_string(wal) + " bytes");
  return failure;
}

}  // namespace

SoakResult RunSoak(const SoakOptions& o) {
  SoakResult r;
  const auto started = std::chrono::steady_clock::now();
  signal(SIGPIPE, SIG_IGN);
  auto say = [&](const std::string& line) {
    if (o.progress) o.progress(line);
  };
  fs::path work = o.workDir;
  const bool ownWork = work.empty();
  if (ownWork) {
    std::string tmpl = (fs::temp_directory_path() / "pellumo-soak-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      r.failure = "cannot make a work folder";
      return r;
    }
    work = tmpl;
  }
  // The sample content, served from this process on an ephemeral loopback port.
  std::string error, key;
  fs::create_directories(work / "content/www");
  auto server = pellumo::tools::DevServer::Start({(work / "content/www").string(), 0, {}}, &error);
  if (!server || !pellumo::content::ReadKeyFile(fs::path(PELLUMO_SOURCE_DIR) / "config/catalogue.dev.key", &key, &error) ||
      !pellumo::content::BuildContent(fs::path(PELLUMO_SOURCE_DIR) / "content", work / "content", server->BaseUrl(), key,
                                      &error)) {
    r.failure = "cannot serve the sample content: " + error;
    return r;
  }
  std::vector<int64_t> packIds;
  std::map<int64_t, int> coinPrice;  // what taking each pack costs, at most (a promotion may lower it)
  {
    std::ifstream in(work / "content" / pellumo::content::kCataloguePath);
    std::stringstream text;
    text << in.rdbuf();
    if (auto doc = ADVFramework::Json::FromJson<BootupData>(text.str()))
      for (const auto& h : doc->packHeaders) {
        packIds.push_back(h.packId);
        coinPrice[h.packId] = h.GetCurrency() == PackCurrency::Coin && !h.isFree() ? h.price : 0;
      }
  }
  const fs::path data = work / "data";
  const std::vector<std::string> args = {o.game,
                                         "--headless",
                                         "--drive",
                                         "--data-dir",
                                         data.string(),
                                         "--streaming-dir",
                                         (work / "content/streaming").string(),
                                         "--content-url",
                                         server->BaseUrl() + "/vexo/android/live/apiAmazon2.txt",
                                         "--time-url",
                                         server->BaseUrl() + "/time"};

  std::mt19937 random(o.seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  Model model;
  for (int i = 0; i < o.iterations && r.failure.empty(); ++i) {
    // Now and then a new player: the first run's copy of the shipped files and the first
    // downloads are killed too, and packs can be bought again.
    if (i % o.freshEvery == 0) {
      fs::remove_all(data);
      model = Model{};
      ++r.freshStarts;
    }
    Child child;
    if (!child.Start(args, &error)) {
      r.failure = error;
      break;
    }
    const int commands = 1 + pick(o.maxCommands);
    const bool quits = pick(8) == 0;
    const int killAt = quits ? -1 : pick(commands);
    UnderWay under;
    bool killed = false;
    // Each start is online, on Home, with no push waiting (the queue lives in memory).
    model.online = true;
    model.board = -1;
    model.giftWaiting.clear();
    for (int k = 0; k < commands && r.failure.empty(); ++k) {
      std::string command;
      UnderWay step;
      bool answering = false, claiming = false, online = model.online;
      const int roll = k == 0 ? 100 : pick(100);
      auto anyPack = [&] { return packIds[static_cast<size_t>(pick(static_cast<int>(packIds.size())))]; };
      if (k == 0) command = "state";  // the boot runs in its frames
      else if (roll < 20 && !packIds.empty()) {
        const int64_t id = anyPack();
        step.buy = step.reset = id;
        command = "buy " + std::to_string(id);
      } else if (roll < 50 && model.board < 0 && !packIds.empty() && model.online) {
        // Off the question screen, a play first (online only: offline it would wait out a download).
        const int64_t id = anyPack();
        if (!model.bought.count(id)) {
          // Taken on the way as a player takes it, from level 1, paying its price.
          step.buy = step.reset = id;
          step.spend = coinPrice[id];
        }
        command = "play " + std::to_string(id);
      } else if (roll < 50 && model.board >= 0) {
        answering = true;
        step.answer = model.board;
        command = "answer";
      } else if (roll < 50) {
        command = "state";
      } else if (roll < 54) {
        // The popups a right answer may bring up, answered as a player would.
        static const char* const kPopups[] = {"tap UI/PopUpCanvas/PopUpAllowNotification/Panel/NotNow",
                                              "tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close",
                                              "tap UI/PopUpCanvas/PopUpRateView/Panel/Later"};
        command = kPopups[pick(3)];
      } else if (roll < 68) command = "frames " + std::to_string(1 + pick(40));
      else if (roll < 74) command = "wait " + std::to_string(1 + pick(3));
      else if (roll < 80) command = "pause";
      else if (roll < 86) command = "resume";
      else if (roll < 97 && !model.giftWaiting.empty()) {
        // The CLAIM of the gift pushed, when its popup is up: the id and the coins land together
        // or not at all.
        claiming = true;
        step.gift = model.giftWaiting;
        command = kClaim;
      } else if (roll < 88) online = pick(2), command = std::string("internet ") + (online ? "1" : "0");
      else if (roll < 90) command = "downloads";
      else if (roll < 97) {
        // A gift, shown at the game's next once-a-second look at its pushes.
        model.giftWaiting = "soak-" + std::to_string(i) + "-" + std::to_string(k);
        command = "push {\"giftID\":\"" + model.giftWaiting + "\",\"gift\":\"" + std::to_string(kGiftCoins) +
                  "\",\"title\":\"A gift\"}";
      } else command = "state";
      if (!child.Send(command)) {
        r.failure = "the game went away before \"" + command + "\"";
        break;
      }
      ++r.commands;
      if (k == killAt) {
        std::this_thread::sleep_for(std::chrono::microseconds(pick(o.maxKillDelayUs + 1)));
        child.Kill();
        killed = true;
        under = step;
        ++r.kills;
        break;
      }
      std::string answer;
      if (!child.ReadLine(&answer, kAnswerTimeoutMs)) {
        r.failure = "no answer to \"" + command + "\"";
        break;
      }
      if (answer.find("\"ok\":true") == std::string::npos) {
        // A refused answer may still have typed letters that complete it later: in doubt.
        if (answering) model.mayAdvance = model.board;
        // A refused play may have taken and paid for its pack (a download that then failed):
        // its coins and that pack's level are known again at the next start's check.
        if (command.starts_with("play ") && step.buy) {
          model.coins = -1;
          model.level.erase(*step.buy);
          model.maybeBought.insert(*step.buy);
        }
        continue;
      }
      if (command.starts_with("push ")) {
        // Time for the game's look at its pushes, so that a later claim finds the popup up.
        if (!child.Send("wait 2") || !child.ReadLine(&answer, kAnswerTimeoutMs)) {
          r.failure = "no answer to the wait after a push";
          break;
        }
      }
      if (claiming && answer.find("\"hit\":true") != std::string::npos) {
        // The popup showed this gift (the only one pushed) and paid it.
        model.gifts.insert(model.giftWaiting);
        if (model.coins >= 0) model.coins += kGiftCoins;
        model.coinsChanged = true;
        model.giftWaiting.clear();
        ++r.giftsClaimed;
      }
      if (step.buy) model.bought.insert(*step.buy);
      if (step.reset) {
        model.level[*step.reset] = 1;
        // The question screen stays on its pack, whose answers the game's save (of the current
        // pack) would now leave out: no answers until the next play.
        model.board = -1;
      }
      model.online = online;
      const std::optional<long long> coins = NumberAfter(answer, "coins");
      if (answering) {
        // The finish sequence starts with the answer: the level moved on and the pay is saved.
        const bool finishing = answer.find("\"finishing\":true") != std::string::npos;
        if (finishing) {
          ++r.answers;
          model.coinsChanged = true;
          if (coins && model.coins >= 0 && *coins > model.coins) model.reward = static_cast<int>(*coins - model.coins);
        }
        model.mayAdvance = finishing ? -1 : model.board;
        if (auto level = NumberAfter(answer, "level"); level && model.board >= 0) {
          model.level[model.board] = static_cast<int>(*level);
          model.finished[model.board] = answer.find("\"finished\":true") != std::string::npos;
        }
      } else if (auto pack = NumberAfter(answer, "pack")) {
        if (command.starts_with("play ")) model.board = *pack;
        // A play's answer and the state's give that pack's level (a play reaches only a pack not
        // finished; the state says whether it is).
        if (auto level = NumberAfter(answer, "level")) {
          model.level[*pack] = static_cast<int>(*level);
          model.finished[*pack] = answer.find("\"finished\":true") != std::string::npos;
        }
      }
      if (coins) model.coins = static_cast<int>(*coins);
    }
    if (!killed && r.failure.empty()) {
      child.Send("quit");
      std::string answer;
      child.ReadLine(&answer, kAnswerTimeoutMs);
      if (child.Reap() != 0) r.failure = "the game did not quit cleanly";
      ++r.quits;
    }
    if (r.failure.empty()) {
      const int tempsBefore = r.tempFilesSeen;
      Saved saved;
      std::string damage = CheckDataFolder(data, model, under, r, &saved);
      if (r.tempFilesSeen > tempsBefore) ++r.killsMidWrite;
      if (!damage.empty()) r.failure = "iteration " + std::to_string(i + 1) + ": " + damage;
      // The next start begins on what was saved (checked just now to be allowed).
      if (under.answer && saved.level.count(*under.answer) && model.level.count(*under.answer) &&
          (saved.level[*under.answer] == model.level[*under.answer] + 1 ||
           (saved.finished[*under.answer] && !model.finished[*under.answer])))
        ++r.answersUnderWaySaved;
      if (under.gift && saved.gifts.count(*under.gift) && !model.gifts.count(*under.gift)) ++r.giftsUnderWaySaved;
      if (saved.coins) model.coins = *saved.coins;
      for (const auto& [id, level] : saved.level) model.level[id] = level;
      for (const auto& [id, done] : saved.finished) model.finished[id] = done;
      model.gifts = saved.gifts;
      // A buy under way that reached the disk counts from here on; so does a pack that a refused
      // play may have taken.
      if (under.buy && saved.purchased.count(*under.buy) && !model.bought.count(*under.buy)) ++r.buysUnderWaySaved;
      model.bought = saved.purchased;
      model.mayAdvance = -1;
    }
    model.maybeBought.clear();
    r.iterations = i + 1;
    if ((i + 1) % 100 == 0) say("iteration " + std::to_string(i + 1) + ": " + std::to_string(r.kills) + " kills, " +
                                 std::to_string(model.bought.size()) + " packs bought, " + std::to_string(r.answers) +
                                 " right answers, " + std::to_string(r.giftsClaimed) + " gifts, coins " +
                                 std::to_string(model.coins));
  }
  // At the end a clean start must find nothing left over: the game removes what a crash left.
  if (r.failure.empty()) {
    Child child;
    std::string answer;
    if (child.Start(args, &error) && child.Send("state") && child.ReadLine(&answer, kAnswerTimeoutMs) &&
        child.Send("quit") && child.ReadLine(&answer, kAnswerTimeoutMs) && child.Reap() == 0) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(data / "content", ec))
        if (platform::IsAtomicTempName(e.path().filename().string()))
          r.failure = "a temporary file is still there after a clean start: " + e.path().filename().string();
    } else {
      r.failure = "the last clean start failed";
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  server.reset();
  if (ownWork && r.failure.empty()) fs::remove_all(work);
  else if (!r.failure.empty()) say("the data folder is kept: " + data.string());
  return r;
}

}  // namespace pellumo::soak
