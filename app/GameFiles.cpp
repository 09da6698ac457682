#include "GameFiles.h"

#include <system_error>

namespace pellumo::app {

namespace fs = std::filesystem;

std::optional<GameFiles> FindGameFiles(const fs::path& executable, std::string* error) {
  std::error_code ec;
  // The executable's own folder, links followed: a link to it in another folder (a desktop's
  // bin/, say) still finds the files beside the real one.
  fs::path exe = fs::canonical(executable, ec);
  if (ec) exe = fs::absolute(executable, ec);
  const fs::path share = (exe.parent_path() / PELLUMO_FILES_FROM_BIN).lexically_normal();
  GameFiles files{share, share / "assets", share / "streaming", share / "content"};
  if (!fs::is_directory(files.assets / "ui", ec)) {
    if (error) *error = "the game's files are not beside it: no " + (files.assets / "ui").string();
    return std::nullopt;
  }
  return files;
}

fs::path RunningExecutable(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return fs::absolute(argv0 ? fs::path(argv0) : fs::path(), ec);
}

}  // namespace pellumo::app
