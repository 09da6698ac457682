/*
 * Turns a set of named entries into a zip archive, in memory or in a file, and into the manifest
 * that lists them. Both archive makers take their entries by value, sort them, refuse duplicate
 * names, give libzip a source for each entry and let zip_close do the compressing. The in-memory
 * one then reads the result back out of libzip's buffer. The settings that shape the bytes are
 * repeated in both, so a change to one belongs in the other as well.
 */
#include "Bundles.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace pellumo::content {

namespace {

// 1980-01-01 00:00:00, the earliest DOS date: a constant so that archives do not carry the
// time they were built at.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
// A regular file with rw-r--r--. Zip keeps Unix modes in the upper half of the external
// attributes, hence the shift by 16 where this is used.
constexpr zip_uint32_t kUnixFileMode = 0100644;

bool EndsWith(const std::string& s, std::string_view tail) {
  // The size test comes first because the subtraction would wrap for a string shorter than the
  // tail. Case counts: "a.PNG" does not end with ".png".
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ZipError(zip_error_t* e) {
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string s = zip_error_strerror(e);
  zip_error_fini(e);
  return s;
}

}  // namespace

std::string Crc32Hex(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes lengths as uInt: feed large inputs in pieces.
  while (!bytes.empty()) {
    // 1 GiB fits uInt, so 2.5 GiB goes through in three rounds, each continuing from the last crc.
    const size_t n = std::min<size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    bytes.remove_prefix(n);
  }
  char text[9];
  // Padded with zeros: 0x1a2b becomes "00001a2b", eight digits and the terminator in text[9].
  // Empty input gives "00000000".
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
  return text;
}

bool MakeZip(std::vector<BundleEntry> entries, std::string& zip, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  // Plain string order, so "10.png" comes before "9.png". Sorting makes the caller's order
  // irrelevant and puts equal names side by side for the check below.
  std::sort(entries.begin(), entries.end(), [](const BundleEntry& a, const BundleEntry& b) { return a.name < b.name; });
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].name == entries[i - 1].name) return fail("two entries named " + entries[i].name);
  if (entries.empty()) {
    // libzip writes nothing at all for an archive without entries; this is the empty zip.
    zip.assign("PK\x05\x06", 4);
    // 4 + 18 = 22 bytes: an end-of-directory record whose counts, sizes and comment length are all
    // zero.
    zip.append(18, '\0');
    return true;
  }

  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!buffer) return fail("zip buffer: " + ZipError(&ze));
  zip_source_keep(buffer);  // read back after zip_close
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
  if (!za) {
    zip_source_free(buffer);
    return fail("zip open: " + ZipError(&ze));
  }
  for (const BundleEntry& e : entries) {
    // The last argument 0 leaves the bytes owned by `entries`. libzip reads them in zip_close, so
    // the vector must not change or go away before then.
    zip_source_t* s = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
    zip_int64_t idx = s ? zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_GUESS) : -1;
    if (idx < 0) {
      // The archive owns a source only once zip_file_add succeeds; until then it is freed here.
      if (s) zip_source_free(s);
      // Copied first, as zip_discard frees the archive that holds the message.
      std::string why = zip_strerror(za);
      zip_discard(za);
      zip_source_free(buffer);
      return fail("zip entry " + e.name + ": " + why);
    }
    const auto i = static_cast<zip_uint64_t>(idx);
    const bool stored = EndsWith(e.name, ".png");
    if (zip_set_file_compression(za, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9) != 0 ||
        zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, kUnixFileMode << 16) != 0) {
      std::string why = zip_strerror(za);
      zip_discard(za);
      zip_source_free(buffer);
      return fail("zip entry " + e.name + ": " + why);
    }
  }
  // Entries are compressed and written here, so most data errors surface now. A failed close
  // leaves the archive open, and it still has to be discarded.
  if (zip_close(za) != 0) {
    std::string why = zip_strerror(za);
    zip_discard(za);
    zip_source_free(buffer);
    return fail("zip close: " + why);
  }
  const bool opened = zip_source_open(buffer) == 0;
  bool ok = opened;
  zip_int64_t size = -1;
  // The position at the end is the archive's length; the second seek rewinds for the read.
  if (ok)
    ok = zip_source_seek(buffer, 0, SEEK_END) == 0 && (size = zip_source_tell(buffer)) >= 0 &&
         zip_source_seek(buffer, 0, SEEK_SET) == 0;
  if (ok) {
    zip.resize(static_cast<size_t>(size));
    ok = zip_source_read(buffer, zip.data(), static_cast<zip_uint64_t>(size)) == size;
  }
  // Taken before the buffer, which owns the error, is closed and freed.
  std::string why = ok ? "" : zip_error_strerror(zip_source_error(buffer));
  if (opened) zip_source_close(buffer);
  zip_source_free(buffer);
  if (!ok) return fail("zip read back: " + why);
  return true;
}

bool MakeZipFile(std::vector<SpooledEntry> entries, const std::string& spool, const std::string& path,
                 std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  std::sort(entries.begin(), entries.end(),
            [](const SpooledEntry& a, const SpooledEntry& b) { return a.name < b.name; });
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].name == entries[i - 1].name) return fail("two entries named " + entries[i].name);
  if (entries.empty()) {
    // The "x" refuses a path that already exists, as ZIP_EXCL does for an archive with entries.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) return fail(path + ": cannot be written");
    const char empty[22] = {'P', 'K', 5, 6};
    const bool ok = std::fwrite(empty, 1, sizeof empty, f) == sizeof empty;
    // fclose runs first, so the file is closed even after a short write, and a failed flush counts
    // as a failure.
    return (std::fclose(f) == 0 && ok) || fail(path + ": cannot be written");
  }
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    return fail("zip open: " + ZipError(&ze));
  }
  for (const SpooledEntry& e : entries) {
    // The spool is read during zip_close, so it must stay in place and unchanged until that
    // returns.
    zip_source_t* s = zip_source_file(za, spool.c_str(), e.offset, static_cast<zip_int64_t>(e.size));
    zip_int64_t idx = s ? zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_GUESS) : -1;
    if (idx < 0) {
      if (s) zip_source_free(s);
      std::string why = zip_strerror(za);
      zip_discard(za);
      return fail("zip entry " + e.name + ": " + why);
    }
    const auto i = static_cast<zip_uint64_t>(idx);
    const bool stored = EndsWith(e.name, ".png");
    // Must match MakeZip's settings, or the two would give different archives for the same
    // entries.
    if (zip_set_file_compression(za, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9) != 0 ||
        zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, kUnixFileMode << 16) != 0) {
      std::string why = zip_strerror(za);
      zip_discard(za);
      return fail("zip entry " + e.name + ": " + why);
    }
  }
  if (zip_close(za) != 0) {
    std::string why = zip_strerror(za);
    zip_discard(za);
    return fail("zip close: " + why);
  }
  return true;
}

BundleManifest MakeManifest(const std::string& name, const std::vector<SpooledEntry>& entries) {
  BundleManifest m;
  m.name = name;
  // The checksum was worked out when the entry was spooled, so the spool is not read again.
  for (const SpooledEntry& e : entries) m.entries.push_back({e.name, static_cast<int64_t>(e.size), e.crc});
  std::sort(m.entries.begin(), m.entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.name < b.name; });
  return m;
}

BundleManifest MakeManifest(const std::string& name, const std::vector<BundleEntry>& entries) {
  BundleManifest m;
  m.name = name;
  // Needs the bytes still in place: call it before the entries are moved into MakeZip.
  for (const BundleEntry& e : entries)
    m.entries.push_back({e.name, static_cast<int64_t>(e.bytes.size()), Crc32Hex(e.bytes)});
  std::sort(m.entries.begin(), m.entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.name < b.name; });
  return m;
}

}  // namespace pellumo::content
