/*
 * Forwards SQLite's file and VFS calls to the default VFS, letting six kinds of operation fail on
 * demand. The constructor fills `g_vfs` and registers it; SQLite then calls `Open`, which pairs
 * each of its files with a real one and gives it `kMethods`. Read, write, truncate, sync, delete
 * and shared-memory mapping first ask `FaultVfs::Check`, and reach the real VFS only when that
 * answers `SQLITE_OK`. Counters, armed faults and the last injected error live in the single
 * `FaultVfs`, so all files opened through it share them.
 */
#include "support/FaultVfs.h"

#include <cstring>

namespace testsupport {

namespace {

sqlite3_vfs* g_real = nullptr;
// Static because SQLite keeps the pointer it is given at registration instead of copying the
// struct.
sqlite3_vfs g_vfs;

// Our file, with the real one right behind it in the same allocation.
struct FaultFile {
  // Must stay the first member: SQLite hands us a `sqlite3_file*`, and the casts to `FaultFile*`
  // rely on both having the same address.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

int Close(sqlite3_file* f) {
  // A real file without methods has nothing to close, so this counts as success.
  int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  // `SQLITE_OK` is 0, so the branch is taken only for an injected error, and the real file is then
  // left untouched. The other checked operations work the same way.
  if (int rc = FaultVfs::Get().Check(FaultVfs::Op::Read)) return rc;
  return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  if (int rc = FaultVfs::Get().Check(FaultVfs::Op::Write)) return rc;
  return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = FaultVfs::Get().Check(FaultVfs::Op::Truncate)) return rc;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (int rc = FaultVfs::Get().Check(FaultVfs::Op::Sync)) return rc;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (int rc = FaultVfs::Get().Check(FaultVfs::Op::ShmMap)) return rc;
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), off, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), off, p); }

// Filled by position, so the order must match `sqlite3_io_methods`. Version 3 is what tells SQLite
// that the last two entries, `Fetch` and `Unfetch`, exist.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<FaultFile*>(f);
  // `file + 1` is the first byte after our struct; the room there comes from `szOsFile`, which the
  // constructor sets to both sizes added together.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // Only the main database is switched; journals and the log keep their flags. Read-write, create
  // and main database (0x106) becomes read-only and main database (0x101).
  if (FaultVfs::Get().ReadOnly() && (flags & SQLITE_OPEN_MAIN_DB))
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  // The real file's methods are there only when it opened; ours follow them.
  f->pMethods = file->real->pMethods ? &kMethods : nullptr;
  return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (int rc = FaultVfs::Get().Check(FaultVfs::Op::Delete)) return rc;
  return g_real->xDelete(g_real, name, syncDir);
}
// The real VFS gets `g_real`, not the pointer passed in, because its functions expect their own
// struct.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
  // SQLite asks right after a failure; an injected one answers with the injected error.
  if (int e = FaultVfs::Get().LastErrno()) return e;
  return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

int ErrorFor(FaultVfs::Op op) {
  switch (op) {
    case FaultVfs::Op::Write:
      return SQLITE_FULL;
    case FaultVfs::Op::Sync:
      return SQLITE_IOERR_FSYNC;
    case FaultVfs::Op::Truncate:
      return SQLITE_IOERR_TRUNCATE;
    case FaultVfs::Op::Delete:
      return SQLITE_IOERR_DELETE;
    case FaultVfs::Op::ShmMap:
      return SQLITE_IOERR_SHMSIZE;
    case FaultVfs::Op::Read:
      return SQLITE_IOERR_READ;
    case FaultVfs::Op::Count:
      break;
  }
  return SQLITE_IOERR;
}

}  // namespace

FaultVfs::FaultVfs() {
  // A null name finds the default VFS. This must come first, since the sizes below are read from
  // it.
  g_real = sqlite3_vfs_find(nullptr);
  std::memset(&g_vfs, 0, sizeof g_vfs);
  // Version 2 is the one that adds `xCurrentTimeInt64`; later fields stay null from the memset.
  g_vfs.iVersion = 2;
  g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = kName;
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.xAccess = Access;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xDlOpen = DlOpen;
  g_vfs.xDlError = DlError;
  g_vfs.xDlSym = DlSym;
  g_vfs.xDlClose = DlClose;
  g_vfs.xRandomness = Randomness;
  g_vfs.xSleep = Sleep;
  g_vfs.xCurrentTime = CurrentTime;
  g_vfs.xGetLastError = GetLastError;
  g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  sqlite3_vfs_register(&g_vfs, 0);
}

// Has to run before a database is opened by `kName`, as SQLite doesn't know the name until the
// constructor has registered it.
FaultVfs& FaultVfs::Get() {
  static FaultVfs vfs;
  return vfs;
}

// Resets only this operation's call count; a stop set with `StopAt` keeps its own count.
void FaultVfs::Arm(const Fault& fault) {
  faults_[Index(fault.op)] = fault;
  armed_[Index(fault.op)] = true;
  calls_[Index(fault.op)] = 0;
}

// The old `faults_` entries remain but are ignored while unarmed. Files already open keep their
// mode, because `readOnly_` is read only in `Open`.
void FaultVfs::Clear() {
  armed_.fill(false);
  stops_.fill(Stop{});
  readOnly_ = false;
  calls_.fill(0);
  injected_ = 0;
  lastErrno_ = 0;
}

void FaultVfs::StopAt(Op op, int nth, std::function<void()> stop) { stops_[Index(op)] = Stop{nth, 0, std::move(stop)}; }

int FaultVfs::Check(Op op) {
  const std::size_t i = Index(op);
  const int call = ++calls_[i];
  // The stop's count moves only while one is set, and the equality test makes it run once. It runs
  // before the fault decision, so also ahead of a call that is about to fail.
  if (Stop& s = stops_[i]; s.nth > 0 && ++s.calls == s.nth && s.run) s.run();
  if (!armed_[i]) return SQLITE_OK;
  const Fault& f = faults_[i];
  // With `nth` 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless `andAfter` is
  // set.
  if (call < f.nth || (call > f.nth && !f.andAfter)) return SQLITE_OK;
  ++injected_;
  // Kept for `GetLastError`, which SQLite calls after receiving the error returned here.
  lastErrno_ = f.sysErrno;
  return ErrorFor(op);
}

}  // namespace testsupport
