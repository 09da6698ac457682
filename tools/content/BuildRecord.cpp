/*
 * Decides whether a bundle from an earlier build can be kept, by hashing inputs and comparing file
 * stamps. InputHash condenses the inputs into a hex string, and StampOutput takes the size and
 * time of a written file. On a rebuild, ReadBuildRecord loads the earlier entries and
 * OutputsAsRecorded checks a bundle's files against its entry. Doubt leads to an empty result or
 * false, never to an error.
 */
#include "BuildRecord.h"

#include <sodium.h>
#include <sys/stat.h>

#include "InputFiles.h"
#include "framework/json/Record.h"

namespace pellumo::content {

namespace fs = std::filesystem;

namespace {

// Far above the record of any catalogue the game takes (a few hundred bytes a bundle).
constexpr std::uint64_t kMaxRecordBytes = 64u << 20;

}  // namespace

InputHash::InputHash() { crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES); }

// The length goes in as decimal digits and a colon, so "abc" is hashed as "3:abc".
InputHash& InputHash::Add(std::string_view piece) {
  const std::string length = std::to_string(piece.size()) + ":";
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(length.data()), length.size());
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  return *this;
}

std::string InputHash::Hex() {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash_final(&state_, digest, sizeof digest);
  // Two digits for each byte and a closing zero.
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string FileStamp(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int64_t ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return std::to_string(st.st_size) + ":" + std::to_string(ns);
}

bool StampOutput(const fs::path& out, const std::string& relative, RecordedFile* file) {
  struct stat st {};
  // lstat does not follow a link, so a link fails the regular-file test even when it points to a
  // regular file.
  if (::lstat((out / relative).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  file->path = relative;
  file->size = static_cast<int64_t>(st.st_size);
  file->mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

std::map<std::string, RecordedBundle> ReadBuildRecord(const fs::path& out, const std::string& shared) {
  std::map<std::string, RecordedBundle> byName;
  std::string text, why;
  if (ReadInputFile(out / kBuildRecordName, kMaxRecordBytes, &text, &why) != InputStatus::Ok) return byName;
  auto record = ADVFramework::Json::FromJson<BuildRecord>(text);
  if (!record || record->shared != shared) return byName;
  for (RecordedBundle& b : record->bundles) {
    // Copied before `b` is moved from. If a name occurs twice, emplace keeps the first entry.
    const std::string name = b.name;
    byName.emplace(name, std::move(b));
  }
  return byName;
}

bool OutputsAsRecorded(const fs::path& out, const RecordedBundle& b) {
  // An entry without files proves nothing about the output, so it does not count as intact.
  if (b.files.empty()) return false;
  for (const RecordedFile& f : b.files) {
    RecordedFile now;
    // A recorded path containing ".." is refused before the disk is touched, which keeps the
    // lookup from climbing out of `out`.
    if (f.path.find("..") != std::string::npos || !StampOutput(out, f.path, &now)) return false;
    if (now.size != f.size || now.mtimeNs != f.mtimeNs) return false;
  }
  return true;
}

}  // namespace pellumo::content
