/*
 * Feeds a game engagement data from local sources: a resources file, files dropped in a folder,
 * answers from a polled address, and direct injection. What arrives waits in one of three queues
 * (pending_, actions_, pushes_); Poll tops them up from the folder and the address, takes out what
 * is due and only then calls the listeners. Going the other way, events, properties and purchases
 * pass through Record, which stamps them, keeps them in sent_ and buffers a text line for FlushLog
 * to append. One clock, Now, times deliveries, scans and records alike. Nothing is locked, so
 * calls must not overlap between threads.
 */
#include "platform/devkit/LocalEngagementService.h"

#include <dirent.h>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/Diagnostics.h"
#include "platform/JsonInput.h"
#include "platform/JsonText.h"
#include "platform/LocalFiles.h"

namespace platform::devkit {

namespace {

constexpr std::string_view kPrefix = "engagement (local stand-in): ";

void Report(const std::string& message) { ReportError(ErrorCategory::Service, std::string(kPrefix) + message); }

// The steady clock does not jump when the wall clock is set, but its zero point is arbitrary, so a
// reading means something only as a difference from constructedAt_.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Shortest text that reads back to the same double, without exponent, so "100000.0" arrives as
// "100000" and reads as an integer too.
std::string NumberText(double value) {
  // Without an exponent the text can get long: the largest doubles take 309 digits and the tiniest
  // some 330 characters, which still fits. to_chars writes no terminator, hence the string built
  // from the two pointers.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace

LocalEngagementService::LocalEngagementService(LocalEngagementOptions options)
    : options_(std::move(options)), constructedAt_(SteadySeconds()) {
  if (options_.eventLogPath.empty()) return;
  std::error_code ec;
  std::filesystem::path path(options_.eventLogPath);
  // The error_code overload keeps a folder that cannot be made from throwing out of the
  // constructor.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
}

LocalEngagementService::~LocalEngagementService() { FlushLog(); }

// Appends the whole buffer at once and empties it whether or not that worked. The first failure
// sets logFailed_, which is not cleared again: Record then stops buffering lines, so the problem
// is reported once and the buffer cannot grow without end. The records themselves stay in sent_.
void LocalEngagementService::FlushLog() {
  if (logWaiting_.empty() || logFailed_ || options_.eventLogPath.empty()) return;
  std::string why;
  if (!AppendLocalFile(AT_FDCWD, options_.eventLogPath, logWaiting_, kMaxEventLogBytes, &why)) {
    logFailed_ = true;
    Report("cannot write the event log '" + options_.eventLogPath + "' (" + why + "); events kept in memory only");
  }
  logWaiting_.clear();
}

double LocalEngagementService::Now() const {
  if (options_.now) return options_.now();
  return SteadySeconds() - constructedAt_;
}

std::optional<RemoteResources> LocalEngagementService::ParseResources(std::string_view json, std::string* error) {
  // The parser owns the parsed document, and elements and string views borrow from it. Whatever
  // outlives this call is therefore copied into std::string.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (!ParseJson(parser, json, JsonTop::Object, root, error, "", "the top level is not an object of resources"))
    return std::nullopt;
  const simdjson::dom::object top = root.get_object().value_unsafe();  // an object: checked above
  RemoteResources out;
  for (auto [id, value] : top) {
    simdjson::dom::object attributes;
    if (value.get_object().get(attributes) != simdjson::SUCCESS) {
      Report("resource '" + std::string(id) + "' is not an object of attributes; ignored");
      continue;
    }
    // Created before its attributes are looked at, so a resource given as {} still appears, with
    // no attributes. An id that occurs twice is merged into one entry.
    auto& resource = out[std::string(id)];
    for (auto [name, v] : attributes) {
      std::string textValue;
      switch (v.type()) {
        case simdjson::dom::element_type::STRING:
          textValue = std::string(v.get_string().value());
          break;
        case simdjson::dom::element_type::INT64:
          textValue = std::to_string(v.get_int64().value());
          break;
        case simdjson::dom::element_type::UINT64:
          textValue = std::to_string(v.get_uint64().value());
          break;
        case simdjson::dom::element_type::DOUBLE:
          textValue = NumberText(v.get_double().value());
          break;
        case simdjson::dom::element_type::BOOL:
          textValue = v.get_bool().value() ? "true" : "false";
          break;
        default:
          Report("resource '" + std::string(id) + "' attribute '" + std::string(name) +
                 "' is not a string, number or boolean; ignored");
          // Goes on with the next attribute: break leaves only the switch, while continue applies
          // to the loop and skips the store below.
          continue;
      }
      // A repeated attribute keeps its last value. For {"A":{"n":1.0,"on":true},"B":3} the result
      // is A with n = "1" and on = "true", while B is reported and left out.
      resource.insert_or_assign(std::string(name), std::move(textValue));
    }
  }
  return out;
}

void LocalEngagementService::Start(const EngagementSettings& settings) {
  if (started_) {
    Report("Start was called again; ignored");
    return;
  }
  // Set before the file is read, so a missing or unusable file still leaves the service started
  // and Poll delivering from the other sources.
  started_ = true;
  if (!settings.pushSenderId.empty()) pushToken_ = std::string(kDevelopmentPushToken);
  if (options_.resourcesPath.empty()) return;
  auto file = simdjson::padded_string::load(options_.resourcesPath);
  if (file.error() != simdjson::SUCCESS) {
    Report("cannot read the resources file '" + options_.resourcesPath + "': " + simdjson::error_message(file.error()));
    return;
  }
  std::string error;
  auto resources = ParseResources(std::string_view(file.value_unsafe()), &error);
  if (!resources) {
    Report("the resources file '" + options_.resourcesPath + "' is not usable: " + error);
    return;
  }
  // The delay counts from here: with the clock at 3 and a delay of 2, the set is due on the first
  // Poll at 5 or later.
  SetResources(std::move(*resources), Now() + options_.resourcesDelaySeconds);
}

void LocalEngagementService::SetResources(RemoteResources resources, double deliverAt) {
  // After the last set of the same or an earlier time, so equal times keep their order.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), deliverAt,
                             [](double t, const auto& p) { return t < p.first; });
  // Poll stops at the first set that is not yet due, so pending_ must stay sorted. With times 1,
  // 5, 5 waiting, a new 2 goes in second and a new 5 goes last.
  pending_.insert(at, {deliverAt, std::move(resources)});
}

std::string LocalEngagementService::ToJsonLine(const EngagementRecord& record) {
  std::string line = "{\"type\":";
  AppendJsonString(line, record.type);
  line += ",\"time\":";
  // JSON has no infinity or NaN, and a supplied clock could return either, so such a time is
  // written as null to keep the line valid.
  line += std::isfinite(record.time) ? NumberText(record.time) : "null";
  line += ",\"name\":";
  AppendJsonString(line, record.name);
  line += ",\"payload\":{";
  bool first = true;
  for (const auto& [key, value] : record.payload) {
    if (!first) line += ',';
    first = false;
    AppendJsonString(line, key);
    line += ':';
    AppendJsonString(line, value);
  }
  line += "}}";
  return line;
}

// Does not look at started_ or offline_, so calls made before Start or while offline are recorded
// too. The time is set here, whatever the caller put in the record.
void LocalEngagementService::Record(EngagementRecord record) {
  record.time = Now();
  if (!options_.eventLogPath.empty() && !logFailed_) {
    logWaiting_ += ToJsonLine(record);
    logWaiting_ += '\n';
    if (logWaiting_.size() >= 64 * 1024) FlushLog();
  }
  // Moved last, because ToJsonLine above still reads the record.
  sent_.push_back(std::move(record));
}

void LocalEngagementService::SendEvent(const std::string& name, const std::map<std::string, std::string>& payload) {
  Record({"event", name, payload});
}

void LocalEngagementService::SetUserProperties(const std::map<std::string, std::string>& properties) {
  // Merges: new values replace old ones and keys not named here stay. After {a:1, b:2} and then
  // {b:3}, userProperties_ holds a:1, b:3, while the second record holds just b:3.
  for (const auto& [key, value] : properties) userProperties_.insert_or_assign(key, value);
  Record({"userProperties", "", properties});
}

void LocalEngagementService::RecordPurchase(const std::string& item, const std::string& currency, int cost,
                                            int quantity) {
  Record({"purchase",
          item,
          {{"currency", currency}, {"cost", std::to_string(cost)}, {"quantity", std::to_string(quantity)}}});
}

void LocalEngagementService::SendQueuedEvents() { FlushLog(); }

// Resource sets do not wait for a listener, unlike actions and pushes: Poll stores a due set in
// resources_ either way. A listener set afterwards is not called for it and has to read
// Resources().
void LocalEngagementService::SetResourcesListener(std::function<void(const RemoteResources&)> listener) {
  resourcesListener_ = std::move(listener);
}

void LocalEngagementService::SetMessageActionListener(std::function<void(const std::string&)> listener) {
  actionListener_ = std::move(listener);
}

void LocalEngagementService::SetPushListener(std::function<void(const PushPayload&)> listener) {
  pushListener_ = std::move(listener);
}

void LocalEngagementService::InjectMessageAction(std::string action) { actions_.push_back(std::move(action)); }

void LocalEngagementService::InjectPush(PushPayload payload) { pushes_.push_back(std::move(payload)); }

namespace {

// A member's value as a push payload carries it.
std::optional<std::string> PayloadText(simdjson::dom::element v) {
  switch (v.type()) {
    case simdjson::dom::element_type::STRING:
      return std::string(v.get_string().value());
    case simdjson::dom::element_type::INT64:
      return std::to_string(v.get_int64().value());
    case simdjson::dom::element_type::UINT64:
      return std::to_string(v.get_uint64().value());
    case simdjson::dom::element_type::DOUBLE:
      return NumberText(v.get_double().value());
    case simdjson::dom::element_type::BOOL:
      return std::string(v.get_bool().value() ? "true" : "false");
    case simdjson::dom::element_type::NULL_VALUE:
      return std::string();
    default:
      // Objects and arrays end up here, so a member [1, 2] arrives as the text "[1,2]".
      return simdjson::minify(v);
  }
}

PushPayload PayloadOf(simdjson::dom::object object) {
  PushPayload payload;
  // Members are appended, not looked up by key, so their order is kept and a repeated name appears
  // twice.
  for (auto [key, value] : object)
    if (auto text = PayloadText(value)) payload.emplace_back(std::string(key), std::move(*text));
  return payload;
}

// One delivery object into `out`; false with the reason when a member has another shape.
bool ReadDelivery(simdjson::dom::element item, EngagementDelivery& out, std::string* error) {
  simdjson::dom::object object;
  if (item.get_object().get(object) != simdjson::SUCCESS) {
    if (error) *error = "a delivery is not an object";
    return false;
  }
  // Members with other names are skipped, so an object holding nothing else counts as no delivery.
  // On false, `out` may already be partly filled; ParseDelivery then drops it whole.
  bool any = false;
  for (auto [key, value] : object) {
    if (key == "push") {
      simdjson::dom::object push;
      if (value.get_object().get(push) != simdjson::SUCCESS) {
        if (error) *error = "\"push\" is not an object";
        return false;
      }
      out.pushes.push_back(PayloadOf(push));
      any = true;
    } else if (key == "action") {
      std::string_view action;
      if (value.get_string().get(action) != simdjson::SUCCESS) {
        if (error) *error = "\"action\" is not a string";
        return false;
      }
      out.actions.emplace_back(action);
      any = true;
    }
  }
  if (!any && error) *error = "a delivery has neither \"push\" nor \"action\"";
  return any;
}

}  // namespace

std::optional<PushPayload> LocalEngagementService::ParsePushPayload(std::string_view json, std::string* error) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (!ParseJson(parser, json, JsonTop::Object, root, error, "", "a push is a JSON object")) return std::nullopt;
  const simdjson::dom::object object = root.get_object().value_unsafe();  // an object: checked above
  return PayloadOf(object);
}

std::optional<EngagementDelivery> LocalEngagementService::ParseDelivery(std::string_view json, std::string* error) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (!ParseJson(parser, json, JsonTop::Any, root, error, "", "")) return std::nullopt;
  EngagementDelivery out;
  simdjson::dom::array list;
  if (root.get_array().get(list) == simdjson::SUCCESS) {
    // All or nothing: one bad item refuses the whole array, including the good items before it. An
    // empty array succeeds with nothing in it, so a server with nothing queued is not reported as
    // failing.
    for (simdjson::dom::element item : list)
      if (!ReadDelivery(item, out, error)) return std::nullopt;
    return out;
  }
  if (!ReadDelivery(root, out, error)) return std::nullopt;
  return out;
}

// Pushes and actions go to separate queues, so their order relative to each other is not kept:
// Poll hands out the actions first, even if the push came first in the text.
void LocalEngagementService::Take(EngagementDelivery delivery) {
  for (auto& push : delivery.pushes) pushes_.push_back(std::move(push));
  for (auto& action : delivery.actions) actions_.push_back(std::move(action));
}

void LocalEngagementService::ScanInbox() {
  // The folder is opened once, never through a link, and every entry is reached through it: a
  // link put in place of the inbox or of an entry cannot make the game read, remove or rename
  // anything elsewhere.
  std::string why;
  int err = 0;
  const int dir = OpenLocalFolder(options_.inboxDir, &why, &err);
  if (dir < 0) {
    // No inbox yet is nothing to read; anything else is said once, until it is a folder again.
    if (err != ENOENT && !inboxRefused_) {
      inboxRefused_ = true;
      Report("the inbox " + options_.inboxDir + " is not read: " + why);
    }
    return;
  }
  inboxRefused_ = false;
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given and closedir closes it. The listing gets a
  // duplicate, because `dir` is still needed to read, remove and rename the entries.
  const int listing = ::dup(dir);
  if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // The suffix test also keeps files already renamed to .rejected from being picked up again.
      if (name.empty() || name[0] == '.' || !name.ends_with(".json")) continue;
      struct stat st {};
      // Folders are left alone; anything else that is not a file is set aside below, unread.
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) continue;
      names.push_back(name);
    }
    ::closedir(d);
  } else if (listing >= 0) {
    ::close(listing);
  }
  // In name order, so a developer can number the files they drop.
  std::sort(names.begin(), names.end());
  // Names compare as text, so "10.json" comes before "2.json"; numbered files need leading zeros,
  // as in "02.json". The list was completed first, so removing and renaming here cannot disturb
  // the directory listing.
  for (const std::string& name : names) {
    const std::string shown = options_.inboxDir + "/" + name;
    const LocalFileRead file = ReadLocalFile(dir, name, kMaxDeliveryBytes);
    if (file.status == LocalFileStatus::Missing) continue;  // gone meanwhile
    // Starts as the reason the read failed; after a good read, ParseDelivery supplies its own.
    std::string error = file.why;
    std::optional<EngagementDelivery> delivery;
    if (file.Ok()) delivery = ParseDelivery(file.bytes, &error);
    if (delivery) {
      if (::unlinkat(dir, name.c_str(), 0) != 0) {
        // Not removed, it would be delivered again at every scan.
        Report("cannot remove the delivered " + shown + ": " + std::strerror(errno) + "; not delivered");
        continue;
      }
      Take(std::move(*delivery));
    } else {
      Report("the inbox file " + shown + " is not a delivery (" + error + "); renamed to .rejected");
      // The entry itself is renamed (a link stays a link, its target untouched).
      if (::renameat(dir, name.c_str(), dir, (name + ".rejected").c_str()) != 0) ::unlinkat(dir, name.c_str(), 0);
    }
  }
  ::close(dir);
}

// Keeps at most one request in flight and never waits for it. A call either finds the request
// still running and returns, or handles its answer and, once the interval has passed, starts the
// next.
void LocalEngagementService::PollServer() {
  if (serverRequest_) {
    if (!serverRequest_->IsDone()) return;
    // Moving it out leaves serverRequest_ empty, so an answer is handled once even when the next
    // request is not due yet.
    auto request = std::move(serverRequest_);
    std::string error;
    std::optional<EngagementDelivery> delivery;
    // The answer is parsed only after outcome, status and size have passed; the size limit is 64
    // KiB × 16 = 1 MiB.
    if (request->Outcome() != RequestOutcome::Succeeded) error = request->Error();
    else if (request->StatusCode() != 200) error = "status " + std::to_string(request->StatusCode());
    else if (request->BodyText().size() > kMaxDeliveryBytes * 16) error = "the answer is too large";
    else delivery = ParseDelivery(request->BodyText(), &error);
    if (delivery) {
      serverFailing_ = false;
      Take(std::move(*delivery));
    } else if (!serverFailing_) {
      serverFailing_ = true;
      Report("no deliveries from " + options_.serverUrl + ": " + error);
    }
  }
  const double now = Now();
  // The interval runs from start to start. With 2 seconds set, a request begun at 0 and found done
  // at 3 is followed by the next in the same call. The initial -1e300 lets the first call through
  // at once.
  if (now - lastServerPoll_ < options_.serverPollSeconds) return;
  lastServerPoll_ = now;
  RequestOptions ro;
  ro.timeoutSeconds = 5;
  serverRequest_ = options_.web->Get(options_.serverUrl, ro);
}

void LocalEngagementService::Poll() {
  if (!started_ || offline_) return;
  double now = Now();
  // Limits the folder listing to twice a second however often Poll is called.
  if (!options_.inboxDir.empty() && now - lastInboxScan_ >= 0.5) {
    lastInboxScan_ = now;
    ScanInbox();
  }
  // Called on every poll, since it also has to notice a finished request; it limits its own rate.
  if (!options_.serverUrl.empty() && options_.web) PollServer();
  // Taken out before any listener runs, so one that scripts or injects more only adds to the
  // next poll.
  auto due = pending_.begin();
  while (due != pending_.end() && due->first <= now) ++due;
  // With sets at 1, 3 and 7 and the clock at 3, the first two are moved out and 7 stays.
  std::vector<std::pair<double, RemoteResources>> sets(std::make_move_iterator(pending_.begin()),
                                                       std::make_move_iterator(due));
  pending_.erase(pending_.begin(), due);
  std::vector<std::string> actions;
  // Swapped out only when there is a listener; otherwise the queue is left as it is for a later
  // poll.
  if (actionListener_) actions.swap(actions_);
  std::vector<PushPayload> pushes;
  if (pushListener_) pushes.swap(pushes_);

  for (auto& [at, set] : sets) {
    // Stored before the call, so Resources() inside the listener already gives the new set. When
    // several are due, each is delivered in turn and the last one remains.
    resources_ = std::move(set);
    // Calls a copy, so a listener may replace or clear itself while it runs without destroying the
    // function being executed.
    if (auto listener = resourcesListener_) listener(*resources_);
  }
  // The listener is looked up again for each item, so one replaced midway gets the rest. If it is
  // cleared midway, the remaining items are dropped, as they have already left the queue.
  for (const auto& action : actions)
    if (auto listener = actionListener_) listener(action);
  for (const auto& push : pushes)
    if (auto listener = pushListener_) listener(push);
}

}  // namespace platform::devkit
