/*
 * Gives the game its native services on a desktop: alerts, sharing, mail and links, connectivity
 * and timed reminders. Calls act at once, but what they have to tell the game goes into a queue
 * that Poll() later hands to the receiver in order. Poll() also rechecks the network, reaps link
 * openers that have ended and shows due reminders. Reminders are kept by id, loaded at
 * construction and written back whole after a change, so with a schedule file they outlast the
 * app. Intervals use a monotonic clock; due times use wall time, which still means something after
 * a restart.
 */
#include "platform/desktop/DesktopNativePlugin.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include <simdjson.h>

#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/JsonInput.h"
#include "platform/JsonText.h"
#include "platform/LocalFiles.h"

// POSIX leaves it to the program to declare this; SpawnXdgOpen passes it on so the opener inherits
// the environment.
extern char** environ;

namespace platform::desktop {

namespace cb = native_callback;

namespace {

// Takes IPv4 or IPv6 addresses only: whatever is not AF_INET is read as IPv6, so the caller
// filters the family first.
bool IsLinkLocal(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    return (ip >> 16) == 0xA9FE;  // 169.254.0.0/16
  }
  const in6_addr& ip6 = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
  return IN6_IS_ADDR_LINKLOCAL(&ip6);
}

// For messages: a refused URL may hold control characters that would garble the log.
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out;
}

}  // namespace

DesktopNativePlugin::DesktopNativePlugin(DesktopNativeOptions options) : options_(std::move(options)) {
  // Filled in before its first use below; Poll() calls the probe without testing whether it is
  // set.
  if (!options_.connectivityProbe) options_.connectivityProbe = HasActiveNetworkInterface;
  detectedOnline_ = options_.connectivityProbe();
  // Starts out equal to the detected state, so nothing is queued for the situation at start-up;
  // the receiver hears only of changes.
  reportedOnline_ = detectedOnline_;
  lastCheck_ = Now();
  LoadSchedule();
}

DesktopNativePlugin::~DesktopNativePlugin() {
  // Collects openers that have already ended; WNOHANG keeps shutdown from waiting for one that
  // still runs.
  for (int pid : children_) waitpid(pid, nullptr, WNOHANG);
}

// For intervals only. Its zero point is arbitrary, so these values must not be compared with
// WallNow() or saved.
double DesktopNativePlugin::Now() const {
  if (options_.monotonicSeconds) return options_.monotonicSeconds();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DesktopNativePlugin::SetCallbackReceiver(std::function<void(std::string_view, std::string_view)> receiver) {
  receiver_ = std::move(receiver);
}

void DesktopNativePlugin::Queue(std::string_view method, std::string arg) {
  queue_.emplace_back(std::string(method), std::move(arg));
}

// Looks for an interface that is up, running, not loopback and has an address beyond link-local.
// Nothing is sent, so true means that the machine is attached to a network, not that a server can
// be reached.
bool DesktopNativePlugin::HasActiveNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    ReportError(ErrorCategory::Device, std::string("native: cannot list network interfaces: ") + std::strerror(errno));
    return false;
  }
  bool found = false;
  // The list has an entry per address, so an interface with both a link-local and a routable
  // address is still found through the second.
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // Some entries carry no address at all; reading the family through them would crash.
    if (!i->ifa_addr) continue;
    int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    // A machine gives itself a link-local address even when no router or DHCP server answers, so
    // one alone does not count as being online.
    found = !IsLinkLocal(i->ifa_addr);
  }
  freeifaddrs(list);
  return found;
}

// Queues an event only when the combined state differs from the last one reported. While detected
// online, forcing offline queues "0" and lifting it queues "1"; while already detected offline,
// forcing changes nothing.
void DesktopNativePlugin::UpdateReported() {
  bool online = detectedOnline_ && !forcedOffline_;
  if (online == reportedOnline_) return;
  reportedOnline_ = online;
  Queue(cb::kInternetAvailabilityChanged, online ? "1" : "0");
}

void DesktopNativePlugin::ForceOffline(bool offline) {
  forcedOffline_ = offline;
  UpdateReported();
}

void DesktopNativePlugin::ShowAlert(const std::string& title, const std::string& message, const std::string& button) {
  SDL_MessageBoxButtonData buttons[1] = {};
  // Return and Escape both press the only button, so the alert can be closed from the keyboard
  // either way.
  buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  buttons[0].buttonid = 1;
  buttons[0].text = button.empty() ? "OK" : button.c_str();
  SDL_MessageBoxData box = {};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = 1;
  box.buttons = buttons;
  int pressed = 0;
  // Blocks the calling thread until the player closes the box.
  if (SDL_ShowMessageBox(&box, &pressed) != 0)
    ReportError(ErrorCategory::Device, "native: cannot show the alert '" + title + "': " + SDL_GetError());
  // Queued even when the box could not be shown, so that a game waiting for the click goes on.
  Queue(cb::kNativeAlertClicked, "1");
}

void DesktopNativePlugin::Share(const NativeShare& share) {
  if (options_.shareSheet) {
    std::string result;
    // The hook fills `result` in both cases: on success it is the event's argument, on failure the
    // reason.
    if (options_.shareSheet(share, &result)) Queue(cb::kShareSuccess, result);
    else {
      ReportError(ErrorCategory::Device, "native: the share was not kept: " + result);
      Queue(cb::kShareFailed, result);
    }
    return;
  }
  // Without a share sheet only the text is shared, by way of the clipboard.
  if (SDL_SetClipboardText(share.text.c_str()) != 0) {
    std::string why = SDL_GetError();
    ReportError(ErrorCategory::Device, "native: cannot put the shared text on the clipboard: " + why);
    Queue(cb::kShareFailed, why);
    return;
  }
  Queue(cb::kShareSuccess, "clipboard");
}

std::string DesktopNativePlugin::PercentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, because a negative char would give a negative index into kHex below.
    auto u = static_cast<unsigned char>(c);
    bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~' || keep.find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      // Works byte by byte: a space (0x20) becomes "%20", and a UTF-8 letter of two bytes becomes
      // two escapes, such as "%C3%A9".
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

std::string DesktopNativePlugin::MailtoUrl(std::string_view recipient, std::string_view subject,
                                           std::string_view body) {
  std::string crlf;
  crlf.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    // Mail bodies want CRLF line ends. A lone line feed gets a carriage return before it and an
    // existing pair is not doubled, so both "a\nb" and "a\r\nb" end up as "a%0D%0Ab".
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) crlf += '\r';
    crlf += body[i];
  }
  // '@' stays readable in the address; everything that could start a header ('?', '&') is encoded.
  return "mailto:" + PercentEncode(recipient, "@") + "?subject=" + PercentEncode(subject) +
         "&body=" + PercentEncode(crlf);
}

void DesktopNativePlugin::SendMail(const std::string& recipient, const std::string& subject, const std::string& body) {
  OpenUrl(MailtoUrl(recipient, subject, body));
}

// Lets through http and https with a host, and mailto with anything after it. Since the text has
// to begin with one of these schemes, the opener cannot take it for a command-line option.
bool DesktopNativePlugin::IsOpenableUrl(std::string_view url) {
  if (url.empty()) return false;
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    // Refuses spaces, control characters and every byte outside ASCII; international text has to
    // arrive percent-encoded.
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "mailto") return true;
  if (scheme != "http" && scheme != "https") return false;
  if (rest.substr(0, 2) != "//") return false;
  std::string_view authority = rest.substr(2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return !authority.empty();
}

// Starts the opener without waiting and returns its process id, which the caller has to reap, or
// -1. No shell is involved, so '&' or ';' in a URL has no special meaning.
int DesktopNativePlugin::SpawnXdgOpen(const std::string& url, std::string* error) {
  char program[] = "xdg-open";
  std::string arg = url;  // posix_spawnp wants mutable strings
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    // posix_spawnp returns the error number itself, so the text comes from rc and not from errno.
    if (error) *error = std::string("cannot start xdg-open: ") + std::strerror(rc);
    return -1;
  }
  return pid;
}

void DesktopNativePlugin::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    ReportError(ErrorCategory::Device,
                "native: not opening '" + Printable(url) + "': the desktop opens only http, https and mailto links");
    return;
  }
  std::string error;
  if (options_.launcher) {
    if (!options_.launcher(url, &error)) ReportError(ErrorCategory::Device, "native: cannot open a link: " + error);
    return;
  }
  int pid = SpawnXdgOpen(url, &error);
  // Only a failed start is reported; the opener's exit status is dropped when Poll() reaps it.
  if (pid < 0) ReportError(ErrorCategory::Device, "native: cannot open a link: " + error);
  else children_.push_back(pid);
}

double DesktopNativePlugin::WallNow() const {
  if (options_.wallSeconds) return options_.wallSeconds();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void DesktopNativePlugin::ScheduleLocalNotification(const std::string& title, const std::string& message,
                                                    double delaySeconds, int id, int accentColorRgb) {
  // An id already in use is replaced. A negative delay counts as 0, so -5 makes the reminder due
  // now, and the next check shows it.
  scheduled_[id] = {title, message, WallNow() + std::max(0.0, delaySeconds), accentColorRgb};
  SaveSchedule();
}

void DesktopNativePlugin::CancelLocalNotification(int id) {
  if (scheduled_.erase(id) > 0) SaveSchedule();
}

std::string DesktopNativePlugin::ScheduleToJson(const std::map<int, DesktopReminder>& reminders) {
  std::string out = "{\"notifications\":[";
  bool first = true;
  for (const auto& [id, r] : reminders) {
    if (!first) out += ',';
    first = false;
    out += "{\"id\":" + std::to_string(id) + ",\"title\":";
    AppendJsonString(out, r.title);
    out += ",\"message\":";
    AppendJsonString(out, r.message);
    char due[64];
    // JSON has no infinity or NaN, so such a time is written as 0.000; after loading, that
    // reminder lies in the past and is due at once.
    std::snprintf(due, sizeof due, "%.3f", std::isfinite(r.dueUnixSeconds) ? r.dueUnixSeconds : 0.0);
    out += ",\"due\":" + std::string(due) + ",\"color\":" + std::to_string(r.accentColorRgb) + "}";
  }
  out += "]}\n";
  return out;
}

std::optional<std::map<int, DesktopReminder>> DesktopNativePlugin::ScheduleFromJson(std::string_view json,
                                                                                    std::string* error) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::dom::array list;
  if (!ParseJson(parser, json, JsonTop::Object, root, error, "", "no list of notifications")) return std::nullopt;
  if (root["notifications"].get_array().get(list) != simdjson::SUCCESS) {
    if (error) *error = "no list of notifications";
    return std::nullopt;
  }
  std::map<int, DesktopReminder> out;
  for (simdjson::dom::element item : list) {
    int64_t id = 0, color = 0;
    std::string_view title, message;
    double due = 0;
    // An entry without a usable id, title, message or time is skipped, and the others still load.
    // The range check comes before the cast to int below, which would otherwise change a large id.
    if (item["id"].get_int64().get(id) != simdjson::SUCCESS || id < INT32_MIN || id > INT32_MAX ||
        item["title"].get_string().get(title) != simdjson::SUCCESS ||
        item["message"].get_string().get(message) != simdjson::SUCCESS ||
        item["due"].get_double().get(due) != simdjson::SUCCESS)
      continue;
    // The colour is optional: a missing or wrongly typed one becomes 0 and the reminder is kept.
    if (item["color"].get_int64().get(color) != simdjson::SUCCESS) color = 0;
    // The views point into the parser's memory, so the text is copied before the parser goes. If
    // an id occurs twice, the later entry wins.
    out[static_cast<int>(id)] = {std::string(title), std::string(message), due, static_cast<int>(color)};
  }
  return out;
}

void DesktopNativePlugin::LoadSchedule() {
  if (options_.scheduleFile.empty()) return;
  // Read only as a regular file of a bounded size, never through a link: a FIFO there would hold
  // the start forever, and a file of any size would be read whole.
  const LocalFileRead file = ReadLocalFile(options_.scheduleFile, kMaxScheduleBytes);
  // No file yet is the normal first start and is not reported.
  if (file.status == LocalFileStatus::Missing) return;
  std::string why = file.why;
  std::optional<std::map<int, DesktopReminder>> loaded;
  if (file.Ok()) loaded = ScheduleFromJson(file.bytes, &why);
  if (!loaded) {
    ReportError(ErrorCategory::Device, "native: the notification schedule " + options_.scheduleFile +
                                           " cannot be read (" + why + "); starting with none");
    // The unreadable file stays on disk until the next SaveSchedule() replaces it.
    return;
  }
  scheduled_ = std::move(*loaded);
}

void DesktopNativePlugin::SaveSchedule() {
  if (options_.scheduleFile.empty()) return;
  const std::string text = ScheduleToJson(scheduled_);
  std::string why;
  if (!WriteFileAtomically(options_.scheduleFile,
                           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &why))
    ReportError(ErrorCategory::Device, "native: cannot save the notification schedule: " + why);
}

void DesktopNativePlugin::ShowDueReminders() {
  const double now = WallNow();
  // The earliest due first; past kMaxDueShown at once the rest are dropped unshown (a schedule
  // that was filled by something else must not bury the desktop in notifications).
  std::vector<std::pair<double, int>> due;
  // A time equal to now counts as due, and so does one that passed while the app was closed.
  for (const auto& [id, r] : scheduled_)
    if (!(r.dueUnixSeconds > now)) due.emplace_back(r.dueUnixSeconds, id);
  if (due.empty()) return;
  // Pairs sort by time and then by id, so reminders due at the same moment appear in a fixed
  // order.
  std::sort(due.begin(), due.end());
  size_t shown = 0;
  for (const auto& [when, id] : due) {
    if (shown == kMaxDueShown) break;
    ++shown;
    const DesktopReminder& r = scheduled_.at(id);
    std::string why;
    bool ok = false;
    if (options_.notifier) {
      ok = options_.notifier(r.title, r.message, &why);
    } else {
      if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>("Pellumo");
      ok = notifier_->Show(r.title, r.message, &why);
    }
    // A reminder that could not be shown goes into the log with its full text, because it is
    // removed below and not tried again.
    if (!ok)
      ReportError(ErrorCategory::Device,
                  "native: reminder " + std::to_string(id) + " due (" + why + "): " + r.title + ": " + r.message);
  }
  if (due.size() > shown)
    ReportError(ErrorCategory::Device, "native: " + std::to_string(due.size() - shown) +
                                           " more reminders were due; dropped unshown (at most " +
                                           std::to_string(kMaxDueShown) + " are shown at once)");
  // Erased only after the loop, which still looks up the titles and messages by id. Shown, failed
  // and dropped ones all go, so none comes back at the next check.
  for (const auto& [when, id] : due) scheduled_.erase(id);
  SaveSchedule();
}

// Queues "1" for any permission without asking the player; the answer still arrives through
// Poll(), like the others.
void DesktopNativePlugin::RequestPermission(DevicePermission permission) { Queue(cb::kPermissionRequested, "1"); }

void DesktopNativePlugin::Poll() {
  double now = Now();
  // Checked before the queue is taken below, so a change found now is delivered in this same call.
  if (now - lastCheck_ >= options_.connectivityRecheckSeconds) {
    lastCheck_ = now;
    detectedOnline_ = options_.connectivityProbe();
    UpdateReported();
  }
  // waitpid gives 0 while the opener still runs. Its id means that it was reaped and -1 that there
  // is no such child; both drop it from the list.
  std::erase_if(children_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  // Due reminders are looked for once a second.
  if (!scheduled_.empty() && now - lastReminderCheck_ >= 1) {
    lastReminderCheck_ = now;
    ShowDueReminders();
  }

  std::vector<std::pair<std::string, std::string>> due;
  // Emptied before delivery: a receiver may call back into the plugin, and what that queues waits
  // for the next Poll() instead of growing the list being walked.
  due.swap(queue_);
  for (const auto& [method, arg] : due) {
    // A copy, so a receiver that replaces itself is not destroyed while it runs.
    auto receiver = receiver_;
    // With no receiver set the event is lost, since it has already left the queue.
    if (receiver) receiver(method, arg);
  }
}

}  // namespace platform::desktop
