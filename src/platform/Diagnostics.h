#pragma once
// Where failures of any layer are reported: a write that did not reach disk, a file that does
// not load. This is the error channel that every build keeps (the release build discards the
// game's ADV::Log lines, never these).
//
// Each report goes to standard error, or to the installed handler instead (tests, the developer
// panel); and, once a log folder is set, also to the error log file "pellumo.log" in it, one line
// each: UTC time, category, message. At 1 MiB the file becomes "pellumo.log.1" (replacing the one
// before) and a new file starts. Safe from any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// What failed, so that a support person can sort the lines of the log file.
enum class ErrorCategory {
  General,
  Store,    // the save store
  Content,  // downloaded and shipped content: catalogue, bundles, file writes
  Web,      // web requests
  View,     // view templates and views
  Config,   // build settings, copy texts
  Device,   // window, renderer, audio, the native plug-in
  Service,  // the stand-ins for third-party services
};

std::string_view ErrorCategoryName(ErrorCategory category);

void ReportError(std::string_view message);  // ErrorCategory::General
void ReportError(ErrorCategory category, std::string_view message);

// Replaces standard error (not the log file); nullptr restores standard error.
void SetErrorHandler(std::function<void(std::string_view)> handler);

inline constexpr std::string_view kErrorLogName = "pellumo.log";
inline constexpr std::string_view kErrorLogPreviousName = "pellumo.log.1";
inline constexpr std::uintmax_t kErrorLogRotateBytes = 1024 * 1024;
// A message longer than this is cut in the file (its length is noted), so one report cannot
// push every other line out.
inline constexpr size_t kErrorLogMaxMessageBytes = 4096;

// Starts writing the log file in `folder` (made when missing). Empty: no file. False with a
// reason when the folder cannot be made; reports then reach standard error or the handler only.
bool SetErrorLogFolder(const std::string& folder, std::string* error = nullptr);
// The file being written, or empty when there is none.
std::string ErrorLogPath();

}  // namespace platform
