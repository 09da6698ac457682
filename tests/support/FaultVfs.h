#pragma once
// A SQLite VFS for tests that passes everything to the default one and fails the operations it
// is told to: the Nth write, sync, truncate, delete (SQLite deletes where other code renames: the
// log at close, a journal) or read from the moment it is armed, or every one from the Nth on, as
// a disk that fills up would. A failure answers what the real disk would: a write SQLITE_FULL,
// the others their I/O error, with the system error (ENOSPC unless told otherwise) that SQLite
// asks for afterwards. Open a store through it with its name (SqlitePreferenceStore::Open's `vfs`).
//
// One instance, registered on first use and never made the default. Main thread only.
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>

namespace testsupport {

class FaultVfs {
 public:
  static constexpr const char* kName = "pellumo-fault";
  enum class Op { Write, Sync, Truncate, Delete, ShmMap, Read, Count };

  struct Fault {
    Op op = Op::Write;
    int nth = 1;            // 1: the next one
    bool andAfter = false;  // every one from the nth on
    int sysErrno = ENOSPC;  // what the disk says
  };

  static FaultVfs& Get();  // registers the VFS on first use

  // Arms a fault; counting starts now. One fault per operation; Arm replaces it.
  void Arm(const Fault& fault);
  void Clear();
  // Files open read-only, as on a read-only disk (SQLite then refuses writes itself).
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }
  // Runs `stop` just before the nth call of `op` from now is carried out (a kill point: a child
  // process stops there to be killed). One per operation; Clear removes them.
  void StopAt(Op op, int nth, std::function<void()> stop);
  // Calls of the operation since it was last armed (or since Clear), failed ones included.
  int Calls(Op op) const { return calls_[Index(op)]; }
  int Injected() const { return injected_; }

  // The VFS's entry points use these.
  int Check(Op op);  // SQLITE_OK, or the error to answer
  int LastErrno() const { return lastErrno_; }

 private:
  FaultVfs();
  static std::size_t Index(Op op) { return static_cast<std::size_t>(op); }
  std::array<Fault, static_cast<std::size_t>(Op::Count)> faults_{};
  std::array<bool, static_cast<std::size_t>(Op::Count)> armed_{};
  std::array<int, static_cast<std::size_t>(Op::Count)> calls_{};
  struct Stop {
    int nth = 0;  // 0: none
    int calls = 0;
    std::function<void()> run;
  };
  std::array<Stop, static_cast<std::size_t>(Op::Count)> stops_{};
  int injected_ = 0;
  bool readOnly_ = false;
  int lastErrno_ = 0;
};

}  // namespace testsupport
