#include "Pictures.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace pellumo::content {

namespace fs = std::filesystem;

bool PicturePainter::Open(const fs::path& sourceFolder, const std::string& fontPath, std::string* error) {
  folder_ = sourceFolder;
  read_.clear();
  loaded_.clear();
  return emoji_.Open(fontPath, error);
}

const PicturePainter::FileBytes& PicturePainter::Read(const std::string& text) {
  if (auto it = read_.find(text); it != read_.end()) return it->second;
  FileBytes& f = read_[text];
  const fs::path given(text);
  const std::string shown = (folder_ / given).string();  // as the folder was given, like every message
  if (given.is_absolute()) {
    f.problem = "'" + text + "': give the file's path inside the source folder (such as pictures/dog.png)";
    return f;
  }
  if (std::any_of(given.begin(), given.end(), [](const fs::path& part) { return part == ".."; })) {
    f.problem = "'" + text + "': a picture file's path may not leave the source folder (..)";
    return f;
  }
  std::error_code ec;
  const fs::path file = folder_ / given;
  if (!fs::is_regular_file(file, ec)) {
    f.problem = shown + ": no such file";
    return f;
  }
  // A link may lead out of the folder the author hands over; the builder reads only inside it.
  std::error_code rootError, realError;
  const fs::path root = fs::canonical(folder_, rootError), real = fs::canonical(file, realError);
  const auto [end, rest] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootError || realError || end != root.end()) {
    f.problem = shown + ": lies outside the source folder (through a link)";
    return f;
  }
  // Never more than the largest file allowed, plus one byte to see that it is too large.
  const uint64_t cap = std::max(ImageFileLimits::kRasterBytes, ImageFileLimits::kSvgBytes) + 1;
  std::ifstream in(file, std::ios::binary);
  f.bytes.resize(static_cast<size_t>(std::min<uint64_t>(fs::file_size(file, ec), cap)));
  if (!in || !in.read(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()))) {
    f.bytes.clear();
    f.problem = shown + ": cannot be read";
  }
  return f;
}

ImageFile* PicturePainter::Loaded(const std::string& text, std::string* problem) {
  auto it = loaded_.find(text);
  if (it == loaded_.end()) {
    LoadedFile& l = loaded_[text];
    const FileBytes& f = Read(text);
    l.problem = f.problem.empty() ? l.image.Load(f.bytes, (folder_ / text).string()) : f.problem;
    it = loaded_.find(text);
  }
  *problem = it->second.problem;
  return problem->empty() ? &it->second.image : nullptr;
}

std::string PicturePainter::Problem(const std::string& text) {
  if (!NamesImageFile(text)) return emoji_.Problem(text);
  std::string problem;
  Loaded(text, &problem);
  return problem;
}

bool PicturePainter::RenderPng(const std::string& text, int size, std::string& png, std::string* error) {
  if (!NamesImageFile(text)) return emoji_.RenderPng(text, size, png, error);
  std::string problem;
  ImageFile* image = Loaded(text, &problem);
  Raster square;
  if (!image || !image->Draw(size, square, &problem)) {
    if (error) *error = problem;
    return false;
  }
  png = EncodePng(square);
  if (png.empty() && error) *error = "PNG writing failed";
  return !png.empty();
}

std::string PicturePainter::Identity(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto hex = [](const unsigned char* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += kHex[p[i] >> 4], s += kHex[p[i] & 15];
    return s;
  };
  if (!NamesImageFile(text)) return "emoji=" + hex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const FileBytes& f = Read(text);
  if (!f.problem.empty()) return {};
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(f.bytes.data()), f.bytes.size(),
                     nullptr, 0);
  return "file=" + hex(digest, sizeof digest) + " bytes=" + std::to_string(f.bytes.size());
}

}  // namespace pellumo::content
