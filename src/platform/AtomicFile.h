#pragma once
// The game's one way of replacing a file: whole or not at all, and durable once it says so.
// The bytes go to a temporary file with a unique name in the target's folder (so two writers of
// one target never share it), which is flushed and synced, renamed over the target, and then
// the folder is synced so that the rename itself survives a power cut. Until the rename the
// target is untouched; a writer that fails or is dropped removes its temporary file.
// Safe from any thread; each writer belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class AtomicFileWriter {
 public:
  // Opens the temporary file; IsOpen() says whether that worked, Error() why not.
  explicit AtomicFileWriter(std::string targetPath);
  ~AtomicFileWriter();  // discards what was written unless Commit succeeded
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Appends; false (and the writer is spent) when the bytes could not be written.
  bool Write(const void* data, std::size_t size);
  // Appends the rest of the open file `in` (the kernel copies it where it can); false (and the
  // writer is spent) when it could not be read or written, with Error() naming `from`.
  bool WriteFrom(int in, const std::string& from);
  // Sync, rename over the target, sync the folder. False with Error() set when any step failed;
  // a failure before the rename leaves the target as it was and no temporary file.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Discard();

  const std::string& Error() const { return error_; }
  const std::string& TargetPath() const { return target_; }
  const std::string& TempPath() const { return temp_; }

 private:
  friend class AtomicFileBatch;
  void Fail(std::string what);
  // Commit without the folder's sync (the batch syncs each folder once).
  bool CommitFile();
  // CommitFile's two halves: the sync of the temporary file, then its close and rename.
  bool SyncFile();
  bool PlaceFile();

  std::string target_;
  std::string temp_;
  std::string error_;
  int fd_ = -1;
};

// Several files replaced as AtomicFileWriter replaces one, made durable together. Each staged file
// is copied to its temporary name and synced on a thread of its own, started at once, so the
// copies and syncs run together and the file system's journal commits carry several at a time;
// Commit waits for them, then renames each over its target and syncs each folder once. Until
// Commit no target changes; a batch dropped uncommitted removes its temporary files.
class AtomicFileBatch {
 public:
  AtomicFileBatch();
  ~AtomicFileBatch();
  AtomicFileBatch(const AtomicFileBatch&) = delete;
  AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;
  // Stages the file at `from` as the new content of `to`; false (nothing staged) when it cannot
  // be opened or its temporary file cannot be made. A failure while copying is Commit's to tell.
  bool StageCopy(const std::string& from, const std::string& to, std::string* error);
  // Replaces every staged target; returns the targets that could not be replaced, each with why.
  std::vector<std::pair<std::string, std::string>> Commit();
  std::size_t Size() const { return staged_.size(); }

  // The other way, for files that nothing saved refers to until Seal has returned (a first run's
  // shipped copy: the catalogue that says it is there is saved after it): Place puts each staged
  // file over its target as soon as its copy is whole, while its sync goes on; Seal waits for the
  // syncs and syncs each folder once. After a crash of the process the placed files are whole
  // (the system holds them); after a power cut before Seal they may not be, and nothing saved
  // says they are there. Both return the targets that failed, each with why; a target that failed
  // its sync after it was placed holds the whole content, not yet durable.
  std::vector<std::pair<std::string, std::string>> Place();
  std::vector<std::pair<std::string, std::string>> Seal();
  // Staged and not yet placed (each has a temporary file in its folder).
  std::size_t Unplaced() const;

 private:
  struct Staged;
  std::vector<std::unique_ptr<Staged>> staged_;
};

// `bytes` as the whole new content of `path`.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error);
// The file at `from` as the whole new content of `to`.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* error);
// Whether a file name is one of the writers' temporary names (left behind only by a crash).
bool IsAtomicTempName(std::string_view fileName);

}  // namespace platform
