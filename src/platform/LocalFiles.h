#pragma once
// Files of the data folder that another program (or person) may have put there: read, appended
// and listed without ever following a link, without opening a FIFO or a device in a way that
// blocks (or at all), and never reading more than a bound. What is not a regular file is refused
// with its kind named, so the caller can say why and go on.
//
// A name given with a folder descriptor is one entry of that folder (the *at calls); with
// AT_FDCWD it is a path whose last part is not followed (the folders above it are the caller's).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class LocalFileStatus { Ok, Missing, NotRegular, TooLarge, Failed };

struct LocalFileRead {
  LocalFileStatus status = LocalFileStatus::Failed;
  std::string bytes;  // Ok: the whole file
  std::string why;    // otherwise: what it is or what failed ("a link, not followed", "a FIFO", ...)
  bool Ok() const { return status == LocalFileStatus::Ok; }
};

// The whole regular file, when it holds at most `maxBytes`. Its type is looked at before it is
// opened (a FIFO or a device is never opened) and again on the open descriptor.
LocalFileRead ReadLocalFile(int folder, const std::string& name, std::uint64_t maxBytes);
LocalFileRead ReadLocalFile(const std::string& path, std::uint64_t maxBytes);

// Opens the folder at `path` for the *at calls (read-only, close-on-exec), refusing a link at its
// last part; -1 with why (ENOENT when it is not there, for callers that treat that as "none").
int OpenLocalFolder(const std::string& path, std::string* why, int* err = nullptr);

// Makes the folder `path` (0755) when it is missing and opens it as OpenLocalFolder does; a link
// or a file of that name is refused, never replaced.
int MakeLocalFolder(const std::string& path, std::string* why);

// Appends `bytes` to the regular file `name` of `folder`, made (0644) when missing, never through
// a link. A file that would grow past `maxBytes` first becomes "<name>.1" (replacing an older
// one) and a new file is started, as the error log does. False with why when it is not a regular
// file or cannot be written.
bool AppendLocalFile(int folder, const std::string& name, std::string_view bytes, std::uint64_t maxBytes,
                     std::string* why);

// "a link", "a FIFO", "a folder", "a device", "a socket" or "not a regular file": for messages.
std::string FileKind(mode_t mode);

}  // namespace platform
