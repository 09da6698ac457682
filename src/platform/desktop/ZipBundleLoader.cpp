/*
 * Opens zip archives from a file or from memory as asset bundles, reading their index twice: once
 * by hand and once by libzip. ReadCentralDir finds and parses the central directory through a
 * ReadAt callback, CheckIndex holds the result to the limits, and OpenChecked has libzip open the
 * same bytes and refuses them if the two readings differ. The hand checks come first because later
 * code relies on them for non-empty, unique names and bounded sizes. A failure travels up as a
 * reason text, which the load methods prefix with the bundle's name. Loaded bundles are registered
 * by name and shared with their callers.
 */
#include "platform/desktop/ZipBundleLoader.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>

namespace platform::desktop {

namespace {

constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
// Lengths of the fixed parts of the end record, a central record and a local header; names, extra
// fields and comments come on top.
constexpr std::size_t kEndLen = 22;
constexpr std::size_t kCentralLen = 46;
constexpr std::size_t kLocalLen = 30;
constexpr std::uint64_t kMaxCentralDirBytes = 64ull << 20;  // far above any bundle's index

// Zip numbers are little-endian. Building them byte by byte works on any host and at any
// alignment: the bytes 50 4b 05 06 give 0x06054b50, which is kEndSig.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }
std::uint64_t U64(const std::uint8_t* p) { return U32(p) | static_cast<std::uint64_t>(U32(p + 4)) << 32; }

// Reads `len` bytes at `offset` of the archive; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t len, std::uint8_t* out)>;

// One record of the central directory as stored: the name's raw bytes (a NUL included) and
// where its local header starts. libzip hides both, and both are needed for the checks.
struct RawEntry {
  std::string name;
  std::uint64_t localOffset = 0;
  std::uint64_t compSize = 0;
  std::uint64_t size = 0;
};

struct CentralDir {
  // Kept in stored order, because OpenChecked compares record i here with libzip's entry i.
  std::vector<RawEntry> entries;
  std::uint64_t start = 0;  // the entries' data must all end before this
};

// Makes a raw entry name fit for a quoted message: a quote, a control byte or a byte from 0x7f up
// becomes a hex escape, so a"b is shown as a\x22b.
std::string Printable(std::string_view s) {
  std::string out;
  // Unsigned, so that a byte such as 0xe9 prints as two hex digits instead of a sign-extended
  // negative number.
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"') {
      out += static_cast<char>(c);
    } else {
      // Four characters for the escape and one for the terminator.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Walks the records of a central directory already read into memory.
bool WalkCentralDir(const std::vector<std::uint8_t>& cd, std::uint64_t count, CentralDir* out, std::string* why) {
  // p never passes cd.size(), as each step forward is checked first; that is why the subtractions
  // below cannot wrap.
  std::size_t p = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The length is tested before the signature, so U32 does not read past the end of the buffer.
    if (cd.size() - p < kCentralLen || U32(&cd[p]) != kCentralSig) {
      *why = "its central directory is cut short";
      return false;
    }
    const std::uint8_t* r = &cd[p];
    std::size_t nameLen = U16(r + 28), extraLen = U16(r + 30), commentLen = U16(r + 32);
    // The three lengths are 16-bit values held in size_t, so their sum cannot overflow.
    if (cd.size() - p - kCentralLen < nameLen + extraLen + commentLen) {
      *why = "its central directory is cut short";
      return false;
    }
    RawEntry e;
    // Assigned with its length, not as a C string, so that a NUL inside the name survives for
    // BadName to find.
    e.name.assign(reinterpret_cast<const char*>(r + kCentralLen), nameLen);
    e.compSize = U32(r + 20);
    e.size = U32(r + 24);
    e.localOffset = U32(r + 42);
    // Fields too large for 32 bits are in the zip64 extra field, in this order, when maxed.
    const std::uint8_t* x = r + kCentralLen + nameLen;
    const std::uint8_t* xEnd = x + extraLen;
    // Each extra field is a 16-bit id, a 16-bit length and then its body, so fewer than 4 bytes
    // left cannot hold another one.
    while (xEnd - x >= 4) {
      std::uint16_t id = U16(x), len = U16(x + 2);
      const std::uint8_t* body = x + 4;
      // A field that claims more than is left ends the scan but not the walk: the record keeps the
      // values read so far.
      if (xEnd - body < len) break;
      if (id == 0x0001) {
        const std::uint8_t* f = body;
        // The zip64 body holds just the fields that are maxed in the record, so f moves on only
        // when one is taken. With only the size maxed, the body's first 8 bytes are the size, and
        // the other two fields keep their 32-bit values.
        auto take = [&](std::uint64_t* field) {
          if (*field != 0xffffffffu) return;
          if (body + len - f >= 8) {
            *field = U64(f);
            f += 8;
          }
        };
        take(&e.size);
        take(&e.compSize);
        take(&e.localOffset);
      }
      x = body + len;
    }
    out->entries.push_back(std::move(e));
    p += kCentralLen + nameLen + extraLen + commentLen;
  }
  return true;
}

// Finds the end record nearest the end of the archive that leads to a whole central directory.
bool ReadCentralDir(std::uint64_t size, const ReadAt& read, CentralDir* out, std::string* why) {
  if (size < kEndLen) {
    *why = "it is too short to be a zip archive";
    return false;
  }
  // The archive comment after the end record can be up to 0xffff bytes long, so the record starts
  // within the last 22 + 65535 = 65557 bytes, or anywhere in a shorter archive.
  std::size_t tailLen = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndLen + 0xffff));
  std::uint64_t tailStart = size - tailLen;
  std::vector<std::uint8_t> tail(tailLen);
  if (!read(tailStart, tailLen, tail.data())) {
    *why = "it cannot be read";
    return false;
  }
  *why = "it is not a zip archive (no end of central directory)";
  // Counts down from the last place where a whole end record fits: in a 100-byte archive the first
  // position tried is 78 and the last is 0. The signature may also turn up by chance in a comment,
  // so a candidate that leads nowhere is passed over, not taken as a failure.
  for (std::size_t at = tailLen - kEndLen + 1; at-- > 0;) {
    const std::uint8_t* e = &tail[at];
    if (U32(e) != kEndSig) continue;
    std::uint64_t endPos = tailStart + at;
    std::uint64_t count = U16(e + 10);
    std::uint64_t cdSize = U32(e + 12);
    std::uint64_t cdOffset = U32(e + 16);
    std::uint64_t cdLimit = endPos;
    // One maxed field is enough to send the reader to the zip64 records, and all three values are
    // then taken from there.
    if (count == 0xffff || cdSize == 0xffffffffu || cdOffset == 0xffffffffu) {
      std::uint8_t loc[20], rec[56];
      // The 20-byte locator sits directly before the end record and holds the position of the
      // zip64 end record.
      if (endPos < sizeof loc || !read(endPos - sizeof loc, sizeof loc, loc) || U32(loc) != kEnd64LocatorSig) continue;
      std::uint64_t recPos = U64(loc + 8);
      // The whole 56-byte record must lie before the locator. The first comparison keeps the
      // subtraction in the second from wrapping.
      if (recPos > endPos - sizeof loc || endPos - sizeof loc - recPos < sizeof rec || !read(recPos, sizeof rec, rec) ||
          U32(rec) != kEnd64Sig)
        continue;
      count = U64(rec + 32);
      cdSize = U64(rec + 40);
      cdOffset = U64(rec + 48);
      // The directory must now end before the zip64 record, which itself comes before the end
      // record.
      cdLimit = recPos;
    }
    // Compared by subtraction, as cdOffset + cdSize could wrap when both are 64-bit values from
    // the archive.
    if (cdOffset > cdLimit || cdLimit - cdOffset < cdSize) continue;
    // Both bounds are checked before any memory is set aside for the directory. Each record takes
    // at least 46 bytes, so a directory of 460 bytes cannot hold more than 10.
    if (cdSize > kMaxCentralDirBytes || count > cdSize / kCentralLen) {
      if (cdSize > kMaxCentralDirBytes) *why = "its central directory is absurdly large";
      continue;
    }
    std::vector<std::uint8_t> cd(static_cast<std::size_t>(cdSize));
    if (!read(cdOffset, cd.size(), cd.data())) continue;
    // Fresh for each candidate, so records from a walk that failed halfway do not mix with those
    // of the next.
    CentralDir dir;
    dir.start = cdOffset;
    // A failed walk leaves its reason in why, which stands if no earlier candidate works out; on
    // success the callers ignore it.
    if (!WalkCentralDir(cd, count, &dir, why)) continue;
    *out = std::move(dir);
    return true;
  }
  return false;
}

// Why a bundle should never carry this name, or empty when it is fine.
std::string BadName(std::string_view n) {
  // Must come first: front() below needs a non-empty name.
  if (n.empty()) return "an empty name";
  if (n.find('\0') != std::string_view::npos) return "a NUL byte";
  if (n.find('\\') != std::string_view::npos) return "a backslash";
  if (n.front() == '/') return "an absolute path";
  if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) return "a drive letter";
  // Looks at each part between slashes, so "a/../b" is refused while "a/..b" passes. A folder name
  // such as "a/" ends in an empty part, which is allowed. Without a further slash, end is n.size()
  // and start moves past it, which ends the loop.
  for (std::size_t start = 0; start <= n.size();) {
    std::size_t end = std::min(n.find('/', start), n.size());
    if (n.substr(start, end - start) == "..") return "a \"..\" part";
    start = end + 1;
  }
  return {};
}

// The checks on what the archive states about itself, before libzip reads any of it.
bool CheckIndex(const CentralDir& dir, const ZipBundleLimits& limits, std::string* why) {
  // Views into dir.entries, which does not change while they are in use. Names are compared byte
  // by byte, so two that differ in case are two names.
  std::set<std::string_view> names;
  std::uint64_t total = 0;
  for (const RawEntry& e : dir.entries) {
    std::string bad = BadName(e.name);
    if (!bad.empty()) {
      *why = "entry \"" + Printable(e.name) + "\" has " + bad;
      return false;
    }
    if (!names.insert(e.name).second) {
      *why = "two entries are named \"" + Printable(e.name) + "\"";
      return false;
    }
    // Checked before the size is added, which is what bounds the sum below.
    if (e.size > limits.maxEntryBytes) {
      *why = "entry \"" + Printable(e.name) + "\" states a size of " + std::to_string(e.size) +
             " bytes, above the limit of " + std::to_string(limits.maxEntryBytes);
      return false;
    }
    total += e.size;  // stays below maxTotal + maxEntry, so it does not wrap
    if (total > limits.maxTotalBytes) {
      *why = "its entries state a total size above the limit of " + std::to_string(limits.maxTotalBytes) + " bytes";
      return false;
    }
  }
  // Each entry spans at least its local header, name and compressed data; spans of a sound
  // archive follow one another and end before the central directory. Overlapping spans are how
  // one compressed stream is made to expand many times over.
  std::vector<const RawEntry*> byOffset;
  for (const RawEntry& e : dir.entries) byOffset.push_back(&e);
  std::sort(byOffset.begin(), byOffset.end(),
            [](const RawEntry* a, const RawEntry* b) { return a->localOffset < b->localOffset; });
  // In offset order, each entry needs to be compared only with the next one, and the last with the
  // directory. The ratio is checked in the same pass: at 100:1, 10 stored bytes may state 1000
  // (999 / 100 = 9, less than 10) but not 1001 (1000 / 100 = 10).
  for (std::size_t i = 0; i < byOffset.size(); ++i) {
    const RawEntry& e = *byOffset[i];
    std::uint64_t limit = i + 1 < byOffset.size() ? byOffset[i + 1]->localOffset : dir.start;
    std::uint64_t head = kLocalLen + e.name.size();
    // An entry "a.txt" at offset 0 with 100 compressed bytes needs 30 + 5 + 100 = 135, so the next
    // may start at 135 but not at 134. Gaps are allowed, since extra fields and data descriptors
    // may fill them. Two entries at the same offset fail, as no room is left for the header.
    if (e.localOffset > limit || limit - e.localOffset < head || limit - e.localOffset - head < e.compSize) {
      *why = "the stored data of entry \"" + Printable(e.name) + "\" overlaps " +
             (i + 1 < byOffset.size() ? "entry \"" + Printable(byOffset[i + 1]->name) + "\""
                                      : std::string("the central directory"));
      return false;
    }
    // size > compSize * ratio, put so that it cannot overflow.
    if (e.size > limits.ratioCheckAboveBytes && limits.maxCompressionRatio > 0 &&
        e.compSize <= (e.size - 1) / limits.maxCompressionRatio) {
      *why = "entry \"" + Printable(e.name) + "\" expands " + std::to_string(e.compSize) + " bytes to " +
             std::to_string(e.size) + ", more than " + std::to_string(limits.maxCompressionRatio) + ":1";
      return false;
    }
  }
  return true;
}

std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  // Copied before zip_error_fini, as the text belongs to the error object.
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

// A file that can be read. index is libzip's number for it, which differs from its place in
// entries_ once a folder has been skipped.
struct Entry {
  std::string name;
  zip_uint64_t index = 0;
  std::uint64_t size = 0;
};

// A loaded archive, owned together with the bytes it may read from. An entry is found by its full
// name or by its name without the extension.
class ZipAssetBundle final : public IAssetBundle {
 public:
  ZipAssetBundle(std::string name, zip_t* archive, std::vector<std::uint8_t> bytes, std::vector<Entry> entries)
      : name_(std::move(name)), archive_(archive), bytes_(std::move(bytes)), entries_(std::move(entries)) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string& n = entries_[i].name;
      exact_.emplace(n, i);
      // A dot counts as the start of an extension only after the last slash: "ui/icon.png" can
      // also be asked for as "ui/icon", but "v1.2/readme" has no stem.
      std::size_t slash = n.rfind('/');
      std::size_t dot = n.rfind('.');
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stems_.emplace(n.substr(0, dot), i);  // emplace keeps the first in archive order
    }
  }
  // The archive reads from bytes_, so it goes first.
  ~ZipAssetBundle() override { zip_discard(archive_); }

  const std::string& Name() const override { return name_; }

  std::vector<std::string> EntryNames() const override {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
  }

  bool Contains(std::string_view entry) const override { return Lookup(entry) != nullptr; }

  std::optional<std::uint64_t> EntrySize(std::string_view entry) const override {
    const Entry* e = Lookup(entry);
    if (!e) return std::nullopt;
    return e->size;
  }

  // Returns the whole entry or nothing: the bytes are handed out only after the length, the CRC
  // and the close have all been found good. error may be null.
  std::optional<std::vector<std::uint8_t>> ReadBytes(std::string_view entry, std::string* error) const override {
    const Entry* e = Lookup(entry);
    auto fail = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
      if (error) *error = "bundle " + name_ + ": " + why;
      return std::nullopt;
    };
    if (!e) return fail("no entry \"" + std::string(entry) + "\"");
    zip_file_t* file = zip_fopen_index(archive_, e->index, 0);
    if (!file) return fail("cannot open entry \"" + e->name + "\": " + zip_strerror(archive_));
    // The stated size can be trusted with an allocation because CheckIndex held it to
    // maxEntryBytes and OpenChecked matched it with libzip's.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(e->size));
    std::uint64_t got = 0;
    std::string why;
    while (got < e->size) {
      // One call may return fewer bytes than asked for, hence the loop. An empty entry skips it
      // and goes straight to the end check.
      zip_int64_t n = zip_fread(file, bytes.data() + got, e->size - got);
      if (n < 0) {
        why = zip_file_strerror(file);
        break;
      }
      if (n == 0) {
        why = "it holds " + std::to_string(got) + " bytes, not the stated " + std::to_string(e->size);
        break;
      }
      got += static_cast<std::uint64_t>(n);
    }
    if (why.empty()) {
      // libzip checks the CRC when it reaches the end, so read on until it says so.
      std::uint8_t extra;
      zip_int64_t n = zip_fread(file, &extra, 1);
      if (n < 0) why = zip_file_strerror(file);
      else if (n > 0) why = "it holds more than the stated " + std::to_string(e->size) + " bytes";
    }
    // Closed on the failing paths too. An error from closing is reported only when nothing went
    // wrong earlier, so the first cause is kept.
    int closed = zip_fclose(file);
    if (why.empty() && closed != 0) why = ZipErrorText(closed);
    if (!why.empty()) return fail("cannot read entry \"" + e->name + "\": " + why);
    return bytes;
  }

  std::optional<std::string> ReadText(std::string_view entry, std::string* error) const override {
    auto bytes = ReadBytes(entry, error);
    if (!bytes) return std::nullopt;
    // Drops a leading UTF-8 byte order mark, so a parser does not meet it as text: EF BB BF 68 69
    // gives "hi". The size test comes first, as shorter entries have no third byte to look at.
    std::size_t skip = bytes->size() >= 3 && (*bytes)[0] == 0xef && (*bytes)[1] == 0xbb && (*bytes)[2] == 0xbf ? 3 : 0;
    return std::string(bytes->begin() + static_cast<std::ptrdiff_t>(skip), bytes->end());
  }

 private:
  // A full name wins over a stem: with both "a" and "a.txt" in the archive, "a" means the first.
  // The pointer stays good for the life of the bundle, as entries_ is not changed after
  // construction.
  const Entry* Lookup(std::string_view entry) const {
    if (auto it = exact_.find(std::string(entry)); it != exact_.end()) return &entries_[it->second];
    if (auto it = stems_.find(std::string(entry)); it != stems_.end()) return &entries_[it->second];
    return nullptr;
  }

  std::string name_;
  zip_t* archive_;
  std::vector<std::uint8_t> bytes_;  // what a memory archive reads from; empty for a file
  std::vector<Entry> entries_;       // files only, in archive order
  // Both maps hold positions in entries_, not libzip's indexes.
  std::unordered_map<std::string, std::size_t> exact_;
  std::unordered_map<std::string, std::size_t> stems_;
};

// Opens the checked archive with libzip and makes sure libzip reads the same index.
std::shared_ptr<IAssetBundle> OpenChecked(std::string_view name, zip_source_t* source, const CentralDir& dir,
                                          std::vector<std::uint8_t> bytes, std::string* why) {
  zip_error_t err;
  zip_error_init(&err);
  // ZIP_CHECKCONS adds libzip's own consistency checks. On success the archive owns the source,
  // and zip_discard releases both.
  zip_t* archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &err);
  if (!archive) {
    *why = zip_error_strerror(&err);
    zip_error_fini(&err);
    // A failed open leaves the source with the caller; freeing it also closes the file it may have
    // taken over.
    zip_source_free(source);
    return nullptr;
  }
  zip_error_fini(&err);
  zip_int64_t count = zip_get_num_entries(archive, 0);
  // The negative case is tested before the cast, which would turn it into a huge count.
  if (count < 0 || static_cast<std::uint64_t>(count) != dir.entries.size()) {
    zip_discard(archive);
    *why = "its index reads two ways (entry counts differ)";
    return nullptr;
  }
  std::vector<Entry> entries;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const RawEntry& raw = dir.entries[i];
    // Raw, so that libzip does not convert the name's encoding and the stored bytes are compared.
    // BadName has refused names with a NUL, so the C string is the whole name.
    const char* n = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
    zip_stat_t st;
    if (!n || raw.name != n || zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE) || st.size != raw.size || st.comp_size != raw.compSize) {
      zip_discard(archive);
      *why = "its index reads two ways (entry " + std::to_string(i) + " differs)";
      return nullptr;
    }
    // Skipped only after it has been compared like the rest. back() is valid because BadName
    // refuses empty names.
    if (raw.name.back() == '/') continue;  // a folder
    entries.push_back(Entry{raw.name, i, raw.size});
  }
  return std::make_shared<ZipAssetBundle>(std::string(name), archive, std::move(bytes), std::move(entries));
}

}  // namespace

ZipBundleLoader::ZipBundleLoader(ZipBundleLimits limits) : limits_(limits) {}
ZipBundleLoader::~ZipBundleLoader() = default;

// Registers the bundle as the last step, so a load that fails leaves the loaded set as it was.
std::shared_ptr<IAssetBundle> ZipBundleLoader::LoadFromFile(std::string_view name, const std::string& path,
                                                            std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<IAssetBundle> {
    if (error) *error = "bundle " + std::string(name) + " from " + path + ": " + why;
    return nullptr;
  };
  if (IsLoaded(name)) return fail("a bundle of that name is already loaded");
  // One open file for the checks and for libzip, so both see the same bytes even if the path
  // is replaced meanwhile.
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return fail(std::string("cannot open: ") + std::strerror(errno));
  // Stays 0 when the length cannot be found, and ReadCentralDir then refuses the archive as too
  // short.
  std::uint64_t size = 0;
  if (fseeko(fp, 0, SEEK_END) == 0) {
    off_t end = ftello(fp);
    if (end > 0) size = static_cast<std::uint64_t>(end);
  }
  ReadAt read = [fp, size](std::uint64_t offset, std::size_t len, std::uint8_t* out) {
    if (offset > size || size - offset < len) return false;
    return len == 0 || (fseeko(fp, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, len, fp) == len);
  };
  CentralDir dir;
  std::string why;
  if (!ReadCentralDir(size, read, &dir, &why) || !CheckIndex(dir, limits_, &why)) {
    // Until a source has been made from it, fp must be closed here.
    std::fclose(fp);
    return fail(why);
  }
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* source = zip_source_filep_create(fp, 0, -1, &err);  // owns fp from here on
  if (!source) {
    // A failed create has not taken fp over.
    std::fclose(fp);
    why = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail(why);
  }
  zip_error_fini(&err);
  auto bundle = OpenChecked(name, source, dir, {}, &why);
  if (!bundle) return fail(why);
  loaded_.emplace(std::string(name), bundle);
  return bundle;
}

namespace {

// The checks and libzip's reading of an archive in memory; the bundle keeps the bytes.
std::shared_ptr<IAssetBundle> OpenMemory(std::string_view name, std::vector<std::uint8_t> bytes,
                                         const ZipBundleLimits& limits, std::string* why) {
  // Refers to bytes by reference, so it must not be called once the vector has been moved into
  // OpenChecked.
  ReadAt read = [&bytes](std::uint64_t offset, std::size_t len, std::uint8_t* out) {
    if (offset > bytes.size() || bytes.size() - offset < len) return false;
    // An empty central directory is read into an empty buffer, whose data() may be null.
    if (len > 0) std::memcpy(out, bytes.data() + offset, len);
    return true;
  };
  CentralDir dir;
  if (!ReadCentralDir(bytes.size(), read, &dir, why) || !CheckIndex(dir, limits, why)) return nullptr;
  zip_error_t err;
  zip_error_init(&err);
  // The bundle keeps the vector; moving it does not move its buffer.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!source) {
    *why = zip_error_strerror(&err);
    zip_error_fini(&err);
    return nullptr;
  }
  zip_error_fini(&err);
  return OpenChecked(name, source, dir, std::move(bytes), why);
}

}  // namespace

// Takes the bytes by value, and the bundle keeps them for as long as it lives. A name already in
// use is refused before the archive is looked at.
std::shared_ptr<IAssetBundle> ZipBundleLoader::LoadFromMemory(std::string_view name, std::vector<std::uint8_t> bytes,
                                                              std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<IAssetBundle> {
    if (error) *error = "bundle " + std::string(name) + " from memory: " + why;
    return nullptr;
  };
  if (IsLoaded(name)) return fail("a bundle of that name is already loaded");
  std::string why;
  auto bundle = OpenMemory(name, std::move(bytes), limits_, &why);
  if (!bundle) return fail(why);
  loaded_.emplace(std::string(name), bundle);
  return bundle;
}

// Runs the same checks as a load but registers nothing, so it can be used whatever is loaded. The
// bundle has an empty name, and the error is the bare reason without a prefix.
std::shared_ptr<IAssetBundle> ZipBundleLoader::Inspect(std::vector<std::uint8_t> bytes, std::string* error) const {
  std::string why;
  auto bundle = OpenMemory("", std::move(bytes), limits_, &why);
  if (!bundle && error) *error = why;
  return bundle;
}

std::shared_ptr<IAssetBundle> ZipBundleLoader::Find(std::string_view name) const {
  auto it = loaded_.find(name);
  return it == loaded_.end() ? nullptr : it->second;
}

bool ZipBundleLoader::IsLoaded(std::string_view name) const { return loaded_.find(name) != loaded_.end(); }

// Drops the loader's own reference; a caller still holding the bundle can go on reading from it.
// The name is free for another load at once.
bool ZipBundleLoader::Unload(std::string_view name) {
  auto it = loaded_.find(name);
  if (it == loaded_.end()) return false;
  loaded_.erase(it);
  return true;
}

std::vector<std::string> ZipBundleLoader::LoadedNames() const {
  std::vector<std::string> names;
  for (const auto& [n, b] : loaded_) names.push_back(n);
  return names;
}

}  // namespace platform::desktop
