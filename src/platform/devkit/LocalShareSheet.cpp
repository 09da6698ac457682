/*
 * Each share becomes a numbered copy of its attachment plus one JSON line in the log. The folder
 * is opened once, and the copy and the log are then reached through that descriptor. The copy
 * comes first, because the line has to carry the name it ended up with. A counter shared between
 * calls gives the first number to try, and the folder's contents decide the final one.
 */
#include "platform/devkit/LocalShareSheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/JsonText.h"
#include "platform/LocalFiles.h"

namespace platform::devkit {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies the regular file at `from` into a new entry `name` of `folder` (never an existing one,
// never through a link). EEXIST in `*err` when the name is taken; false with why otherwise.
bool CopyIn(const std::string& from, int folder, const std::string& name, std::uint64_t maxBytes, int* err,
            std::string* why) {
  *err = 0;
  // O_NONBLOCK lets the open of a pipe with no writer return instead of waiting; the type check
  // below then turns it away. Type and size are read from the open descriptor, so they describe
  // the very file that gets copied.
  Fd in{::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = FileKind(st.st_mode) + ", not a regular file";
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    *why = std::to_string(st.st_size) + " bytes, above the limit of " + std::to_string(maxBytes);
    return false;
  }
  Fd out{::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644)};
  if (out.fd < 0) {
    *err = errno;
    *why = std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  std::uint64_t copied = 0;
  // O_EXCL proved that this call created the entry, so removing the half-written copy cannot
  // delete an older share.
  auto abandon = [&](std::string what) {
    *why = std::move(what);
    ::unlinkat(folder, name.c_str(), 0);
    return false;
  };
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(std::strerror(errno));
    if (n == 0) return true;
    copied += static_cast<std::uint64_t>(n);
    // The size check above was a snapshot and the file may still be growing, so the bytes really
    // read are counted too. Exactly maxBytes passes.
    if (copied > maxBytes) return abandon("it grew past the limit of " + std::to_string(maxBytes) + " bytes");
    // A write may take only part of the buffer: of 65536 bytes it may accept 40000, and the next
    // pass sends the remaining 25536.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return abandon(std::strerror(errno));
      done += w;
    }
  }
}

}  // namespace

bool LocalShareSheet::Share(const NativeShare& share, std::string* result) {
  auto fail = [result](std::string why) {
    if (result) *result = std::move(why);
    return false;
  };
  std::error_code ec;
  const std::filesystem::path folderPath(folder_);
  if (folderPath.has_parent_path()) std::filesystem::create_directories(folderPath.parent_path(), ec);
  std::string why;
  Fd folder{MakeLocalFolder(folder_, &why)};
  if (folder.fd < 0) return fail("cannot use " + folder_ + ": " + why);
  std::string file;
  if (!share.imagePath.empty()) {
    const std::string ext = std::filesystem::path(share.imagePath).extension().string();
    // Numbered after what the folder holds already, so a new run never overwrites an old share.
    for (int n = count_ + 1;; ++n) {
      const std::string name = "share-" + std::to_string(n) + ext;
      int err = 0;
      if (CopyIn(share.imagePath, folder.fd, name, kMaxAttachmentBytes, &err, &why)) {
        file = name;
        count_ = n;
        break;
      }
      // Only a taken name moves on to the next number. With share-1.png and share-2.png present
      // and count_ at 0, a PNG is kept as share-3.png and count_ becomes 3.
      if (err != EEXIST) return fail("cannot keep " + share.imagePath + ": " + why);
    }
  }
  std::string line = "{\"text\":";
  AppendJsonString(line, share.text);
  line += ",\"subject\":";
  AppendJsonString(line, share.subject);
  line += ",\"file\":";
  AppendJsonString(line, file);
  line += "}\n";
  if (!AppendLocalFile(folder.fd, "shares.jsonl", line, kMaxLogBytes, &why))
    return fail("cannot append to " + folder_ + "/shares.jsonl: " + why);
  // A share with a file has already moved count_ in the loop.
  if (file.empty()) ++count_;
  if (result) *result = "devkit";
  return true;
}

}  // namespace platform::devkit
