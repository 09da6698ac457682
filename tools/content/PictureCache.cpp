#include "PictureCache.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "FileOutput.h"

namespace pellumo::content {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMagic = "pellumo-picture";

// The font file's size and CRC-32; empty when it cannot be read (then nothing is cached).
std::string FontIdentity(const std::string& path) {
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

std::string Hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
  return out;
}

}  // namespace

PictureCache::PictureCache(fs::path dir, const std::string& fontPath, int pictureSize) {
  if (dir.empty()) return;
  const std::string font = FontIdentity(fontPath);
  if (font.empty()) return;
  dir_ = std::move(dir);
  inputs_ = "version=" + std::to_string(kDrawingVersion) + " font=" + font + " size=" + std::to_string(pictureSize);
}

std::string PictureCache::Key(const std::string& emoji) const {
  return std::string(kMagic) + " " + inputs_ + " emoji=" + Hex(emoji) + "\n";
}

fs::path PictureCache::PathFor(const std::string& key) const {
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(Fnv1a(key)));
  return dir_ / name;
}

bool PictureCache::Find(const std::string& emoji, std::string& png) const {
  if (!Enabled()) return false;
  const std::string key = Key(emoji);
  std::ifstream in(PathFor(key), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const auto size = static_cast<size_t>(in.tellg());
  if (size <= key.size()) return false;
  std::string bytes(size, '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return false;
  // Another picture whose key hashed alike, or an entry of an older kind: not this one.
  if (bytes.compare(0, key.size(), key) != 0) return false;
  png = bytes.substr(key.size());
  return true;
}

void PictureCache::Store(const std::string& emoji, const std::string& png) const {
  if (!Enabled()) return;
  const std::string key = Key(emoji);
  std::string ignored;
  WriteFileAtomically(PathFor(key), key + png, &ignored);
}

}  // namespace pellumo::content
