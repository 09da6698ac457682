/*
 * Replaces files by filling a hidden temporary file beside the target, syncing it, renaming it
 * over the target and syncing the folder. The single writer does these steps in turn on its
 * caller's thread. The batch gives each file a writer and, where it can, a thread that copies and
 * syncs; Commit joins before renaming, while Place renames as soon as the copy has ended and
 * leaves the joining to Seal. A writer's open descriptor and non-empty temporary name mark what it
 * still has to clean up, so each step that hands one on clears it first.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kTempMarker = "XXXXXX";

// The part before the last slash, in a form that can be opened: "a/b.txt" gives "a", "/b.txt"
// gives "/", and a bare "b.txt" gives ".", the working directory.
std::string Folder(const std::string& path) {
  const auto cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string Name(const std::string& path) {
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Why(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

// For "data/a.json" the pattern is "data/.a.json.XXXXXX.tmp". Sharing the target's folder keeps
// the later rename within one directory.
AtomicFileWriter::AtomicFileWriter(std::string targetPath) : target_(std::move(targetPath)) {
  // ".<name>.XXXXXX.tmp": hidden, recognisable, unique per writer.
  std::string pattern =
      Folder(target_) + "/." + Name(target_) + "." + std::string(kTempMarker) + std::string(kTempSuffix);
  // mkostemps writes the chosen name over the X's, so it needs a writable, null-terminated copy;
  // the suffix length tells it where the X's end.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemps(buffer.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
  if (fd < 0) {
    error_ = Why("cannot create a temporary file for", target_, errno);
    return;
  }
  fd_ = fd;
  temp_ = buffer.data();
  // mkstemp makes the file private to the owner; content files are ordinary files.
  fchmod(fd_, 0644);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// The message is complete before Discard runs, because Discard clears the temporary name that it
// often quotes and its system calls may change errno.
void AtomicFileWriter::Fail(std::string what) {
  error_ = std::move(what);
  Discard();
}

// Can be repeated: each resource is marked as gone once released. The error text is kept, so the
// reason can still be read afterwards.
void AtomicFileWriter::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  // One write may take fewer bytes than asked, so the loop moves on by what was accepted. A size
  // of zero succeeds without a call.
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(Why("cannot write", temp_, errno));
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::WriteFrom(int in, const std::string& from) {
  if (fd_ < 0) return false;
  // Within the kernel first: no copy through this process's memory.
  for (;;) {
    // Null offsets make the kernel use and advance both files' own positions. That is why the loop
    // can simply call again, up to 1 GiB at a time, and why the buffered copy below continues
    // without repeating or skipping bytes.
    const ssize_t n = copy_file_range(in, nullptr, fd_, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // These errors are taken to mean that this way of copying is unavailable here, not that the
    // data is bad, so they lead to the buffered copy instead of a failure.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) break;
    if (errno == EIO || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) Fail(Why("cannot write", temp_, errno));
    else Fail(Why("cannot read", from, errno));
    return false;
  }
  // A file system that cannot: through a buffer, from where the kernel stopped.
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(Why("cannot read", from, errno));
      return false;
    }
    if (n == 0) return true;
    if (!Write(buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

// The order matters: syncing before the rename means the target's name never points to content
// that has not yet been flushed.
bool AtomicFileWriter::CommitFile() { return SyncFile() && PlaceFile(); }

bool AtomicFileWriter::SyncFile() {
  if (fd_ < 0) {
    // An earlier failure also leaves no descriptor, and its more exact message is kept.
    if (error_.empty()) error_ = "nothing open for " + target_;
    return false;
  }
  if (fsync(fd_) != 0) {
    Fail(Why("cannot sync", temp_, errno));
    return false;
  }
  return true;
}

bool AtomicFileWriter::PlaceFile() {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "nothing open for " + target_;
    return false;
  }
  // The descriptor is given up before close, so that Fail, which calls Discard, cannot close the
  // same number a second time.
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    Fail(Why("cannot write", temp_, errno));
    return false;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot rename " + temp_ + " to " + target_ + ": " + std::strerror(errno));
    return false;
  }
  // The temporary name no longer exists after the rename; clearing it keeps the destructor from
  // trying to unlink it.
  temp_.clear();
  return true;
}

namespace {

// The new names in a folder are on disk only once the folder is.
bool SyncFolder(const std::string& folder, std::string* error) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) {
    *error = Why("renamed but cannot sync the folder", folder, errno);
    if (dir >= 0) close(dir);
    return false;
  }
  close(dir);
  return true;
}

}  // namespace

// If only the folder's sync fails, this returns false although the target already holds the new
// content.
bool AtomicFileWriter::Commit() { return CommitFile() && SyncFolder(Folder(target_), &error_); }

// One file of a batch, shared between its worker and the batch's caller. The caller may read the
// copy's result once copyEnded is set, but the sync's result only after joining.
struct AtomicFileBatch::Staged {
  std::unique_ptr<AtomicFileWriter> writer;
  std::string from;
  // Owned here and set to -1 once closed. When there is no worker, a value of 0 or more means that
  // the copy has still to be run.
  int in = -1;
  std::atomic<bool> copyEnded{false};  // `copied` is final from here on
  bool copied = false;
  // Kept as a number because errno belongs to the thread that made the call.
  int syncError = 0;     // the fsync's errno; 0 when it worked
  bool renamed = false;  // Place put it over its target (its descriptor stays open for the sync)
  std::string renameError;
  std::thread work;

  // The copy, then its sync: on `work`, or on the caller's thread when no thread could be had.
  // The sync uses only the descriptor, which nothing else touches until `work` is joined.
  void Run() {
    copied = writer->WriteFrom(in, from);
    close(in);
    in = -1;
    // Set after a failed copy too, otherwise Place would wait forever.
    copyEnded.store(true);
    copyEnded.notify_all();
    if (copied) syncError = fsync(writer->fd_) == 0 ? 0 : errno;
  }
  // A second call does nothing: the thread is no longer joinable and the input is already closed.
  void Finish() {
    if (work.joinable()) work.join();
    else if (in >= 0) Run();
  }
  ~Staged() {
    if (work.joinable()) work.join();  // the thread uses the writer: it ends first
    if (in >= 0) close(in);
  }
};

AtomicFileBatch::AtomicFileBatch() = default;
AtomicFileBatch::~AtomicFileBatch() = default;

bool AtomicFileBatch::StageCopy(const std::string& from, const std::string& to, std::string* error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (error) *error = Why("cannot read", from, errno);
    return false;
  }
  struct stat st {};
  // Opening a directory for reading can succeed, so the type is checked before anything is staged.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "not a file: " + from;
    close(in);
    return false;
  }
  auto staged = std::make_unique<Staged>();
  staged->writer = std::make_unique<AtomicFileWriter>(to);
  staged->from = from;
  staged->in = in;
  if (!staged->writer->IsOpen()) {
    if (error) *error = staged->writer->Error();
    return false;
  }
  // The worker holds a plain pointer, which stays valid when the owning pointer moves into the
  // vector, since the object itself does not move.
  Staged* file = staged.get();
  try {
    file->work = std::thread([file] { file->Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: it is copied and synced on the caller's thread when it is needed.
  }
  staged_.push_back(std::move(staged));
  return true;
}

std::size_t AtomicFileBatch::Unplaced() const {
  std::size_t n = 0;
  // A file whose placing failed is not counted either; it has been dealt with and will not be
  // tried again.
  for (const auto& file : staged_) n += file->renamed || !file->renameError.empty() ? 0 : 1;
  return n;
}

std::vector<std::pair<std::string, std::string>> AtomicFileBatch::Commit() {
  std::vector<std::pair<std::string, std::string>> failed;
  std::vector<AtomicFileWriter*> renamed;
  // Each file is whole and synced before its rename.
  for (const auto& file : staged_) {
    file->Finish();
    AtomicFileWriter& w = *file->writer;
    // Fail is called here, on the caller's thread after the join, and removes the temporary file,
    // so the target keeps its old content.
    if (file->copied && file->syncError != 0) w.Fail(Why("cannot sync", w.TempPath(), file->syncError));
    if (file->copied && file->syncError == 0 && w.PlaceFile()) renamed.push_back(&w);
    else failed.emplace_back(w.TargetPath(), w.Error());
  }
  std::set<std::string> folders;
  for (AtomicFileWriter* w : renamed) folders.insert(Folder(w->TargetPath()));
  for (const std::string& folder : folders) {
    std::string why;
    // A folder that cannot be synced makes every file renamed into it count as failed, even though
    // those targets are already replaced.
    if (SyncFolder(folder, &why)) continue;
    for (AtomicFileWriter* w : renamed)
      if (Folder(w->TargetPath()) == folder) failed.emplace_back(w->TargetPath(), why);
  }
  staged_.clear();
  return failed;
}

std::vector<std::pair<std::string, std::string>> AtomicFileBatch::Place() {
  std::vector<std::pair<std::string, std::string>> failed;
  for (const auto& file : staged_) {
    // Lets Place be called again after more files are staged: files already placed or failed are
    // passed over, and a failure is returned only once.
    if (file->renamed || !file->renameError.empty()) continue;
    // Waits for the copy alone, not the sync. Without a worker, Run does both here before the
    // rename.
    if (file->work.joinable()) file->copyEnded.wait(false);
    else if (file->in >= 0) file->Run();
    AtomicFileWriter& w = *file->writer;
    if (!file->copied) {
      file->renameError = w.Error();
    } else if (rename(w.temp_.c_str(), w.target_.c_str()) != 0) {
      file->renameError = "cannot rename " + w.temp_ + " to " + w.target_ + ": " + std::strerror(errno);
    } else {
      file->renamed = true;
      continue;
    }
    failed.emplace_back(w.TargetPath(), file->renameError);
  }
  return failed;
}

std::vector<std::pair<std::string, std::string>> AtomicFileBatch::Seal() {
  std::vector<std::pair<std::string, std::string>> failed = Place();
  std::set<std::string> folders;
  for (const auto& file : staged_) {
    file->Finish();
    AtomicFileWriter& w = *file->writer;
    if (!file->renamed) {
      w.Discard();  // its failure was told by Place
      continue;
    }
    // Place renamed without closing, because the worker may still have been syncing this
    // descriptor. With the worker joined, it is taken from the writer and closed here.
    const int fd = w.fd_;
    w.fd_ = -1;
    w.temp_.clear();  // in place: nothing to take away
    if (file->syncError != 0) {
      failed.emplace_back(w.TargetPath(), Why("cannot sync", w.TargetPath(), file->syncError));
      close(fd);
      continue;
    }
    if (close(fd) != 0) {
      failed.emplace_back(w.TargetPath(), Why("cannot write", w.TargetPath(), errno));
      continue;
    }
    folders.insert(Folder(w.TargetPath()));
  }
  for (const std::string& folder : folders) {
    std::string why;
    if (SyncFolder(folder, &why)) continue;
    for (const auto& file : staged_)
      if (file->renamed && Folder(file->writer->TargetPath()) == folder)
        failed.emplace_back(file->writer->TargetPath(), why);
  }
  staged_.clear();
  return failed;
}

// If the temporary file could not be opened, Write returns false and the constructor's error is
// passed on. Empty input still replaces the target, with an empty file.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  AtomicFileWriter writer(path);
  if (writer.Write(bytes.data(), bytes.size()) && writer.Commit()) return true;
  if (error) *error = writer.Error();
  return false;
}

// A batch of one, so at most one failure can come back and its reason is the first entry's.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* error) {
  AtomicFileBatch batch;
  if (!batch.StageCopy(from, to, error)) return false;
  const auto failed = batch.Commit();
  if (failed.empty()) return true;
  if (error) *error = failed.front().second;
  return false;
}

// The tail is 1 + 6 + 4 = 11 characters, so the shortest match has 13: in ".a.Ab12Cd.tmp" the
// second dot is at 13 - 11 = 2. The six characters themselves are not checked.
bool IsAtomicTempName(std::string_view name) {
  // "." + at least one character + "." + six characters + ".tmp"
  const std::size_t tail = 1 + kTempMarker.size() + kTempSuffix.size();
  return name.size() >= 2 + tail && name.front() == '.' && name.ends_with(kTempSuffix) &&
         name[name.size() - tail] == '.';
}

}  // namespace platform
