#include "config/CopyManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/EmbeddedText.h"
#include "core/ADV.h"
#include "framework/json/Record.h"
#include "framework/log/Logger.h"

namespace ADVFramework::Copy {

namespace {
std::string_view LanguageCode(LangSupport lang) { return lang == LangSupport::IDN ? "IDN" : "ENG"; }
}  // namespace

void CopyManager::Init(std::string persistentDataPath, std::string builtInDir) {
  persistentDataPath_ = std::move(persistentDataPath);
  builtInDir_ = std::move(builtInDir);
  currentLanguage = LangSupport::None;
  copyDict.clear();
  reportedMissing_.clear();
  ChangeLanguage(LangSupport::ENG);
}

void CopyManager::ChangeLanguage(LangSupport lang) {
  if (lang == currentLanguage) return;
  currentLanguage = lang;
  copyDict.clear();
  reportedMissing_.clear();

  const std::string name = "Copy/copy_" + std::string(LanguageCode(lang));
  const std::string overridePath = persistentDataPath_ + "/" + name + ".json";
  const std::string builtInPath = builtInDir_ + "/" + name + ".json";
  std::error_code ec;
  // No override is the usual case; one that exists but cannot be read is reported and skipped.
  if (std::filesystem::exists(overridePath, ec) && Load(overridePath, overridePath)) return;
  if (Load(builtInPath, builtInPath)) return;
  Logger::Error(platform::ErrorCategory::Config, "copy: using the English texts compiled into the game");
  LoadText(Config::embedded::englishCopyText, Config::embedded::englishCopyTextOrigin);
}

bool CopyManager::Load(const std::string& path, std::string_view origin) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Logger::Error(platform::ErrorCategory::Config, "copy: cannot open {0}", origin);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    Logger::Error(platform::ErrorCategory::Config, "copy: cannot read {0}", origin);
    return false;
  }
  return LoadText(text.str(), origin);
}

bool CopyManager::LoadText(std::string_view text, std::string_view origin) {
  std::string error;
  auto wrapper = Json::FromJson<CopyWrapper>(text, &error);
  if (!wrapper) {
    Logger::Error(platform::ErrorCategory::Config, "copy: {0} is not a copy table ({1})", origin, error);
    return false;
  }
  copyDict.clear();
  for (GameCopy& entry : wrapper->contents) {
    if (entry.id.empty() || entry.copy.empty()) {
      Logger::Error(platform::ErrorCategory::Config, "copy: {0} has an entry without id or text ('{1}'); skipped",
                    origin, entry.id);
      continue;
    }
    // The first entry of an id wins, so that a line appended by mistake changes nothing.
    if (!copyDict.emplace(entry.id, std::move(entry.copy)).second)
      Logger::Error(platform::ErrorCategory::Config, "copy: {0} repeats {1}; the first is kept", origin, entry.id);
  }
  // A table with no texts would show every key on screen; treat it as unreadable.
  if (copyDict.empty()) {
    Logger::Error(platform::ErrorCategory::Config, "copy: {0} holds no texts", origin);
    return false;
  }
  return true;
}

std::string CopyManager::GetCopy(std::string_view id) {
  if (id.empty()) return "null";
  if (auto it = copyDict.find(id); it != copyDict.end()) return it->second;
  // Showing the key keeps the screen readable and points at what is missing; once per key.
  if (reportedMissing_.emplace(id).second)
    ADV::Log(ADVLogType::GameDebug, "copy: no text for {0}; showing the key", id);
  return std::string(id);
}

}  // namespace ADVFramework::Copy
