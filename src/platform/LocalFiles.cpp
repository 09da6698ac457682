/*
 * Reads, appends to and opens entries of a folder by looking at the entry's kind without following
 * it, then opening it with flags that refuse a link. The file functions then check the kind once
 * more on the open descriptor, since the name may point elsewhere by then. The path form of
 * ReadLocalFile runs through the folder form, and MakeLocalFolder ends in OpenLocalFolder.
 * Descriptors returned by the two folder functions belong to the caller; those opened for reading
 * or appending close on return.
 */
#include "platform/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string Errno(int err) { return std::strerror(err); }

// Closes on scope exit.
struct Fd {
  // -1 means nothing is held, so a failed open stored here leaves the destructor with nothing to
  // close.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// A regular file gets a name too, because OpenLocalFolder builds "a file, not a folder" from it.
std::string FileKind(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return S_ISREG(mode) ? "a file" : "not a regular file";
}

LocalFileRead ReadLocalFile(const std::string& path, std::uint64_t maxBytes) {
  return ReadLocalFile(AT_FDCWD, path, maxBytes);
}

LocalFileRead ReadLocalFile(int folder, const std::string& name, std::uint64_t maxBytes) {
  LocalFileRead r;
  // Clears the bytes gathered so far, so a failed result never carries part of a file.
  auto fail = [&r](LocalFileStatus status, std::string why) {
    r.status = status;
    r.why = std::move(why);
    r.bytes.clear();
    return r;
  };
  auto tooLarge = [&](std::uint64_t size) {
    return fail(LocalFileStatus::TooLarge,
                std::to_string(size) + " bytes, above the limit of " + std::to_string(maxBytes));
  };
  // Looked at first, unfollowed: a FIFO or a device is never opened at all.
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? fail(LocalFileStatus::Missing, "not there") : fail(LocalFileStatus::Failed, Errno(errno));
  if (S_ISLNK(st.st_mode)) return fail(LocalFileStatus::NotRegular, "a link, not followed");
  if (!S_ISREG(st.st_mode)) return fail(LocalFileStatus::NotRegular, FileKind(st.st_mode) + ", not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return tooLarge(static_cast<std::uint64_t>(st.st_size));
  // It may have been swapped meanwhile: the open follows no link and cannot block, and the
  // descriptor is looked at again.
  Fd in{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (in.fd < 0) {
    // With O_NOFOLLOW, a link that took the name after the first look makes the open fail with
    // ELOOP.
    if (errno == ELOOP) return fail(LocalFileStatus::NotRegular, "a link, not followed");
    return errno == ENOENT ? fail(LocalFileStatus::Missing, "not there") : fail(LocalFileStatus::Failed, Errno(errno));
  }
  // From here the kind and size are those of the file really opened, whatever the name stands for
  // now.
  if (::fstat(in.fd, &st) != 0) return fail(LocalFileStatus::Failed, Errno(errno));
  if (!S_ISREG(st.st_mode)) return fail(LocalFileStatus::NotRegular, FileKind(st.st_mode) + ", not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return tooLarge(static_cast<std::uint64_t>(st.st_size));
  // Never more than the bound, even when the file grows while it is read.
  r.bytes.resize(static_cast<size_t>(st.st_size));
  // Bytes read so far; the rest of the buffer is only room for the next read.
  size_t have = 0;
  for (;;) {
    // A full buffer doesn't prove the end of the file, so it grows by up to 4096 bytes, but never
    // past one byte over the limit. With a limit of 10 and a 10-byte file, the buffer grows to 11
    // and the next read returns 0: accepted. Had the file grown meanwhile, the 11th byte would
    // fill the buffer and the result would be TooLarge.
    if (have == r.bytes.size()) {
      if (r.bytes.size() > maxBytes) return tooLarge(r.bytes.size());
      r.bytes.resize(static_cast<size_t>(std::min<std::uint64_t>(maxBytes + 1, r.bytes.size() + 4096)));
    }
    const ssize_t n = ::read(in.fd, r.bytes.data() + have, r.bytes.size() - have);
    // A signal interrupted the read before it took anything; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(LocalFileStatus::Failed, Errno(errno));
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) return tooLarge(have);
  // Cuts off the unused room, which also covers a file that shrank after its size was taken.
  r.bytes.resize(have);
  r.status = LocalFileStatus::Ok;
  return r;
}

int OpenLocalFolder(const std::string& path, std::string* why, int* err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  // Saved at once, because the lstat and the string work below may change errno.
  const int e = errno;
  if (err) *err = e;
  if (why) {
    struct stat st {};
    // A link can be reported under either code, so a second look at the path tells it from a file
    // or another kind.
    if ((e == ELOOP || e == ENOTDIR) && ::lstat(path.c_str(), &st) == 0)
      *why = S_ISLNK(st.st_mode) ? "a link, not followed" : FileKind(st.st_mode) + ", not a folder";
    else *why = Errno(e);
  }
  return -1;
}

int MakeLocalFolder(const std::string& path, std::string* why) {
  // An existing entry is no error yet: the open below decides whether it is a folder.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    if (why) *why = Errno(errno);
    return -1;
  }
  return OpenLocalFolder(path, why);
}

bool AppendLocalFile(int folder, const std::string& name, std::string_view bytes, std::uint64_t maxBytes,
                     std::string* why) {
  auto fail = [why](std::string what) {
    if (why) *why = std::move(what);
    return false;
  };
  // Only a regular file or nothing: a FIFO or a device is never opened.
  struct stat st {};
  // A missing entry passes this check, as the open below creates it.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return fail(name + " is a link, not followed");
    if (!S_ISREG(st.st_mode)) return fail(name + " is " + FileKind(st.st_mode) + ", not a regular file");
  } else if (errno != ENOENT) {
    return fail(name + ": " + Errno(errno));
  }
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Fd out{::openat(folder, name.c_str(), kFlags, 0644)};
  if (out.fd < 0) return fail(name + (errno == ELOOP ? std::string(" is a link, not followed") : ": " + Errno(errno)));
  if (::fstat(out.fd, &st) != 0) return fail(name + ": " + Errno(errno));
  if (!S_ISREG(st.st_mode)) return fail(name + " is " + FileKind(st.st_mode) + ", not a regular file");
  // With a limit of 100, a 90-byte file takes 10 more bytes but is set aside for 20. An empty file
  // is never set aside, so one append larger than the limit is still written whole.
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) + bytes.size() > maxBytes) {
    // Full: kept as the previous one, and a new file started.
    if (::renameat(folder, name.c_str(), folder, (name + ".1").c_str()) != 0)
      return fail("cannot set " + name + " aside: " + Errno(errno));
    ::close(out.fd);
    // The old descriptor still refers to the renamed file, hence the new open. O_EXCL makes it
    // fail if something has taken the name since the rename.
    out.fd = ::openat(folder, name.c_str(), kFlags | O_EXCL, 0644);
    if (out.fd < 0) return fail(name + ": " + Errno(errno));
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  // A write may take only part of the bytes, so the loop goes on with the rest. After an error,
  // what was already written stays in the file.
  while (left > 0) {
    const ssize_t n = ::write(out.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write " + name + ": " + Errno(errno));
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
