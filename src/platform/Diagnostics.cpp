/*
 * Turns a reported failure into one bounded log line and passes the full message on to a handler
 * or standard error. A report takes the mutex, appends its line if a log folder is set, then calls
 * the handler or writes to stderr. The same mutex guards the handler and folder that the setters
 * change, so reports from several threads come out one at a time.
 */
#include "platform/Diagnostics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace platform {

namespace {
namespace fs = std::filesystem;

// Not recursive, and held while the handler runs: a handler must not call ReportError or the other
// functions here that lock it.
std::mutex g_mutex;
std::function<void(std::string_view)> g_handler;
fs::path g_logFolder;
bool g_logFailureNoted = false;

// "2024-05-01T09:30:12.345Z"
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];  // room for any int the compiler can see, not just four-digit years
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// One line whatever the message holds: a line break or other control character in it (from a
// file name or an address, say) is written escaped, so it cannot start a line of its own.
std::string LogLine(ErrorCategory category, std::string_view message) {
  size_t cut = message.size();
  if (cut > kErrorLogMaxMessageBytes) {
    // Backs up from a UTF-8 continuation byte: if a three-byte character starts at 4095, the cut
    // moves from 4096 to 4095. The limit counts bytes before escaping, so the written line can be
    // longer.
    cut = kErrorLogMaxMessageBytes;
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  }
  std::string line = UtcNow();
  line += " [";
  line += ErrorCategoryName(category);
  line += "] ";
  for (char c : message.substr(0, cut)) {
    // Unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and get escaped
    // as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (c == '\t') line += "\\t";
    else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      line += hex;
    } else {
      line += c;
    }
  }
  if (cut < message.size()) line += " [" + std::to_string(message.size() - cut) + " more bytes]";
  line += '\n';
  return line;
}

// Called with g_mutex held.
void AppendToLog(const std::string& line) {
  const fs::path file = g_logFolder / kErrorLogName;
  std::error_code ec;
  // A missing file sets ec, which skips the rotation. With 1048500 bytes on disk, a 100-byte line
  // would pass 1048576, so the file is renamed first and the line starts a new one.
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > 0 && size + line.size() > kErrorLogRotateBytes)
    fs::rename(file, g_logFolder / kErrorLogPreviousName, ec);  // replaces the previous one
  bool ok = false;
  if (std::FILE* f = std::fopen(file.c_str(), "ab")) {
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // fclose flushes the buffer, so a full disk may show only here; it comes first in the test so
    // the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
  }
  // The log cannot report its own failure through itself; say it once where someone may see it.
  if (!ok && !g_logFailureNoted) {
    g_logFailureNoted = true;
    // Written straight to stderr because ReportError would lock g_mutex again.
    std::string note = "[Error] cannot write the error log " + file.string() + "\n";
    std::fwrite(note.data(), 1, note.size(), stderr);
  }
}
}  // namespace

std::string_view ErrorCategoryName(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::General:
      return "General";
    case ErrorCategory::Store:
      return "Store";
    case ErrorCategory::Content:
      return "Content";
    case ErrorCategory::Web:
      return "Web";
    case ErrorCategory::View:
      return "View";
    case ErrorCategory::Config:
      return "Config";
    case ErrorCategory::Device:
      return "Device";
    case ErrorCategory::Service:
      return "Service";
  }
  return "General";
}

void ReportError(std::string_view message) { ReportError(ErrorCategory::General, message); }

void ReportError(ErrorCategory category, std::string_view message) {
  std::lock_guard lock(g_mutex);
  if (!g_logFolder.empty()) AppendToLog(LogLine(category, message));
  if (g_handler) {
    g_handler(message);
    return;
  }
  std::string text = "[Error] ";
  text += message;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void SetErrorHandler(std::function<void(std::string_view)> handler) {
  // Waits for a running report, so the old handler is no longer in use once this returns.
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

bool SetErrorLogFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);
  std::lock_guard lock(g_mutex);
  // A newly set folder may note its own first write failure.
  g_logFailureNoted = false;
  if (ec || (!folder.empty() && !fs::is_directory(folder, ec))) {
    // Failure also ends logging to the folder used before.
    g_logFolder.clear();
    if (error) *error = "cannot make the log folder " + folder + (ec ? ": " + ec.message() : "");
    return false;
  }
  g_logFolder = folder;
  return true;
}

std::string ErrorLogPath() {
  std::lock_guard lock(g_mutex);
  return g_logFolder.empty() ? std::string() : (g_logFolder / kErrorLogName).string();
}

}  // namespace platform
