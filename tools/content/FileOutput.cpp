/*
 * Puts build output on disk so that a reader of a target path sees the old bytes or the new ones,
 * not a half-written file. Staging compares the bytes with what is there and, if they differ,
 * writes them to a temporary file beside the target; committing renames that file over it. The two
 * steps are separate so that a caller can stage many files and commit them once all are good. The
 * clean-up pass recognises leftovers by the same temporary-name pattern, so it must not run while
 * staged files await their commit, unless their names are in its keep set.
 */
#include "FileOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

#include "InputFiles.h"

namespace pellumo::content {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMark = ".tmp-";

// A failed read counts as different, so the file is written again rather than reported.
bool SameBytes(const fs::path& path, const std::string& bytes) {
  // Only the builder's own kind of output counts: a regular file, not a link to one elsewhere.
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  std::string have, why;
  return ReadInputFile(path, bytes.size(), &have, &why) == InputStatus::Ok && have == bytes;
}

// Nineteen digits is the length of the largest int64_t, 9223372036854775807. "0" and "007" are
// refused.
bool IsDecimalId(std::string_view s) {
  return !s.empty() && s.size() <= 19 && s.front() != '0' &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

fs::path StagingName(const fs::path& path) {
  // Beside the target, so the rename stays within one file system; the process, thread and a
  // count keep two builds (or two threads of one) from sharing a temporary name.
  static std::atomic<unsigned long> counter{0};
  fs::path tmp = path;
  tmp += std::string(kTempMark) + std::to_string(::getpid()) + "-" +
         std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 1000000007ul) +
         std::to_string(counter.fetch_add(1));
  return tmp;
}

// Sets `staged` only when the result is Written; the caller then owns that temporary file and must
// commit or delete it.
WriteResult StageFile(const fs::path& path, const std::string& bytes, fs::path* staged, std::string* error) {
  if (SameBytes(path, bytes)) return WriteResult::Unchanged;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    if (error) *error = path.parent_path().string() + ": " + ec.message();
    return WriteResult::Failed;
  }
  // Made new: whatever already has that name (a link, a FIFO) is not written through.
  const fs::path tmp = StagingName(path);
  auto failed = [&](const std::string& why) {
    ::unlink(tmp.c_str());
    if (error) *error = path.string() + ": " + why;
    return WriteResult::Failed;
  };
  ::unlink(tmp.c_str());  // a leftover of this very name, from a killed build
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
    return WriteResult::Failed;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next pass offers the
    // remaining 6.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return failed(std::string("cannot be written (") + std::strerror(err) + ")");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so the file counts as staged only after
  // this succeeds.
  if (::close(fd) != 0) return failed(std::string("cannot be written (") + std::strerror(errno) + ")");
  *staged = tmp;
  return WriteResult::Written;
}

// On failure the staged file is deleted and `path` keeps its earlier content.
bool CommitStaged(const fs::path& staged, const fs::path& path, std::string* error) {
  std::error_code ec;
  fs::rename(staged, path, ec);
  if (!ec) return true;
  ::unlink(staged.c_str());
  if (error) *error = path.string() + ": " + ec.message();
  return false;
}

WriteResult WriteFileAtomically(const fs::path& path, const std::string& bytes, std::string* error) {
  fs::path staged;
  const WriteResult r = StageFile(path, bytes, &staged, error);
  if (r != WriteResult::Written) return r;
  return CommitStaged(staged, path, error) ? WriteResult::Written : WriteResult::Failed;
}

// "icons.manifest.tmp-4242-987" passes: the tail splits into 4242 and 987, then the mark and
// ".manifest" are cut, leaving "icons". "bootupData.txt" must match whole, so it has no manifest
// form.
bool IsBuilderOutputName(const std::string& name, bool shipped) {
  std::string_view n = name;
  // A temporary name: "<output name>.tmp-<pid>-<thread>".
  if (const size_t mark = n.find(kTempMark); mark != std::string_view::npos) {
    const std::string_view tail = n.substr(mark + kTempMark.size());
    const size_t dash = tail.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view pid = tail.substr(0, dash), thread = tail.substr(dash + 1);
    if (!IsDecimalId(pid) || thread.empty() ||
        !std::all_of(thread.begin(), thread.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    n = n.substr(0, mark);
  }
  if (shipped && n == "bootupData.txt") return true;
  if (n.ends_with(".manifest")) n.remove_suffix(std::string_view(".manifest").size());
  return n == "icons" || n == "promos" || IsDecimalId(n);
}

// Returns how many files were removed. A missing folder is no error; a failed removal sets
// `error`, and the rest are still tried.
int RemoveStaleOutputs(const fs::path& dir, const std::set<std::string>& keep, bool shipped, std::string* error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && error) *error = dir.string() + ": not removing stale files (" + std::strerror(errno) + ")";
    return 0;
  }
  // The stream takes over the descriptor: closedir closes it, and until then the calls relative to
  // `fd` stay on this folder even if its path is replaced.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return 0;
  }
  // Collected first, so that nothing is deleted while the folder is being read.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!IsBuilderOutputName(name, shipped) || keep.count(name)) continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) stale.push_back(name);
  }
  int removed = 0;
  for (const std::string& name : stale) {
    if (::unlinkat(fd, name.c_str(), 0) == 0) ++removed;
    else if (errno != ENOENT && error) *error = (dir / name).string() + ": " + std::strerror(errno);
  }
  ::closedir(d);
  return removed;
}

}  // namespace pellumo::content
