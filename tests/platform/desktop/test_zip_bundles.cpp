// Zip bundles read with libzip from real archives in temp folders: good ones written by libzip,
// hostile ones written byte by byte.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/ZipBundleLoader.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::desktop::ZipBundleLoader;

// Copies by length, so text with NULs in it, such as kPng, comes through whole.
Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// One entry for WriteZip. Its data has to outlive that call's zip_close, since libzip is given a
// pointer to it and not a copy.
struct Item {
  std::string name;
  std::string data;
  zip_int32_t method = ZIP_CM_DEFLATE;
};

// Writes the items with libzip; a name ending in '/' becomes a folder.
void WriteZip(const std::string& path, const std::vector<Item>& items) {
  // A failed ASSERT here leaves only this helper: the calling test runs on with whatever is on
  // disk and has the failure recorded against it.
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr) << err;
  for (const Item& it : items) {
    // back() needs a name of at least one character; archives with an empty name are built by
    // RawZip instead.
    if (it.name.back() == '/') {
      ASSERT_GE(zip_dir_add(za, it.name.c_str(), 0), 0) << zip_strerror(za);
      continue;
    }
    // The last 0 tells libzip not to free the buffer, which still belongs to the item.
    zip_source_t* src = zip_source_buffer(za, it.data.data(), it.data.size(), 0);
    ASSERT_NE(src, nullptr);
    zip_int64_t idx = zip_file_add(za, it.name.c_str(), src, 0);
    ASSERT_GE(idx, 0) << zip_strerror(za);
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), it.method, 0), 0);
  }
  // libzip reads the sources, compresses and writes the archive here, so an error in an entry's
  // data may show up only now.
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator. A file that cannot be opened gives no bytes
  // rather than an error.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The CRC-32 that zip uses, one bit at a time with the reflected polynomial: it starts from all
// ones and is inverted at the end. "123456789" gives 0xcbf43926, and no input gives 0.
std::uint32_t Crc32(std::string_view s) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : s) {
    c ^= b;
    // 0 - (c & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Zip fields are little-endian whatever the machine. The casts drop what lies above 16 bits.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  // Low half first: 0x04034b50 goes out as 50 4b 03 04, the "PK" that opens a local header.
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
// Reads back what Put32 writes; the caller sees to it that four bytes exist from `at`. The top
// byte is made unsigned before its shift, because as an int a value of 0x80 or more would run into
// the sign bit.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A stored (uncompressed) entry that may lie about itself.
struct RawEntry {
  std::string name;
  std::string data;
  // Goes into the uncompressed size field only; the compressed size stays true, so the archive's
  // layout still adds up.
  std::uint32_t statedSize = 0xffffffffu;  // as data.size() unless set
  // An index into the same list, and of an earlier entry; -1 gives the entry its own header and
  // data.
  int sharesHeaderOf = -1;                 // points its central record at another's local header
};

// A zip archive written byte by byte, so names and sizes can be what libzip would not write.
Bytes RawZip(const std::vector<RawEntry>& entries) {
  Bytes out;
  std::vector<std::uint32_t> offsets;
  auto stated = [](const RawEntry& e) {
    return e.statedSize == 0xffffffffu ? static_cast<std::uint32_t>(e.data.size()) : e.statedSize;
  };
  for (const RawEntry& e : entries) {
    if (e.sharesHeaderOf >= 0) {
      // Offsets are filled in entry order, so only an earlier entry has one to borrow. No header
      // or data is written for this entry, yet it takes a slot so that offsets[i] still matches
      // entries[i].
      offsets.push_back(offsets[static_cast<std::size_t>(e.sharesHeaderOf)]);
      continue;
    }
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 0);  // stored
    Put16(out, 0);
    Put16(out, 0x21);  // 1980-01-01
    Put32(out, Crc32(e.data));
    Put32(out, static_cast<std::uint32_t>(e.data.size()));
    Put32(out, stated(e));
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  std::uint32_t cdStart = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    // The checksum and compressed size describe the bytes really at that offset, so they come from
    // the entry that owns them; the name and stated size remain this entry's own.
    const RawEntry& d = e.sharesHeaderOf >= 0 ? entries[static_cast<std::size_t>(e.sharesHeaderOf)] : e;
    Put32(out, 0x02014b50);
    Put16(out, 20);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0x21);
    Put32(out, Crc32(d.data));
    Put32(out, static_cast<std::uint32_t>(d.data.size()));
    Put32(out, stated(e));
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    // No extra field, no comment, disk 0 and no attributes; the zeros still have to be written, as
    // the fixed part of a central record is 46 bytes.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, offsets[i]);
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  std::uint32_t cdSize = static_cast<std::uint32_t>(out.size()) - cdStart;
  // The end record, by which a reader finds the directory: two disk numbers, the entry count for
  // this disk and overall, the directory's size and start, and a comment length of 0. It takes 22
  // bytes.
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, cdSize);
  Put32(out, cdStart);
  Put16(out, 0);
  return out;
}

// Ignores case, so "crc" matches "CRC". An empty word is found in any text, which lets a table row
// leave its reason open.
bool Mentions(const std::string& text, std::string_view word) {
  auto lower = [](std::string s) {
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(text).find(lower(std::string(word))) != std::string::npos;
}

// The length is given because the literal holds NULs: without it the string would end after the 8
// signature bytes. 8 + 4 for the chunk length + 4 for "IHDR" make 16.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST(ZipBundleTest, ReadsEntriesByExactAndExtensionlessName) {
  testsupport::TempDir dir;
  std::string path = dir.File("12.zip");
  WriteZip(path, {{"questions.txt", "\xEF\xBB\xBFWhat is it?\ncat\n"},
                  {"cat.png", kPng, ZIP_CM_STORE},
                  {"pics/", ""},
                  {"pics/dog.png", "png dog"},
                  {"pics/dog.jpg", "jpg dog"},
                  {"cat", "the exact name wins"}});
  ZipBundleLoader loader;
  std::string error;
  auto bundle = loader.LoadFromFile("12", path, &error);
  ASSERT_NE(bundle, nullptr) << error;
  EXPECT_EQ(bundle->Name(), "12");
  // Archive order, not sorted, and the folder entry "pics/" is left out.
  EXPECT_EQ(bundle->EntryNames(),
            (std::vector<std::string>{"questions.txt", "cat.png", "pics/dog.png", "pics/dog.jpg", "cat"}));

  struct Case {
    const char* asked;
    std::string bytes;
  } cases[] = {
      {"cat.png", kPng},           {"cat", "the exact name wins"},
      {"pics/dog", "png dog"},                                                       // the first in archive order
      {"pics/dog.jpg", "jpg dog"}, {"questions", "\xEF\xBB\xBFWhat is it?\ncat\n"},  // bytes as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_TRUE(bundle->Contains(c.asked));
    auto bytes = bundle->ReadBytes(c.asked, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(*bytes, ToBytes(c.bytes));
  }
  // The text read drops the UTF-8 byte order mark that the byte read above kept.
  EXPECT_EQ(bundle->ReadText("questions.txt", &error), "What is it?\ncat\n");

  // A prefix, a name without its folder, a folder with and without its slash, an extension too
  // many, and nothing: leaving out the extension is the only shortcut a lookup accepts.
  for (const char* missing : {"ca", "dog", "pics", "pics/", "questions.txt.png", ""}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(bundle->Contains(missing));
    error.clear();
    EXPECT_FALSE(bundle->ReadText(missing, &error));
    EXPECT_TRUE(Mentions(error, "no entry")) << error;
  }
}

TEST(ZipBundleTest, NameIsTakenUntilUnloadedAndOldHandlesStayReadable) {
  testsupport::TempDir dir;
  std::string path = dir.File("icons.zip");
  WriteZip(path, {{"star.png", "old star"}});
  ZipBundleLoader loader;
  std::string error;
  auto old = loader.LoadFromFile("icons", path, &error);
  ASSERT_NE(old, nullptr) << error;
  EXPECT_EQ(loader.Find("icons"), old);

  EXPECT_EQ(loader.LoadFromFile("icons", path, &error), nullptr);
  EXPECT_TRUE(Mentions(error, "already loaded")) << error;
  // Names are shared between the two ways of loading, so bytes in memory cannot take a name held
  // by a file.
  EXPECT_EQ(loader.LoadFromMemory("icons", ReadFile(path), &error), nullptr);
  EXPECT_TRUE(Mentions(error, "already loaded")) << error;

  // A re-download replaces the file; the old handle still reads the archive it opened.
  std::string fresh = dir.File("icons.zip.new");
  WriteZip(fresh, {{"star.png", "new star"}, {"moon.png", "moon"}});
  // The rename changes which file the path names; it writes nothing into the first archive.
  std::filesystem::rename(fresh, path);

  EXPECT_TRUE(loader.Unload("icons"));
  EXPECT_FALSE(loader.Unload("icons"));
  EXPECT_FALSE(loader.IsLoaded("icons"));
  EXPECT_EQ(loader.Find("icons"), nullptr);

  auto renewed = loader.LoadFromFile("icons", path, &error);
  ASSERT_NE(renewed, nullptr) << error;
  EXPECT_EQ(renewed->ReadText("star", &error), "new star");
  EXPECT_EQ(old->ReadText("star", &error), "old star");
  EXPECT_FALSE(old->Contains("moon"));
  // The old handle can still be read but is no longer listed: the name belongs to the renewed
  // bundle.
  EXPECT_EQ(loader.LoadedNames(), std::vector<std::string>{"icons"});
}

TEST(ZipBundleTest, RefusesWhatIsNotAReadableArchive) {
  testsupport::TempDir dir;
  WriteZip(dir.File("good.zip"), {{"questions.txt", std::string(3000, 'q')}, {"a.png", "a"}});
  // A zip is read from its end record, the last 22 bytes here. Half the archive has lost it, and
  // one byte less cuts its comment length field in two.
  Bytes good = ReadFile(dir.File("good.zip"));
  struct Case {
    const char* label;
    Bytes bytes;
  } cases[] = {
      {"empty file", {}},
      {"text", ToBytes("questions: what is a cat?\n")},
      {"first half of an archive", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"archive without its last byte", Bytes(good.begin(), good.end() - 1)},
  };
  ZipBundleLoader loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = dir.File("case.zip");
    WriteFile(path, c.bytes);
    std::string error;
    EXPECT_EQ(loader.LoadFromFile("5", path, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Cleared so that the file load's message cannot pass for the memory load's.
    error.clear();
    EXPECT_EQ(loader.LoadFromMemory("5", c.bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_EQ(loader.LoadFromFile("5", dir.File("missing.zip"), &error), nullptr);
  EXPECT_TRUE(Mentions(error, "missing.zip")) << error;
  // A refused load leaves nothing registered, which is also why each case above could ask for the
  // same name "5".
  EXPECT_TRUE(loader.LoadedNames().empty());
}

TEST(ZipBundleTest, RefusesHostileArchivesWhole) {
  // Ten bytes stated as 65 MiB, or five entries adding up to 300 MiB, break the 1000:1 ratio too,
  // so the expected words tie those rows to the size limit. The ratio's own row states 2 MiB,
  // about 209,715:1, and stays under both sizes.
  const std::string ten = "0123456789";
  struct Case {
    const char* label;
    std::vector<RawEntry> entries;
    const char* reason;             // empty: the archive is sound and loads
    // 30 is the first byte of the first entry's name, right after the fixed part of its local
    // header; 0 leaves the archive alone.
    std::size_t renameLocalAt = 0;  // when set, the local header's name there is changed
  } cases[] = {
      {"sound archive written the same way", {{"questions.txt", "hello"}, {"sub/cat.png", kPng}}, ""},
      {"duplicate names", {{"a.txt", "one"}, {"a.txt", "two"}}, "two entries are named"},
      {"parent folder", {{"ok.txt", "x"}, {"../x", "x"}}, "\"..\""},
      {"parent folder inside", {{"pics/../../x.png", "x"}}, "\"..\""},
      {"absolute path", {{"/abs", "x"}}, "absolute"},
      {"drive letter", {{"C:/x.png", "x"}}, "drive letter"},
      {"backslash", {{"a\\b", "x"}}, "backslash"},
      {"NUL in a name", {{std::string("a.png\0../../x", 13), "x"}}, "NUL"},
      {"empty name", {{"", "x"}}, "empty name"},
      {"one entry stated above 64 MiB", {{"big.png", ten, 65u << 20}}, "above the limit"},
      {"total stated above 256 MiB",
       {{"1", ten, 60u << 20},
        {"2", ten, 60u << 20},
        {"3", ten, 60u << 20},
        {"4", ten, 60u << 20},
        {"5", ten, 60u << 20}},
       "total"},
      {"expands above 1000:1", {{"bomb.png", ten, 2u << 20}}, "expands"},
      {"two names on one stored stream", {{"a.png", ten}, {"b.png", ten, 0xffffffffu, 0}}, "overlaps"},
      {"local header disagrees with the index", {{"a.png", ten}}, "inconsistent", 30},
  };
  testsupport::TempDir dir;
  ZipBundleLoader loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes bytes = RawZip(c.entries);
    // 'a' (0x61) becomes 'b' (0x62), so the local header says "b.png" while the central directory
    // says "a.png".
    if (c.renameLocalAt) bytes[c.renameLocalAt] ^= 0x03;
    std::string path = dir.File("hostile.zip");
    WriteFile(path, bytes);
    std::string fileError, memoryError;
    auto fromFile = loader.LoadFromFile("f", path, &fileError);
    auto fromMemory = loader.LoadFromMemory("m", bytes, &memoryError);
    // The control row: it shows that RawZip's archives load when nothing in them lies, so the
    // refusals below come from the lie and not from the builder.
    if (*c.reason == '\0') {
      ASSERT_NE(fromFile, nullptr) << fileError;
      ASSERT_NE(fromMemory, nullptr) << memoryError;
      EXPECT_EQ(fromFile->ReadText("questions", &fileError), "hello") << fileError;
      EXPECT_EQ(fromMemory->ReadBytes("sub/cat", &memoryError), ToBytes(kPng)) << memoryError;
    } else {
      EXPECT_EQ(fromFile, nullptr);
      EXPECT_EQ(fromMemory, nullptr);
      EXPECT_TRUE(Mentions(fileError, c.reason)) << fileError;
      EXPECT_TRUE(Mentions(memoryError, c.reason)) << memoryError;
    }
    // Frees both names for the next row, which would otherwise be refused as already loaded after
    // a row that loads. After a refusal there is nothing to unload, and the result is ignored.
    loader.Unload("f");
    loader.Unload("m");
  }
}

TEST(ZipBundleTest, DamagedEntryFailsAloneWithReason) {
  struct Case {
    const char* label;
    zip_int32_t method;
    const char* reason;
  } cases[] = {
      {"stored", ZIP_CM_STORE, "crc"},
      {"deflated", ZIP_CM_DEFLATE, ""},  // zlib or the CRC notices, depending on the byte
  };
  std::string body;
  // The numbers jump about (0, 919, 838, ...) so that deflate leaves a stream long enough to have
  // a middle worth damaging.
  for (int i = 0; i < 400; ++i) body += "line " + std::to_string(i * 7919 % 1000) + " of the questions\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempDir dir;
    std::string path = dir.File("7.zip");
    WriteZip(path, {{"a.txt", body, c.method}, {"b.txt", "still fine"}});
    Bytes bytes = ReadFile(path);
    // Flip a byte in the middle of a.txt's stored data, found through its local header.
    ASSERT_EQ(Get32(bytes, 0), 0x04034b50u);
    // Offset 18 is the compressed size in the local header. The check below that it is above 10
    // also stops the test if the header holds 0 there.
    std::uint32_t comp = Get32(bytes, 18);
    // The data follows the 30 fixed bytes, the name (length at 26) and the extra field (length at
    // 28): with "a.txt" and no extra field, 35.
    std::size_t dataAt = 30 + (bytes[26] | bytes[27] << 8) + (bytes[28] | bytes[29] << 8);
    ASSERT_GT(comp, 10u);
    // XOR with a non-zero value is sure to change the byte. The headers stay intact, so the
    // archive still opens and the damage shows only when the entry is read.
    bytes[dataAt + comp / 2] ^= 0x5a;
    WriteFile(path, bytes);

    ZipBundleLoader loader;
    std::string error;
    // Both loads run before the first pass of the loop, hence the two different names.
    for (auto bundle : {loader.LoadFromFile("f", path, &error), loader.LoadFromMemory("m", bytes, &error)}) {
      ASSERT_NE(bundle, nullptr) << error;
      error.clear();
      EXPECT_FALSE(bundle->ReadBytes("a.txt", &error));
      EXPECT_TRUE(Mentions(error, "a.txt")) << error;
      EXPECT_TRUE(Mentions(error, c.reason)) << error;
      // The reason is optional: a null pointer is accepted even when the read fails.
      EXPECT_FALSE(bundle->ReadText("a", nullptr));
      EXPECT_EQ(bundle->ReadText("b", &error), "still fine") << error;
    }
  }
}

TEST(ZipBundleTest, LoadFromMemoryReadsLikeLoadFromFile) {
  std::string noisy;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same bytes on each run. The top byte
    // is taken because the low bits of such a generator repeat after short periods; the result
    // hardly compresses.
    x = x * 1103515245u + 12345u;
    noisy += static_cast<char>(x >> 24);
  }
  testsupport::TempDir dir;
  std::string path = dir.File("promos.zip");
  WriteZip(path, {{"promo1.png", noisy},
                  {"promo2.png", noisy.substr(0, 1000), ZIP_CM_STORE},
                  {"empty.txt", ""},
                  {"text/en.txt", std::string(100000, 'e')}});
  ZipBundleLoader loader;
  std::string error;
  auto fromFile = loader.LoadFromFile("file", path, &error);
  ASSERT_NE(fromFile, nullptr) << error;
  auto fromMemory = loader.LoadFromMemory("memory", ReadFile(path), &error);
  ASSERT_NE(fromMemory, nullptr) << error;
  ASSERT_EQ(fromFile->EntryNames(), fromMemory->EntryNames());
  for (const std::string& name : fromFile->EntryNames()) {
    SCOPED_TRACE(name);
    auto a = fromFile->ReadBytes(name, &error);
    auto b = fromMemory->ReadBytes(name, &error);
    ASSERT_TRUE(a && b) << error;
    EXPECT_EQ(*a, *b);
  }
  // Compared with the source as well, since two reads that were wrong in the same way would agree
  // with each other.
  EXPECT_EQ(fromMemory->ReadBytes("promo1", &error), ToBytes(noisy));
  EXPECT_EQ(loader.LoadedNames(), (std::vector<std::string>{"file", "memory"}));
}

// An archive with no entries (a bundle of no pictures) loads empty both ways. Its central
// directory is empty, so the in-memory read copies nothing; under UBSan a copy into the empty
// buffer's null pointer fails this test.
TEST(ZipBundleTest, EmptyArchiveLoadsWithNoEntries) {
  const Bytes empty = RawZip({});
  // Nothing but the end record, with a directory size and start of 0.
  ASSERT_EQ(empty.size(), 22u);
  testsupport::TempDir dir;
  const std::string path = dir.File("empty.zip");
  WriteFile(path, empty);
  ZipBundleLoader loader;
  std::string error;
  auto fromMemory = loader.LoadFromMemory("memory", empty, &error);
  ASSERT_NE(fromMemory, nullptr) << error;
  auto fromFile = loader.LoadFromFile("file", path, &error);
  ASSERT_NE(fromFile, nullptr) << error;
  for (const auto& bundle : {fromMemory, fromFile}) {
    EXPECT_TRUE(bundle->EntryNames().empty());
    EXPECT_FALSE(bundle->Contains("questions.txt"));
    EXPECT_FALSE(bundle->ReadBytes("questions.txt", &error));
  }
}

}  // namespace
