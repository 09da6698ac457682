#pragma once
// Where the game's read-only files are: beside the executable, never at a path compiled in, so
// that a build tree and an installed copy behave alike and either can be moved. Debian's places
// for a game:
//
//   <prefix>/games/pellumo
//   <prefix>/share/games/pellumo/assets      view templates, copy texts, styles, devkit files
//   <prefix>/share/games/pellumo/streaming   the content shipped with the app
//   <prefix>/share/games/pellumo/content     the sample content's source
//
// The build tree has the same shape: build/<preset>/app/pellumo finds
// build/<preset>/share/games/pellumo, whose entries link to the sources and to the built content.
#include <filesystem>
#include <optional>
#include <string>

namespace pellumo::app {

struct GameFiles {
  std::filesystem::path share;
  std::filesystem::path assets;
  std::filesystem::path streaming;
  std::filesystem::path sampleContent;
};

// The files of the executable at `executable`: <its folder>/../share/games/pellumo (the build's
// PELLUMO_FILES_FROM_BIN), which must hold assets/ui. Nothing, with where it looked, when they are not there.
std::optional<GameFiles> FindGameFiles(const std::filesystem::path& executable, std::string* error);

// This process's executable (/proc/self/exe), or `argv0` made absolute when that cannot be read.
std::filesystem::path RunningExecutable(const char* argv0);

}  // namespace pellumo::app
