#pragma once
// Bundles as the game downloads them: a zip archive of named entries, and its manifest.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/Fields.h"

namespace pellumo::content {

struct BundleEntry {
  std::string name;
  std::string bytes;
};

// One entry of a manifest: its name, uncompressed size and CRC-32 text.
struct ManifestEntry {
  std::string name;
  int64_t size = 0;
  std::string crc;
  ADV_FIELDS(ManifestEntry, name, size, crc)
};

// What a bundle holds, so the game can check a download entry by entry.
struct BundleManifest {
  std::string name;
  std::vector<ManifestEntry> entries;  // sorted by name
  ADV_FIELDS(BundleManifest, name, entries)
};

// zlib's CRC-32 of the bytes, as 8 lower-case hexadecimal digits.
std::string Crc32Hex(std::string_view bytes);

// The archive's bytes: entries in name order, a fixed time stamp and fixed attributes, PNG
// pictures stored (they are compressed already), everything else deflated at level 9. The
// same entries always give the same bytes. False with a reason when libzip fails.
bool MakeZip(std::vector<BundleEntry> entries, std::string& zip, std::string* error);

// An entry whose bytes lie in a spool file, at `offset`.
struct SpooledEntry {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
  std::string crc;  // Crc32Hex of its bytes
};

// The same archive MakeZip makes of those entries, written to the file `path` from the spool
// file: libzip copies each entry across as it writes, so the archive is never held in memory.
bool MakeZipFile(std::vector<SpooledEntry> entries, const std::string& spool, const std::string& path,
                 std::string* error);

// The manifest of a bundle holding those entries, sorted by name.
BundleManifest MakeManifest(const std::string& name, const std::vector<BundleEntry>& entries);
BundleManifest MakeManifest(const std::string& name, const std::vector<SpooledEntry>& entries);

}  // namespace pellumo::content
