#pragma once
// Logging for the game and the framework.
//
// Game lines go through ADV::Log with a category; a sink decides what happens to them (the
// release sink discards them). Failures of the framework and platform (a write that did not
// reach disk, a template that does not load) go through Logger::Error, which is the platform's
// error channel (platform::ReportError): in every build it reaches the error sink and the error
// log file.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/log/Format.h"
#include "platform/Diagnostics.h"

namespace ADVFramework {

enum class ADVLogType : int {
  MgrAds = 0,
  MgrFB = 2,
  MgrTracking = 3,
  MgrDownload = 4,
  MgrOnline = 5,
  GameAds = 6,
  GameSwrve = 7,
  GameNotif = 9,
  GameTracking = 10,
  GameFB = 11,
  GameDebug = 12,
  GameShare = 13,
  GameOnline = 14,
};

std::string_view LogTypeName(ADVLogType type);

class ILogSink {
 public:
  virtual ~ILogSink() = default;
  virtual void Write(ADVLogType type, std::string_view line) = 0;
};

// Discards every line: what a release build installs.
class ReleaseLogSink final : public ILogSink {
 public:
  void Write(ADVLogType, std::string_view) override {}
};

// Writes "[Type] line" to standard error.
class ConsoleLogSink final : public ILogSink {
 public:
  void Write(ADVLogType type, std::string_view line) override;
};

// Keeps lines in memory, oldest dropped first (tests, the developer panel).
class MemoryLogSink final : public ILogSink {
 public:
  struct Entry {
    ADVLogType type;
    std::string line;
  };
  explicit MemoryLogSink(size_t capacity = 1000) : capacity_(capacity) {}
  void Write(ADVLogType type, std::string_view line) override;
  std::vector<Entry> Entries() const;
  bool Contains(std::string_view fragment) const;
  void Clear();

 private:
  size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
};

// The on-screen developer logger: each line is shown as "#LOGGER : " and the first 100
// characters of the message.
class OnScreenLogger {
 public:
  static constexpr std::string_view PREFIX = "#LOGGER : ";
  static constexpr size_t MAX_CHARS = 100;
  explicit OnScreenLogger(size_t maxLines = 50) : maxLines_(maxLines) {}
  // The text shown for a message; the cut never splits a UTF-8 character.
  static std::string FormatLine(std::string_view message);
  void Add(std::string_view message);
  const std::deque<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  size_t maxLines_;
  std::deque<std::string> lines_;
};

class Logger {
 public:
  // The sink for game lines; nullptr restores the console sink. The logger does not own it.
  static void SetSink(ILogSink* sink);
  static ILogSink& Sink();
  static void Write(ADVLogType type, std::string_view line) { Sink().Write(type, line); }

  // Failures: always written to the error sink (stderr unless replaced) and the error log.
  static void SetErrorSink(std::function<void(std::string_view)> sink);
  static void Error(std::string_view message);
  static void Error(platform::ErrorCategory category, std::string_view message);
  template <class... Args>
  static void Error(std::string_view format, const Args&... args) {
    Error(std::string_view(Format(format, args...)));
  }
  template <class... Args>
  static void Error(platform::ErrorCategory category, std::string_view format, const Args&... args) {
    Error(category, std::string_view(Format(format, args...)));
  }
};

}  // namespace ADVFramework
