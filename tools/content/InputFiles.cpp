#include "InputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/LocalFiles.h"

namespace pellumo::content {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens `path` for reading when it is a regular file; -1 with the status and why otherwise.
int OpenRegular(const std::filesystem::path& path, InputStatus* status, std::string* why, struct stat* st) {
  *status = InputStatus::Refused;
  // What the name leads to, before anything is opened: a FIFO or a device never is.
  if (::stat(path.c_str(), st) != 0) {
    if (errno == ENOENT) *status = InputStatus::Missing;
    *why = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *why = platform::FileKind(st->st_mode) + ", not a regular file";
    return -1;
  }
  // Swapped meanwhile for a FIFO, the open still cannot block, and the descriptor tells.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) *status = InputStatus::Missing;
    *why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    *why = platform::FileKind(st->st_mode) + ", not a regular file";
    ::close(fd);
    return -1;
  }
  *status = InputStatus::Ok;
  return fd;
}

}  // namespace

InputStatus ReadInputFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string* bytes,
                          std::string* why) {
  bytes->clear();
  InputStatus status;
  struct stat st {};
  Fd in{OpenRegular(path, &status, why, &st)};
  if (in.fd < 0) return status;
  auto tooLarge = [&](std::uint64_t size) {
    bytes->clear();
    *why = std::to_string(size) + " bytes; at most " + std::to_string(maxBytes);
    return InputStatus::Refused;
  };
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return tooLarge(static_cast<std::uint64_t>(st.st_size));
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    if (have == bytes->size()) {
      // Past its size (it grows while read): never more than the bound.
      if (have > maxBytes) return tooLarge(have);
      bytes->resize(static_cast<size_t>(std::min<std::uint64_t>(maxBytes + 1, have + 65536)));
    }
    const ssize_t n = ::read(in.fd, bytes->data() + have, bytes->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      bytes->clear();
      return InputStatus::Refused;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) return tooLarge(have);
  bytes->resize(have);
  return InputStatus::Ok;
}

std::string CheckInputFile(const std::filesystem::path& path) {
  InputStatus status;
  std::string why;
  struct stat st {};
  Fd in{OpenRegular(path, &status, &why, &st)};
  return in.fd >= 0 ? std::string() : why;
}

}  // namespace pellumo::content
