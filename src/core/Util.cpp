#include "core/Util.h"

#include <filesystem>
#include <system_error>

bool Util::CopyFile(const std::string& from, const std::string& to, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(to);
  const fs::path temp = target.string() + ".part";
  if (!fs::is_regular_file(from, ec)) {
    if (error) *error = "no file " + from;
    return false;
  }
  fs::create_directories(target.parent_path(), ec);
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    if (error) *error = "copy " + from + " to " + to + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}
