/*
 * Turns a picture text into PNG bytes, a reason it cannot be drawn, or an identity for a cache
 * key. Problem, RenderPng and Identity first ask NamesImageFile which way to go: emoji texts go to
 * emoji_, file paths go through Read, which confines them to the source folder. Problem and
 * RenderPng share one loaded image through Loaded, while Identity reads the bytes afresh. Open
 * comes first, since it sets the folder and the font.
 */
#include "Pictures.h"

#include "InputFiles.h"

#include <sodium.h>

#include <algorithm>
#include <system_error>

namespace pellumo::content {

namespace fs = std::filesystem;

bool PicturePainter::Open(const fs::path& sourceFolder, const std::string& fontPath, std::string* error) {
  folder_ = sourceFolder;
  // The same text under another folder is another file, so the kept image must not be reused.
  lastText_.clear();
  return emoji_.Open(fontPath, error);
}

std::string PicturePainter::Read(const std::string& text, std::string& bytes) const {
  bytes.clear();
  const fs::path given(text);
  const std::string shown = (folder_ / given).string();  // as the folder was given, like every message
  // Joining an absolute path to folder_ would replace the folder, so it is refused before anything
  // is looked up.
  if (given.is_absolute())
    return "'" + text + "': give the file's path inside the source folder (such as pictures/dog.png)";
  // Whole path parts are compared: "a..b.png" passes, while "pictures/../dog.png" is refused
  // although it would stay inside.
  if (std::any_of(given.begin(), given.end(), [](const fs::path& part) { return part == ".."; }))
    return "'" + text + "': a picture file's path may not leave the source folder (..)";
  std::error_code ec;
  const fs::path file = folder_ / given;
  if (!fs::exists(fs::status(file, ec))) return shown + ": no such file";
  // A link may lead out of the folder the author hands over; the builder reads only inside it.
  std::error_code rootError, realError;
  const fs::path root = fs::canonical(folder_, rootError), real = fs::canonical(file, realError);
  // Compared part by part, not as text: with the root /src/art, the file /src/art2/dog.png differs
  // at "art2", so `end` stops short of root.end() and the file is refused.
  const auto [end, rest] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootError || realError || end != root.end()) return shown + ": lies outside the source folder (through a link)";
  // Never more than the largest file allowed, and only a regular file (a FIFO would hang the build).
  const uint64_t limit = std::max(ImageFileLimits::kRasterBytes, ImageFileLimits::kSvgBytes);
  std::string why;
  switch (ReadInputFile(file, limit, &bytes, &why)) {
    case InputStatus::Ok:
      return {};
    case InputStatus::Missing:
      return shown + ": no such file";
    case InputStatus::Refused:
      break;
  }
  bytes.clear();
  return shown + ": " + why;
}

ImageFile* PicturePainter::Loaded(const std::string& text, std::string* problem) {
  // A failure is kept like a success, so asking again for the same text neither reads nor decodes
  // again. The pointer returned is to last_, which the next different text overwrites.
  if (lastText_.empty() || lastText_ != text) {
    lastText_ = text;
    last_ = ImageFile();
    std::string bytes;
    lastProblem_ = Read(text, bytes);
    if (lastProblem_.empty()) lastProblem_ = last_.Load(bytes, (folder_ / text).string());
  }
  *problem = lastProblem_;
  return problem->empty() ? &last_ : nullptr;
}

std::string PicturePainter::Problem(const std::string& text) {
  if (!NamesImageFile(text)) return emoji_.Problem(text);
  std::string problem;
  Loaded(text, &problem);
  return problem;
}

bool PicturePainter::RenderPng(const std::string& text, int size, std::string& png, std::string* error) {
  if (!NamesImageFile(text)) return emoji_.RenderPng(text, std::min(size, kLargestEmojiPicture), png, error);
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
  // The prefixes keep an emoji's identity from ever equalling a file's.
  if (!NamesImageFile(text)) return "emoji=" + hex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string bytes;
  if (!Read(text, bytes).empty()) return {};
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return "file=" + hex(digest, sizeof digest) + " bytes=" + std::to_string(bytes.size());
}

}  // namespace pellumo::content
