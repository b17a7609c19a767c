/*
 * Wraps SQLite's default file layer in a copy of it whose opened files go through forwarding
 * methods. Open puts the real file object behind a small wrapper in the same SQLite-allocated
 * block, and later calls on the wrapper pass to that object, except that a write first asks the
 * shared switch and may answer SQLITE_FULL. The constructor fills the shared tables and registers
 * them as the default layer; the destructor reinstates the real one. Connections opened in between
 * have to be closed before that, because Open works through g_real, which is then null.
 */
#include "tests/save/FaultyVfs.h"

#include <sqlite3.h>

#include <cassert>

namespace save_test {

namespace {

std::atomic<bool> g_full{false};
std::atomic<int> g_refused{0};
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// SQLite handles this as a plain sqlite3_file, so base has to stay the first member for the casts
// in Real and Open to hold.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
    return Real(f)->pMethods->xRead(Real(f), p, n, off);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    // The switch is tested in Write alone: truncating, syncing and locking keep working on a
    // "full" disk, so a rollback is not hindered by them.
    if (g_full.load()) {
        ++g_refused;
        return SQLITE_FULL;
    }
    return Real(f)->pMethods->xWrite(Real(f), p, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int l) {
    return Real(f)->pMethods->xLock(Real(f), l);
}
int Unlock(sqlite3_file* f, int l) {
    return Real(f)->pMethods->xUnlock(Real(f), l);
}
int CheckReserved(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int Device(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int del) {
    return Real(f)->pMethods->xShmUnmap(Real(f), del);
}
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), off, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), off, p);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapper = reinterpret_cast<File*>(file);
    // The real object starts right after the wrapper, in the extra bytes that the szOsFile sum in
    // the constructor makes SQLite allocate.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open, so it stays
    // null until the real open has succeeded.
    wrapper->base.pMethods = nullptr;
    int rc = g_real->xOpen(g_real, name, wrapper->real, flags, outFlags);
    if (rc != SQLITE_OK || !wrapper->real->pMethods) return rc;
    // Every file of the unix layer has the same methods; ours follow its version.
    g_methods.iVersion = wrapper->real->pMethods->iVersion;
    wrapper->base.pMethods = &g_methods;
    return SQLITE_OK;
}

}  // namespace

FaultyVfs::FaultyVfs() {
    assert(!g_real && "one FaultyVfs at a time");
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "faulty";
    g_vfs.pNext = nullptr;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = Open;
    g_methods = sqlite3_io_methods{3,           Close,      Read,   Write,  Truncate,
                                   Sync,        FileSize,   Lock,   Unlock, CheckReserved,
                                   FileControl, SectorSize, Device, ShmMap, ShmLock,
                                   ShmBarrier,  ShmUnmap,   Fetch,  Unfetch};
    g_full = false;
    g_refused = 0;
    sqlite3_vfs_register(&g_vfs, 1);
}

FaultyVfs::~FaultyVfs() {
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_real, 1);
    g_real = nullptr;
}

void FaultyVfs::SetFull(bool full) {
    // The count restarts on the change from off to on; a repeated SetFull(true) keeps it, and
    // after SetFull(false) it can still be read.
    if (full && !g_full) g_refused = 0;
    g_full = full;
}

int FaultyVfs::Refused() const {
    return g_refused.load();
}

}  // namespace save_test
