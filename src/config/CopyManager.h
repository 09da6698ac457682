#pragma once
// The game's texts by key, in the player's language. Each language's table is one JSON file,
// "Copy/copy_<LANG>.json": a copy of it in the persistent data folder (delivered after
// release) replaces the one packaged with the game, and the English table compiled into the
// binary stands in when neither can be read, so the game never stops for want of a text.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/Fields.h"

namespace ADVFramework::Copy {

enum class LangSupport { ENG = 0, IDN = 1, None = 2 };

struct GameCopy {
  std::string id;
  std::string copy;
  ADV_FIELDS(GameCopy, id, copy)
};

struct CopyWrapper {
  std::vector<GameCopy> contents;
  ADV_FIELDS(CopyWrapper, contents)
};

class CopyManager {
 public:
  // Starts with no language, then loads English.
  void Init(std::string persistentDataPath, std::string builtInDir);
  // Loads the table of `lang`; asking for the current language loads nothing.
  void ChangeLanguage(LangSupport lang);
  // The text for `id`; "null" for an empty id, and the id itself when the table lacks it.
  std::string GetCopy(std::string_view id);
  LangSupport CurrentLanguage() const { return currentLanguage; }

 private:
  bool Load(const std::string& path, std::string_view origin);
  bool LoadText(std::string_view text, std::string_view origin);

  std::string persistentDataPath_;
  std::string builtInDir_;
  LangSupport currentLanguage = LangSupport::None;
  std::map<std::string, std::string, std::less<>> copyDict;
  std::set<std::string, std::less<>> reportedMissing_;
};

}  // namespace ADVFramework::Copy
