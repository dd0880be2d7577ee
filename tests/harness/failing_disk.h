// A disk that fails on demand, under SQLite: a VFS named "failing-disk" that
// passes everything to the default VFS except what the test switches on.
//
//   failingDisk().readOnlyFolder = true;  // no journal can be made beside the file
//   failingDisk().full = true;            // every write says the disk is full
//   failingDisk().failReads = 2;          // the next two reads fail with an I/O error
//
// Open a store on it with openSqliteSettings(path, kFailingDisk). Needs SQLite
// linked into the test.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace failing {

constexpr const char* kFailingDisk = "failing-disk";

struct Switches {
  std::atomic<bool> readOnlyFolder{false};
  std::atomic<bool> full{false};
  std::atomic<int> failReads{0};
  std::atomic<int> readsFailed{0};
  void reset() {
    readOnlyFolder = false;
    full = false;
    failReads = 0;
    readsFailed = 0;
  }
};

inline Switches& failingDisk() {
  static Switches s;
  return s;
}

namespace detail {

struct File {
  sqlite3_file base;
  sqlite3_file* real; // right after this struct, in the same allocation
};

inline sqlite3_vfs*& realVfs() {
  static sqlite3_vfs* v = nullptr;
  return v;
}

inline sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<File*>(f)->real;
}

inline int xClose(sqlite3_file* f) {
  sqlite3_file* r = real(f);
  int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  return rc;
}
inline int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  auto& s = failingDisk();
  if (s.failReads > 0) {
    --s.failReads;
    ++s.readsFailed;
    return SQLITE_IOERR_READ;
  }
  return real(f)->pMethods->xRead(real(f), buf, n, off);
}
inline int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  if (failingDisk().full) return SQLITE_FULL;
  return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return real(f)->pMethods->xTruncate(real(f), size);
}
inline int xSync(sqlite3_file* f, int flags) {
  return real(f)->pMethods->xSync(real(f), flags);
}
inline int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return real(f)->pMethods->xFileSize(real(f), size);
}
inline int xLock(sqlite3_file* f, int level) {
  return real(f)->pMethods->xLock(real(f), level);
}
inline int xUnlock(sqlite3_file* f, int level) {
  return real(f)->pMethods->xUnlock(real(f), level);
}
inline int xCheckReservedLock(sqlite3_file* f, int* out) {
  return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
inline int xFileControl(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int xSectorSize(sqlite3_file* f) {
  return real(f)->pMethods->xSectorSize(real(f));
}
inline int xDeviceCharacteristics(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

inline const sqlite3_io_methods* methods() {
  static sqlite3_io_methods m = [] {
    sqlite3_io_methods io;
    std::memset(&io, 0, sizeof io);
    io.iVersion = 1; // no shared memory, no memory map: rollback journals only
    io.xClose = xClose;
    io.xRead = xRead;
    io.xWrite = xWrite;
    io.xTruncate = xTruncate;
    io.xSync = xSync;
    io.xFileSize = xFileSize;
    io.xLock = xLock;
    io.xUnlock = xUnlock;
    io.xCheckReservedLock = xCheckReservedLock;
    io.xFileControl = xFileControl;
    io.xSectorSize = xSectorSize;
    io.xDeviceCharacteristics = xDeviceCharacteristics;
    return io;
  }();
  return &m;
}

inline int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->base.pMethods = nullptr;
  // In a read-only folder only the database file itself can be opened.
  if (failingDisk().readOnlyFolder && !(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, outFlags);
  if (rc == SQLITE_OK)
    file->base.pMethods = methods();
  else if (file->real->pMethods)
    file->real->pMethods->xClose(file->real);
  return rc;
}
inline int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (failingDisk().readOnlyFolder) return SQLITE_IOERR_DELETE;
  return realVfs()->xDelete(realVfs(), name, syncDir);
}
inline int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return realVfs()->xAccess(realVfs(), name, flags, out);
}
inline int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return realVfs()->xFullPathname(realVfs(), name, n, out);
}
inline int xRandomness(sqlite3_vfs*, int n, char* out) {
  return realVfs()->xRandomness(realVfs(), n, out);
}
inline int xSleep(sqlite3_vfs*, int micro) {
  return realVfs()->xSleep(realVfs(), micro);
}
inline int xCurrentTime(sqlite3_vfs*, double* out) {
  return realVfs()->xCurrentTime(realVfs(), out);
}

} // namespace detail

// Registers the VFS (once; later calls do nothing) and returns its name.
inline const char* registerFailingDisk() {
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs v;
    std::memset(&v, 0, sizeof v);
    detail::realVfs() = sqlite3_vfs_find(nullptr);
    v.iVersion = 1;
    v.szOsFile = static_cast<int>(sizeof(detail::File)) + detail::realVfs()->szOsFile;
    v.mxPathname = detail::realVfs()->mxPathname;
    v.zName = kFailingDisk;
    v.xOpen = detail::xOpen;
    v.xDelete = detail::xDelete;
    v.xAccess = detail::xAccess;
    v.xFullPathname = detail::xFullPathname;
    v.xRandomness = detail::xRandomness;
    v.xSleep = detail::xSleep;
    v.xCurrentTime = detail::xCurrentTime;
    sqlite3_vfs_register(&v, 0);
    return v;
  }();
  return vfs.zName;
}

} // namespace failing
