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

constexpr int kRequestSlots = 16;           // downloads that can be under way, each one temporary file
constexpr int kOtherTempFiles = 1;          // and the content version floor, written as a catalogue is stored
constexpr int64_t kMaxWalBytes = 16 << 20;  // SQLite checkpoints the log at about 4 MB
constexpr int kAnswerTimeoutMs = 60000;
constexpr int kGiftCoins = 35;  // what each gift of the soak pays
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
      argv.reserve(args.size() + 1);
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
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
  int coins = -1;             // unknown until a state answer
  bool coinsChanged = false;  // by an acknowledged command since the data folder was new
  std::set<int64_t> bought;
  std::map<int64_t, int> level;      // each pack's current level, as acknowledged or as the last start found it
  std::map<int64_t, bool> finished;  // whether it was played to its end (the last answer moves no level)
  std::set<std::string> gifts;       // gift ids claimed, as acknowledged or as the last start found them
  std::string giftWaiting;           // pushed in this run and not claimed yet: what the notification shows
  std::set<int64_t> maybeBought;     // taken, perhaps, by a play that was then refused (a popup on its way)
  // The pack on the question screen, which a play sets: a buy (a QA shortcut) makes another pack
  // current but leaves the screen and its answers to the pack it shows.
  int64_t board = -1;
  int reward = -1;  // what a right answer pays, once seen
  // An answer whose finish sequence may still move this pack on by a level (and pay for it).
  int64_t mayAdvance = -1;
  bool online = true;
};

// The command under way when the game was killed, where it can change what is saved.
struct UnderWay {
  std::optional<int64_t> buy;       // a buy, or a play of a pack not bought yet
  std::optional<int64_t> reset;     // a buy starts the pack again at level 1
  std::optional<int64_t> answer;    // an answer on this pack
  int spend = 0;                    // coins the command may pay (a play that takes a pack)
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

// The first problem found; later ones would only repeat it.
struct Failure {
  std::string first;
  void operator()(const std::string& why) {
    if (first.empty()) first = why;
  }
};

enum class StoreRead { Ok, DoesNotOpen, NoTable };

// The store's integrity and its text records, as the killed game left them.
StoreRead ReadStore(const fs::path& db, std::map<std::string, std::string>& texts, Failure& fail) {
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(conn);
    return StoreRead::DoesNotOpen;
  }
  // The next start must find the log as the killed game left it: no checkpoint at this close.
  sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(conn, "PRAGMA integrity_check;", -1, &q, nullptr) != SQLITE_OK ||
      sqlite3_step(q) != SQLITE_ROW)
    fail("integrity check did not run: " + std::string(sqlite3_errmsg(conn)));
  else if (std::string ok = reinterpret_cast<const char*>(sqlite3_column_text(q, 0)); ok != "ok")
    fail("integrity check: " + ok);
  sqlite3_finalize(q);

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
  return hasTable ? StoreRead::Ok : StoreRead::NoTable;
}

// Every record parses, and the saved packs' progress is the acknowledged one or a step the
// command under way may have made. The questions the saved packs moved on by.
int CheckRecords(const std::map<std::string, std::string>& texts, const Model& model, const UnderWay& under,
                 SoakResult& r, Saved* saved, std::set<int64_t>& purchased, Failure& fail) {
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
    } else if (key.starts_with("sticker_")) ok = Parses<Sticker>(text, &why);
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
  return answered;
}

// The gifts, the coins and the packs bought: each as acknowledged, or changed by the command
// under way only.
void CheckPaidAndClaimed(std::map<std::string, std::string>& texts, const Model& model, const UnderWay& under,
                         int answered, const std::set<int64_t>& purchased, Saved* saved, Failure& fail) {
  const std::optional<int64_t> buying = under.buy;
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
}

// The data folder as the killed game left it, against what was acknowledged (and what the command
// under way would add). Empty when it is sound.
std::string CheckDataFolder(const fs::path& data, const Model& model, const UnderWay& under, SoakResult& r,
                            Saved* saved) {
  const fs::path db = data / "prefs.db";
  if (!fs::exists(db)) return model.bought.empty() ? "" : "the save store is gone";
  std::error_code ec;
  // Measured as the game left it, before this check opens the store.
  const int64_t wal =
      fs::exists(data / "prefs.db-wal", ec) ? static_cast<int64_t>(fs::file_size(data / "prefs.db-wal", ec)) : 0;
  Failure fail;
  std::map<std::string, std::string> texts;
  switch (ReadStore(db, texts, fail)) {
    case StoreRead::DoesNotOpen:
      return "the save store does not open";
    case StoreRead::NoTable:
      return model.bought.empty() ? fail.first : "the save store has no table";
    case StoreRead::Ok:
      break;
  }
  std::set<int64_t> purchased;
  const int answered = CheckRecords(texts, model, under, r, saved, purchased, fail);
  CheckPaidAndClaimed(texts, model, under, answered, purchased, saved, fail);

  int temps = 0;
  for (const auto& e : fs::directory_iterator(data / "content", ec))
    if (platform::IsAtomicTempName(e.path().filename().string())) ++temps;
  r.maxTempFiles = std::max(r.maxTempFiles, temps);
  r.tempFilesSeen += temps;
  if (temps > kRequestSlots + kOtherTempFiles) fail(std::to_string(temps) + " temporary files in the content folder");
  r.maxWalBytes = std::max(r.maxWalBytes, wal);
  if (wal > kMaxWalBytes) fail("the store's log is " + std::to_string(wal) + " bytes");
  return fail.first;
}

// One command of a start: its text, what it may change when the game dies under it, and what
// its answer teaches the model.
struct Command {
  std::string text;
  UnderWay step;
  bool answering = false;
  bool claiming = false;
  bool online = true;  // the network as the command leaves it
};

// A whole soak: the content served, then the starts, each checked as it left the data folder.
class Soak {
 public:
  explicit Soak(const SoakOptions& o) : o_(o), random_(o.seed) {}

  SoakResult Run() {
    const auto started = std::chrono::steady_clock::now();
    signal(SIGPIPE, SIG_IGN);
    if (!Prepare()) return r_;
    for (int i = 0; i < o_.iterations && r_.failure.empty(); ++i)
      if (!Iterate(i)) break;
    if (r_.failure.empty()) LastCleanStart();
    r_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    server_.reset();
    if (ownWork_ && r_.failure.empty()) fs::remove_all(work_);
    else if (!r_.failure.empty()) Say("the data folder is kept: " + data_.string());
    return r_;
  }

 private:
  void Say(const std::string& line) {
    if (o_.progress) o_.progress(line);
  }
  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  // The work folder; the sample content, served from this process on an ephemeral loopback
  // port; its packs and prices; the game's command line. False (the failure said) when any fails.
  bool Prepare() {
    work_ = o_.workDir;
    ownWork_ = work_.empty();
    if (ownWork_) {
      std::string tmpl = (fs::temp_directory_path() / "pellumo-soak-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) {
        r_.failure = "cannot make a work folder";
        return false;
      }
      work_ = tmpl;
    }
    std::string error, key;
    fs::create_directories(work_ / "content/www");
    server_ = pellumo::tools::DevServer::Start({(work_ / "content/www").string(), 0, {}}, &error);
    if (!server_ ||
        !pellumo::content::ReadKeyFile(fs::path(PELLUMO_SOURCE_DIR) / "config/catalogue.dev.key", &key, &error) ||
        !pellumo::content::BuildContent(fs::path(PELLUMO_SOURCE_DIR) / "content", work_ / "content", server_->BaseUrl(),
                                        key, &error)) {
      r_.failure = "cannot serve the sample content: " + error;
      return false;
    }
    ReadPacks();
    data_ = work_ / "data";
    args_ = {o_.game, "--headless", "--drive", "--data-dir", data_.string(), "--streaming-dir",
             (work_ / "content/streaming").string(), "--content-url",
             server_->BaseUrl() + "/vexo/android/live/apiAmazon2.txt", "--time-url", server_->BaseUrl() + "/time",
             // Local crash safety only: a cloud copy merged in would be progress it never saw acknowledged.
             "--api-url", "file://" + (work_ / "no-api").string()};
    return true;
  }

  // The catalogue's packs and what taking each costs, at most (a promotion may lower it).
  void ReadPacks() {
    std::ifstream in(work_ / "content" / pellumo::content::kCataloguePath);
    std::stringstream text;
    text << in.rdbuf();
    if (auto doc = ADVFramework::Json::FromJson<BootupData>(text.str()))
      for (const auto& h : doc->packHeaders) {
        packIds_.push_back(h.packId);
        coinPrice_[h.packId] = h.GetCurrency() == PackCurrency::Coin && !h.isFree() ? h.price : 0;
      }
  }

  // One start of the game: its commands, a quit or a kill, then the check of the data folder.
  // False when the game could not be started.
  bool Iterate(int i) {
    // Now and then a new player: the first run's copy of the shipped files and the first
    // downloads are killed too, and packs can be bought again.
    if (i % o_.freshEvery == 0) {
      fs::remove_all(data_);
      model_ = Model{};
      ++r_.freshStarts;
    }
    Child child;
    std::string error;
    if (!child.Start(args_, &error)) {
      r_.failure = error;
      return false;
    }
    UnderWay under;
    const bool killed = RunCommands(i, child, &under);
    if (!killed && r_.failure.empty()) {
      child.Send("quit");
      std::string answer;
      child.ReadLine(&answer, kAnswerTimeoutMs);
      if (child.Reap() != 0) r_.failure = "the game did not quit cleanly";
      ++r_.quits;
    }
    if (r_.failure.empty()) CheckAndCarryOn(i, under);
    model_.maybeBought.clear();
    r_.iterations = i + 1;
    if ((i + 1) % 100 == 0)
      Say("iteration " + std::to_string(i + 1) + ": " + std::to_string(r_.kills) + " kills, " +
          std::to_string(model_.bought.size()) + " packs bought, " + std::to_string(r_.answers) + " right answers, " +
          std::to_string(r_.giftsClaimed) + " gifts, coins " + std::to_string(model_.coins));
    return true;
  }

  // A random run of commands, each answer teaching the model; or a kill at a random moment of
  // one of them (true, with what it had under way).
  bool RunCommands(int i, Child& child, UnderWay* under) {
    const int commands = 1 + Pick(o_.maxCommands);
    const bool quits = Pick(8) == 0;
    const int killAt = quits ? -1 : Pick(commands);
    // Each start is online, on Home, with no push waiting (the queue lives in memory).
    model_.online = true;
    model_.board = -1;
    model_.giftWaiting.clear();
    for (int k = 0; k < commands && r_.failure.empty(); ++k) {
      const Command c = Choose(i, k);
      if (!child.Send(c.text)) {
        r_.failure = "the game went away before \"" + c.text + "\"";
        break;
      }
      ++r_.commands;
      if (k == killAt) {
        std::this_thread::sleep_for(std::chrono::microseconds(Pick(o_.maxKillDelayUs + 1)));
        child.Kill();
        *under = c.step;
        ++r_.kills;
        return true;
      }
      std::string answer;
      if (!child.ReadLine(&answer, kAnswerTimeoutMs)) {
        r_.failure = "no answer to \"" + c.text + "\"";
        break;
      }
      if (answer.find("\"ok\":true") == std::string::npos) {
        Doubt(c);
        continue;
      }
      if (c.text.starts_with("push ")) {
        // Time for the game's look at its pushes, so that a later claim finds the popup up.
        if (!child.Send("wait 2") || !child.ReadLine(&answer, kAnswerTimeoutMs)) {
          r_.failure = "no answer to the wait after a push";
          break;
        }
      }
      Learn(c, answer);
    }
    return false;
  }

  // The next command, at random among what the model says can be done now.
  Command Choose(int i, int k) {
    Command c;
    c.online = model_.online;
    std::string& command = c.text;
    UnderWay& step = c.step;
    const int roll = k == 0 ? 100 : Pick(100);
    auto anyPack = [&] { return packIds_[static_cast<size_t>(Pick(static_cast<int>(packIds_.size())))]; };
    if (k == 0) command = "state";  // the boot runs in its frames
    else if (roll < 20 && !packIds_.empty()) {
      const int64_t id = anyPack();
      step.buy = step.reset = id;
      command = "buy " + std::to_string(id);
    } else if (roll < 50 && model_.board < 0 && !packIds_.empty() && model_.online) {
      // Off the question screen, a play first (online only: offline it would wait out a download).
      const int64_t id = anyPack();
      if (!model_.bought.count(id)) {
        // Taken on the way as a player takes it, from level 1, paying its price.
        step.buy = step.reset = id;
        step.spend = coinPrice_[id];
      }
      command = "play " + std::to_string(id);
    } else if (roll < 50 && model_.board >= 0) {
      c.answering = true;
      step.answer = model_.board;
      command = "answer";
    } else if (roll < 50) {
      command = "state";
    } else if (roll < 54) {
      // The popups a right answer may bring up, answered as a player would.
      static const char* const kPopups[] = {"tap UI/PopUpCanvas/PopUpAllowNotification/Panel/NotNow",
                                            "tap UI/PopUpCanvas/PopUpStickerRewardView/Panel/Close",
                                            "tap UI/PopUpCanvas/PopUpRateView/Panel/Later"};
      command = kPopups[Pick(3)];
    } else if (roll < 68) command = "frames " + std::to_string(1 + Pick(40));
    else if (roll < 74) command = "wait " + std::to_string(1 + Pick(3));
    else if (roll < 80) command = "pause";
    else if (roll < 86) command = "resume";
    else if (roll < 97 && !model_.giftWaiting.empty()) {
      // The CLAIM of the gift pushed, when its popup is up: the id and the coins land together
      // or not at all.
      c.claiming = true;
      step.gift = model_.giftWaiting;
      command = kClaim;
    } else if (roll < 88) c.online = Pick(2), command = std::string("internet ") + (c.online ? "1" : "0");
    else if (roll < 90) command = "downloads";
    else if (roll < 97) {
      // A gift, shown at the game's next once-a-second look at its pushes.
      model_.giftWaiting = "soak-" + std::to_string(i) + "-" + std::to_string(k);
      command = "push {\"giftID\":\"" + model_.giftWaiting + "\",\"gift\":\"" + std::to_string(kGiftCoins) +
                "\",\"title\":\"A gift\"}";
    } else command = "state";
    return c;
  }

  // A refused command, and what it may have done all the same.
  void Doubt(const Command& c) {
    // A refused answer may still have typed letters that complete it later: in doubt.
    if (c.answering) model_.mayAdvance = model_.board;
    // A refused play may have taken and paid for its pack (a download that then failed):
    // its coins and that pack's level are known again at the next start's check.
    if (c.text.starts_with("play ") && c.step.buy) {
      model_.coins = -1;
      model_.level.erase(*c.step.buy);
      model_.maybeBought.insert(*c.step.buy);
    }
  }

  // An acknowledged command: what the game now has, as its answer says.
  void Learn(const Command& c, const std::string& answer) {
    Model& model = model_;
    if (c.claiming && answer.find("\"hit\":true") != std::string::npos) {
      // The popup showed this gift (the only one pushed) and paid it.
      model.gifts.insert(model.giftWaiting);
      if (model.coins >= 0) model.coins += kGiftCoins;
      model.coinsChanged = true;
      model.giftWaiting.clear();
      ++r_.giftsClaimed;
    }
    if (c.step.buy) model.bought.insert(*c.step.buy);
    if (c.step.reset) {
      model.level[*c.step.reset] = 1;
      // The question screen stays on its pack, whose answers the game's save (of the current
      // pack) would now leave out: no answers until the next play.
      model.board = -1;
    }
    model.online = c.online;
    const std::optional<long long> coins = NumberAfter(answer, "coins");
    if (c.answering) {
      // The finish sequence starts with the answer: the level moved on and the pay is saved.
      const bool finishing = answer.find("\"finishing\":true") != std::string::npos;
      if (finishing) {
        ++r_.answers;
        model.coinsChanged = true;
        if (coins && model.coins >= 0 && *coins > model.coins) model.reward = static_cast<int>(*coins - model.coins);
      }
      model.mayAdvance = finishing ? -1 : model.board;
      if (auto level = NumberAfter(answer, "level"); level && model.board >= 0) {
        model.level[model.board] = static_cast<int>(*level);
        model.finished[model.board] = answer.find("\"finished\":true") != std::string::npos;
      }
    } else if (auto pack = NumberAfter(answer, "pack")) {
      if (c.text.starts_with("play ")) model.board = *pack;
      // A play's answer and the state's give that pack's level (a play reaches only a pack not
      // finished; the state says whether it is).
      if (auto level = NumberAfter(answer, "level")) {
        model.level[*pack] = static_cast<int>(*level);
        model.finished[*pack] = answer.find("\"finished\":true") != std::string::npos;
      }
    }
    if (coins) model.coins = static_cast<int>(*coins);
  }

  // The data folder checked as the start left it; the next start begins on what was saved
  // (checked just now to be allowed).
  void CheckAndCarryOn(int i, const UnderWay& under) {
    Model& model = model_;
    const int tempsBefore = r_.tempFilesSeen;
    Saved saved;
    std::string damage = CheckDataFolder(data_, model, under, r_, &saved);
    if (r_.tempFilesSeen > tempsBefore) ++r_.killsMidWrite;
    if (!damage.empty()) r_.failure = "iteration " + std::to_string(i + 1) + ": " + damage;
    if (under.answer && saved.level.count(*under.answer) && model.level.count(*under.answer) &&
        (saved.level[*under.answer] == model.level[*under.answer] + 1 ||
         (saved.finished[*under.answer] && !model.finished[*under.answer])))
      ++r_.answersUnderWaySaved;
    if (under.gift && saved.gifts.count(*under.gift) && !model.gifts.count(*under.gift)) ++r_.giftsUnderWaySaved;
    if (saved.coins) model.coins = *saved.coins;
    for (const auto& [id, level] : saved.level) model.level[id] = level;
    for (const auto& [id, done] : saved.finished) model.finished[id] = done;
    model.gifts = saved.gifts;
    // A buy under way that reached the disk counts from here on; so does a pack that a refused
    // play may have taken.
    if (under.buy && saved.purchased.count(*under.buy) && !model.bought.count(*under.buy)) ++r_.buysUnderWaySaved;
    model.bought = saved.purchased;
    model.mayAdvance = -1;
  }

  // At the end a clean start must find nothing left over: the game removes what a crash left.
  void LastCleanStart() {
    Child child;
    std::string answer, error;
    if (child.Start(args_, &error) && child.Send("state") && child.ReadLine(&answer, kAnswerTimeoutMs) &&
        child.Send("quit") && child.ReadLine(&answer, kAnswerTimeoutMs) && child.Reap() == 0) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(data_ / "content", ec))
        if (platform::IsAtomicTempName(e.path().filename().string()))
          r_.failure = "a temporary file is still there after a clean start: " + e.path().filename().string();
    } else {
      r_.failure = "the last clean start failed";
    }
  }

  const SoakOptions& o_;
  SoakResult r_;
  std::mt19937 random_;
  fs::path work_;
  bool ownWork_ = false;
  fs::path data_;
  std::unique_ptr<pellumo::tools::DevServer> server_;
  std::vector<int64_t> packIds_;
  std::map<int64_t, int> coinPrice_;
  std::vector<std::string> args_;
  Model model_;
};

}  // namespace

SoakResult RunSoak(const SoakOptions& o) { return Soak(o).Run(); }

}  // namespace pellumo::soak
