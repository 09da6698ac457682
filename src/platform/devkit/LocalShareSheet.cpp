#include "platform/devkit/LocalShareSheet.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/JsonText.h"

namespace platform::devkit {

namespace fs = std::filesystem;

bool LocalShareSheet::Share(const NativeShare& share, std::string* result) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    if (result) *result = "cannot make " + folder_ + ": " + ec.message();
    return false;
  }
  // Numbered after what the folder holds already, so a new run never overwrites an old share.
  int n = count_ + 1;
  auto name = [&](int i) {
    const std::string ext = fs::path(share.imagePath).extension().string();
    return "share-" + std::to_string(i) + (ext.empty() ? "" : ext);
  };
  std::string file;
  if (!share.imagePath.empty()) {
    while (fs::exists(fs::path(folder_) / name(n), ec)) ++n;
    file = name(n);
    fs::copy_file(share.imagePath, fs::path(folder_) / file, fs::copy_options::none, ec);
    if (ec) {
      if (result) *result = "cannot keep " + share.imagePath + ": " + ec.message();
      return false;
    }
  }
  std::string line = "{\"text\":";
  AppendJsonString(line, share.text);
  line += ",\"subject\":";
  AppendJsonString(line, share.subject);
  line += ",\"file\":";
  AppendJsonString(line, file);
  line += "}\n";
  std::ofstream out(fs::path(folder_) / "shares.jsonl", std::ios::app | std::ios::binary);
  out << line;
  if (!out) {
    if (result) *result = "cannot append to " + (fs::path(folder_) / "shares.jsonl").string();
    return false;
  }
  count_ = n;
  if (result) *result = "devkit";
  return true;
}

}  // namespace platform::devkit
