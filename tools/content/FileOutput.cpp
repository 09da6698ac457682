#include "FileOutput.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

namespace pellumo::content {

namespace fs = std::filesystem;

namespace {
bool SameBytes(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::string have(bytes.size(), '\0');
  // One read of the whole file: a character at a time costs milliseconds for a bundle.
  if (!in.read(have.data(), static_cast<std::streamsize>(have.size()))) return false;
  return have == bytes;
}
}  // namespace

WriteResult WriteFileAtomically(const fs::path& path, const std::string& bytes, std::string* error) {
  if (SameBytes(path, bytes)) return WriteResult::Unchanged;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    if (error) *error = path.parent_path().string() + ": " + ec.message();
    return WriteResult::Failed;
  }
  // Beside the target, so the rename stays within one file system; the process and thread
  // keep two builds (or two threads of one) from sharing a temporary name.
  fs::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(tmp, ec);
      if (error) *error = path.string() + ": cannot be written";
      return WriteResult::Failed;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    if (error) *error = path.string() + ": " + ec.message();
    return WriteResult::Failed;
  }
  return WriteResult::Written;
}

int RemoveFilesExcept(const fs::path& dir, const std::set<std::string>& keep, std::string* error) {
  int removed = 0;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return 0;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || keep.count(entry.path().filename().string())) continue;
    std::error_code rm;
    if (fs::remove(entry.path(), rm)) ++removed;
    else if (rm && error) *error = entry.path().string() + ": " + rm.message();
  }
  return removed;
}

}  // namespace pellumo::content
