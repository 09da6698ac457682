#pragma once
// Texts compiled into the game at configure time (see the top CMakeLists.txt): the build's
// settings file and the English copy table. Each comes with the path it was read from, for
// reports.
#include <string_view>

namespace ADVFramework::Config::embedded {

extern const std::string_view settingsText;
extern const std::string_view settingsTextOrigin;
extern const std::string_view englishCopyText;
extern const std::string_view englishCopyTextOrigin;

}  // namespace ADVFramework::Config::embedded
