#pragma once
// What a folder holds, without following a link or opening anything but regular files: each
// entry's kind, a file's bytes, a link's target. Two snapshots compare equal when nothing in the
// folder was added, removed, replaced or written.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace testsupport {

inline std::map<std::string, std::string> FileTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root, ec))) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = fs::relative(it->path(), root).string();
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st)) {
      out[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (fs::is_regular_file(st)) {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      out[name] = "file " + bytes.str();
    } else if (fs::is_directory(st)) {
      out[name] = "folder";
    } else if (fs::is_fifo(st)) {
      out[name] = "fifo";
    } else {
      out[name] = "other";
    }
  }
  return out;
}

// Makes a FIFO at `path` (and its folder); false when it cannot.
inline bool MakeFifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  return ::mkfifo(path.c_str(), 0644) == 0;
}

}  // namespace testsupport
