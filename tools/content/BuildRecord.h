#pragma once
// What the last build of an OUT folder was made from, kept beside its output (OUT/.build-record),
// so a rebuild can leave a bundle alone without drawing, packing or reading it: the bundle is
// made again unless its inputs hash the same, everything every bundle shares (the builder
// itself, the font, the image libraries, the sizes, the address, the key) is the same, and each
// of its files is still there with the size and time it was written with. The decision rests on
// the inputs; the output is only looked at to see it was not taken away or changed since.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

#include "framework/json/Fields.h"

namespace pellumo::content {

inline constexpr const char* kBuildRecordName = ".build-record";

// One written file: where under OUT, and its size and modification time when written.
struct RecordedFile {
  std::string path;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  ADV_FIELDS(RecordedFile, path, size, mtimeNs)
};

// One bundle: the hash of what it was made from, its CRCs as the catalogue gives them, its files.
struct RecordedBundle {
  std::string name;
  std::string inputs;
  std::string assetCRC;
  std::string manifestCRC;
  std::vector<RecordedFile> files;
  ADV_FIELDS(RecordedBundle, name, inputs, assetCRC, manifestCRC, files)
};

struct BuildRecord {
  std::string shared;  // the hash of what every bundle is made with
  std::vector<RecordedBundle> bundles;
  ADV_FIELDS(BuildRecord, shared, bundles)
};

// A BLAKE2b hash, fed piece by piece; each piece is framed by its length, so ("ab","c") and
// ("a","bc") differ.
class InputHash {
 public:
  InputHash();
  InputHash& Add(std::string_view piece);
  InputHash& Add(int64_t n) { return Add(std::string_view(std::to_string(n))); }
  std::string Hex();  // once, at the end

 private:
  crypto_generichash_state state_;
};

// A file's size and modification time ("size:ns"), empty when it is not a regular file; a link
// is followed, as reading it would.
std::string FileStamp(const std::filesystem::path& path);
// The size and time of `out / relative` as a RecordedFile; false when it is not a regular file
// (a link is not OUT's own).
bool StampOutput(const std::filesystem::path& out, const std::string& relative, RecordedFile* file);

// OUT's record by bundle name; empty when there is none, it does not read, or it was made with
// other shared inputs.
std::map<std::string, RecordedBundle> ReadBuildRecord(const std::filesystem::path& out, const std::string& shared);
// Whether every file the bundle was written to is still as written.
bool OutputsAsRecorded(const std::filesystem::path& out, const RecordedBundle& b);

}  // namespace pellumo::content
