#pragma once
// Static access points to the framework services, as the game reaches them: ADV::Log,
// ADV::Save(). The services are installed by whoever owns them (the app's root, a test) and
// can be torn down and rebuilt, so every run starts from a clean process state.
#include <string_view>

#include "data/SaveDataManager.h"
#include "framework/log/Format.h"
#include "framework/log/Logger.h"

using ADVFramework::ADVLogType;

class ADV {
 public:
  ADV() = delete;

  // One game log line, "{0}"-style placeholders filled from `args`.
  template <class... Args>
  static void Log(ADVLogType type, std::string_view format, const Args&... args) {
    ADVFramework::Logger::Write(type, ADVFramework::Format(format, args...));
  }

  // The shared save store; installed by the framework root.
  static ADVFramework::Utilities::SaveDataManager& Save();
  static bool HasSave() { return save_ != nullptr; }
  static void InstallSave(ADVFramework::Utilities::SaveDataManager* save) { save_ = save; }

 private:
  static inline ADVFramework::Utilities::SaveDataManager* save_ = nullptr;
};
