/*
 * Turns log calls into text and routes them along two separate paths. Game lines go through the
 * current sink, which falls back to a console sink when none is set, while errors bypass the sinks
 * and go straight to the platform's error channel. The formatting helpers build the text for both
 * before it is handed over, and the on-screen logger keeps its own shortened lines apart from
 * either path.
 */
#include "framework/log/Logger.h"

#include <cstdio>
#include "platform/Diagnostics.h"

namespace ADVFramework {

namespace detail {
void AppendDouble(std::string& out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void FormatInto(std::string& out, std::string_view f, const std::function<void(std::string&, size_t)>* args,
                size_t count) {
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    // Doubled braces are tested before placeholders, so "{{0}}" yields "{0}" and uses no argument.
    if (c == '{' && i + 1 < f.size() && f[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < f.size() && f[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    if (c == '{') {
      size_t close = f.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inner = f.substr(i + 1, close - i - 1);
        // A suffix after ',' or ':' is dropped, not applied: "{0:F2}" selects argument 0 in its
        // default form.
        std::string_view digits = inner.substr(0, inner.find_first_of(",:"));
        size_t index = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The end-pointer test rejects partly numeric text such as "1x". On any failure only the
        // '{' is copied and scanning goes on behind it, so "{a {0}" still expands its inner "{0}".
        if (!digits.empty() && r.ec == std::errc{} && r.ptr == digits.data() + digits.size() && index < count) {
          args[index](out, index);
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
}
}  // namespace detail

std::string_view LogTypeName(ADVLogType type) {
  switch (type) {
    case ADVLogType::MgrAds:
      return "MgrAds";
    case ADVLogType::MgrFB:
      return "MgrFB";
    case ADVLogType::MgrTracking:
      return "MgrTracking";
    case ADVLogType::MgrDownload:
      return "MgrDownload";
    case ADVLogType::MgrOnline:
      return "MgrOnline";
    case ADVLogType::GameAds:
      return "GameAds";
    case ADVLogType::GameSwrve:
      return "GameSwrve";
    case ADVLogType::GameNotif:
      return "GameNotif";
    case ADVLogType::GameTracking:
      return "GameTracking";
    case ADVLogType::GameFB:
      return "GameFB";
    case ADVLogType::GameDebug:
      return "GameDebug";
    case ADVLogType::GameShare:
      return "GameShare";
    case ADVLogType::GameOnline:
      return "GameOnline";
  }
  // Reached by values outside the enum, whose numbering has gaps such as 1 and 8.
  return "Unknown";
}

void ConsoleLogSink::Write(ADVLogType type, std::string_view line) {
  std::string text;
  text.reserve(line.size() + 20);
  text += '[';
  text += LogTypeName(type);
  text += "] ";
  text += line;
  text += '\n';
  // One call for the whole line keeps other stdio writers from landing in the middle of it.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void MemoryLogSink::Write(ADVLogType type, std::string_view line) {
  std::lock_guard lock(mutex_);
  // Added before trimming, so a capacity of 0 keeps nothing.
  entries_.push_back({type, std::string(line)});
  while (entries_.size() > capacity_) entries_.pop_front();
}

std::vector<MemoryLogSink::Entry> MemoryLogSink::Entries() const {
  std::lock_guard lock(mutex_);
  // A copy, so the caller can read it unlocked while other threads write.
  return {entries_.begin(), entries_.end()};
}

bool MemoryLogSink::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_)
    if (e.line.find(fragment) != std::string::npos) return true;
  return false;
}

void MemoryLogSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::string OnScreenLogger::FormatLine(std::string_view message) {
  // Count characters, not bytes: a UTF-8 continuation byte never starts a character.
  size_t chars = 0, end = 0;
  while (end < message.size()) {
    if ((static_cast<unsigned char>(message[end]) & 0xC0) != 0x80) {
      // Stops only where character 101 would start, so the continuation bytes of character 100 are
      // still taken.
      if (chars == MAX_CHARS) break;
      ++chars;
    }
    ++end;
  }
  std::string out(PREFIX);
  out.append(message.substr(0, end));
  return out;
}

void OnScreenLogger::Add(std::string_view message) {
  lines_.push_back(FormatLine(message));
  while (lines_.size() > maxLines_) lines_.pop_front();
}

namespace {
ConsoleLogSink g_console;
// Not owned: reset it through SetSink before the sink is destroyed, because Sink() dereferences
// it.
ILogSink* g_sink = nullptr;
}  // namespace

void Logger::SetSink(ILogSink* sink) { g_sink = sink; }
ILogSink& Logger::Sink() { return g_sink ? *g_sink : g_console; }

void Logger::SetErrorSink(std::function<void(std::string_view)> sink) { platform::SetErrorHandler(std::move(sink)); }

// Overload resolution prefers this to the template when there are no arguments, so braces in a
// plain message stay as written.
void Logger::Error(std::string_view message) { platform::ReportError(message); }
void Logger::Error(platform::ErrorCategory category, std::string_view message) {
  platform::ReportError(category, message);
}

}  // namespace ADVFramework
