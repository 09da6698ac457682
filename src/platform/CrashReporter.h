#pragma once
// The crash-report service: crashes are caught by the implementation; the game adds context
// (a trail of log lines, keys, the player id) and reports errors it survived. Send-only.
#include <string>

namespace platform {

class ICrashReporter {
 public:
  virtual ~ICrashReporter() = default;
  // Starts catching crashes; before anything else is reported.
  virtual void Start() = 0;
  // Appends a line to the trail sent with the next report.
  virtual void Log(const std::string& line) = 0;
  // Attaches a key to every later report ("pack" -> "32").
  virtual void SetKey(const std::string& key, const std::string& value) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  // Reports an error the game recovered from, with the trail so far.
  virtual void RecordError(const std::string& name, const std::string& reason) = 0;
};

}  // namespace platform
