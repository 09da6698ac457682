#include "PictureCache.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "FileOutput.h"
#include "ImageFiles.h"
#include "InputFiles.h"
#include "content/ContentLimits.h"

namespace pellumo::content {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMagic = "pellumo-picture";
// No picture the game takes is larger.
constexpr uint64_t kMaxEntryPngBytes = ContentLimits::PICTURE_BYTES.value;

// The font file's size and CRC-32; empty when it cannot be read (then nothing is cached).
std::string FontIdentity(const std::string& path) {
  if (!CheckInputFile(path).empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<char> buf(1 << 20);
  uLong crc = crc32(0, nullptr, 0);
  uint64_t size = 0;
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto n = static_cast<size_t>(in.gcount());
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
    size += n;
  }
  if (in.bad()) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%08lx", static_cast<unsigned long long>(size), crc);
  return text;
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

PictureCache::PictureCache(fs::path dir, const std::string& fontPath) {
  if (dir.empty()) return;
  const std::string font = FontIdentity(fontPath);
  if (font.empty()) return;
  dir_ = std::move(dir);
  inputs_ = "version=" + std::to_string(kDrawingVersion) + " font=" + font + " " + ImageLibraryVersions();
}

std::string PictureCache::Key(const std::string& identity, int size) const {
  return std::string(kMagic) + " " + inputs_ + " size=" + std::to_string(size) + " " + identity + "\n";
}

fs::path PictureCache::PathFor(const std::string& key) const {
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(Fnv1a(key)));
  return dir_ / name;
}

bool PictureCache::Find(const std::string& identity, int size, std::string& png) const {
  if (!Enabled() || identity.empty()) return false;
  const std::string key = Key(identity, size);
  // A cache is a folder like any other: whatever is there is read only as a bounded regular file.
  std::string bytes, why;
  if (ReadInputFile(PathFor(key), key.size() + kMaxEntryPngBytes, &bytes, &why) != InputStatus::Ok) return false;
  if (bytes.size() <= key.size()) return false;
  // Another picture whose key hashed alike, or an entry of an older kind: not this one.
  if (bytes.compare(0, key.size(), key) != 0) return false;
  png = bytes.substr(key.size());
  return true;
}

void PictureCache::Store(const std::string& identity, int size, const std::string& png) const {
  if (!Enabled() || identity.empty()) return;
  const std::string key = Key(identity, size);
  std::string ignored;
  WriteFileAtomically(PathFor(key), key + png, &ignored);
}

}  // namespace pellumo::content
