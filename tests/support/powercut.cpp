/*
 * Wraps SQLite's default VFS with a shim that forwards every call and counts writes and syncs.
 * Files are keyed by device and inode in g_files, so every handle and name of one file shares a
 * single Tracked record. While a cut is armed, each write or truncate first saves the bytes it
 * will overwrite into that record's undo list. Each successful sync clears the list and records
 * the size. cut() replays the lists in reverse, truncates to the synced size and exits. install()
 * must run before connections open, and cutAtWrite before files are opened, for their bytes to be
 * kept.
 */
#include "support/powercut.h"

#include <QString>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace PowerCut {
namespace {

// What a file held before a write not yet synced: put back, newest first, it gives the file
// as its last sync left it.
struct Before {
    sqlite3_int64 at;
    std::string bytes;
};

// One file on disk (every handle of it shares this), reached by a descriptor of our own so
// that it can be put back after SQLite closed it or it was renamed.
struct Tracked {
    std::string path;   // as last opened
    // Successful syncs of this file, summed by syncsOf.
    qint64 syncs = 0;
    // Our own read-write descriptor, opened only if a cut was armed when the file was opened; it
    // stays open after SQLite closes the file, so cut() can still reach it.
    int fd = -1;
    // The size at the last successful sync or at open; cut() truncates back to it, dropping
    // anything appended since.
    sqlite3_int64 syncedSize = 0;
    // Emptied by each sync; cut() replays it newest first.
    std::vector<Before> undo;
};

// SQLite allocates szOsFile bytes per file: this header first, the real VFS's file right after it
// (see shimOpen).
struct ShimFile {
    // Must come first: SQLite sees the block as a sqlite3_file and finds g_methods through it.
    sqlite3_file base;
    sqlite3_file* real;
    Tracked* tracked;
};

// The VFS that was the default at install(); null until then, which also lets install() run only
// once.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
std::mutex g_lock;
// Entries are never removed, so a file's descriptor and undo list outlive its closing.
std::map<std::pair<dev_t, ino_t>, Tracked> g_files;
// g_cutAt and g_killAt at 0 mean disarmed; writes are numbered from 1.
std::atomic<qint64> g_syncs{0}, g_writes{0}, g_cutAt{0}, g_killAt{0};
std::atomic<bool> g_skipSyncs{false};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }
Tracked* tracked(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->tracked; }

// 0 when fstat fails, so remember() then keeps nothing.
sqlite3_int64 sizeOf(int fd) {
    struct stat st{};
    return fstat(fd, &st) == 0 ? sqlite3_int64(st.st_size) : 0;
}

// The bytes at [at, at + n) as they are now (those before the end of the file).
void remember(Tracked& t, sqlite3_int64 at, sqlite3_int64 n) {
    // Bytes past the current end need no copy, since cut()'s truncate to syncedSize drops them.
    // Example: size 4096 and a write of 1024 at 4000 keep only the 96 bytes at 4000.
    if (t.fd < 0) return;
    const sqlite3_int64 size = sizeOf(t.fd);
    if (at >= size || n <= 0) return;
    std::string b(size_t(std::min(n, size - at)), '\0');
    const ssize_t got = pread(t.fd, b.data(), b.size(), off_t(at));
    // A short or failed read keeps what was read, down to nothing.
    b.resize(got > 0 ? size_t(got) : 0);
    t.undo.push_back({at, std::move(b)});
}

// Runs with g_lock held from shimWrite, so no other tracked write interleaves with the restore.
[[noreturn]] void cut() {
    for (auto& [key, t] : g_files) {
        if (t.fd < 0) continue;
        // Newest first, so a range written twice ends with the bytes from before the first write,
        // the state at the last sync.
        for (auto it = t.undo.rbegin(); it != t.undo.rend(); ++it)
            if (pwrite(t.fd, it->bytes.data(), it->bytes.size(), off_t(it->at)) < 0) break;
        if (ftruncate(t.fd, off_t(t.syncedSize)) != 0) {
        }
    }
    // _exit skips destructors and atexit handlers, so nothing buffered reaches the files after the
    // restore.
    _exit(ExitCode);
}

int shimClose(sqlite3_file* f) {
    // The real file's pMethods is null when its open failed, and then there is nothing to close;
    // the Tracked entry and its descriptor stay.
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int shimRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), out, n, at); }
int shimWrite(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
    // Numbered before any check, so both thresholds count every write through the shim, tracked or
    // not.
    const qint64 w = ++g_writes;
    // SIGKILL before the real write: this write is lost and all earlier ones stand.
    if (g_killAt > 0 && w >= g_killAt) std::raise(SIGKILL);
    if (Tracked* t = tracked(f)) {
        std::lock_guard<std::mutex> hold(g_lock);
        // Undo is kept only while a cut is armed, and only for files opened while it was, since
        // remember() skips a file with no descriptor.
        if (g_cutAt > 0) {
            // At the threshold the cut comes before this write, so it never reaches the file.
            if (w >= g_cutAt) cut();
            remember(*t, at, n);
        }
    }
    return real(f)->pMethods->xWrite(real(f), in, n, at);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Tracked* t = tracked(f)) {
        std::lock_guard<std::mutex> hold(g_lock);
        // Keeps the bytes the truncate drops, from size to the current end; cut() writes them back
        // before truncating to syncedSize.
        if (g_cutAt > 0) remember(*t, size, sizeOf(t->fd) - size);
    }
    return real(f)->pMethods->xTruncate(real(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
    ++g_syncs;
    // With syncs skipped, the sync still reports success and is counted below, so the undo
    // baseline moves as if the disk had synced.
    const int rc = g_skipSyncs ? SQLITE_OK : real(f)->pMethods->xSync(real(f), flags);
    // Only a successful sync makes the current bytes the new baseline; a failed one keeps the undo
    // list.
    if (Tracked* t = tracked(f); t && rc == SQLITE_OK) {
        std::lock_guard<std::mutex> hold(g_lock);
        ++t->syncs;
        t->undo.clear();
        if (t->fd >= 0) t->syncedSize = sizeOf(t->fd);
    }
    return rc;
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int shimLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int shimUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int shimCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int shimFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int shimSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int shimDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void shimShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shimShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int shimFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return real(f)->pMethods->xFetch(real(f), at, n, p); }
int shimUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* s = reinterpret_cast<ShimFile*>(f);
    // The real file lives right after the ShimFile in the same block, which szOsFile in install()
    // makes room for.
    s->real = reinterpret_cast<sqlite3_file*>(s + 1);
    s->tracked = nullptr;
    // Null until the real open succeeds: SQLite calls xClose on a failed open only when pMethods
    // is set.
    s->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    s->base.pMethods = &g_methods;
    struct stat st{};
    // Files opened without a name stay untracked, as does a name stat cannot read.
    if (name && stat(name, &st) == 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        // The key is device and inode, so a file opened under two names, or renamed, is one
        // record.
        const auto it = g_files.try_emplace({st.st_dev, st.st_ino}).first;
        Tracked& t = it->second;
        t.path = name;   // the latest: an inode freed and used again keeps no old name
        // What a write replaces is kept only while a cut is armed; then through a descriptor
        // of our own.
        if (g_cutAt > 0 && t.fd < 0) {
            // Opened once per file and kept after SQLite closes its own handle.
            t.fd = open(name, O_RDWR | O_CLOEXEC);
            t.syncedSize = sqlite3_int64(st.st_size);
        }
        s->tracked = &t;
    }
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void vfsDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vfsCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

} // namespace

void install() {
    // A second call does nothing, so every test may call install().
    if (g_real) return;
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_methods, 0, sizeof g_methods);
    // Version 3 methods include the shared-memory and memory-map calls, all forwarded.
    g_methods.iVersion = 3;
    g_methods.xClose = shimClose;
    g_methods.xRead = shimRead;
    g_methods.xWrite = shimWrite;
    g_methods.xTruncate = shimTruncate;
    g_methods.xSync = shimSync;
    g_methods.xFileSize = shimFileSize;
    g_methods.xLock = shimLock;
    g_methods.xUnlock = shimUnlock;
    g_methods.xCheckReservedLock = shimCheckReservedLock;
    g_methods.xFileControl = shimFileControl;
    g_methods.xSectorSize = shimSectorSize;
    g_methods.xDeviceCharacteristics = shimDeviceCharacteristics;
    g_methods.xShmMap = shimShmMap;
    g_methods.xShmLock = shimShmLock;
    g_methods.xShmBarrier = shimShmBarrier;
    g_methods.xShmUnmap = shimShmUnmap;
    g_methods.xFetch = shimFetch;
    g_methods.xUnfetch = shimUnfetch;

    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 ends at xCurrentTimeInt64; the system-call entries of version 3 are left out.
    g_vfs.iVersion = 2;
    // Room for the shim's header plus the real VFS's file.
    g_vfs.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "kxr-powercut";
    g_vfs.xOpen = shimOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // Registered as the default: connections opened without naming a VFS go through it from now
    // on.
    sqlite3_vfs_register(&g_vfs, 1);
}

qint64 syncs() { return g_syncs; }
qint64 writes() { return g_writes; }

qint64 syncsOf(const QString& path) {
    const std::string prefix = path.toStdString();
    std::lock_guard<std::mutex> hold(g_lock);
    qint64 n = 0;
    for (const auto& [key, t] : g_files)
        if (t.path.compare(0, prefix.size(), prefix) == 0) n += t.syncs;
    return n;
}
void skipDiskSyncs(bool skip) { g_skipSyncs = skip; }
// Counters are not reset, so n counts from install(); files opened earlier keep no undo.
void cutAtWrite(qint64 n) { g_cutAt = n; }
void killAtWrite(qint64 n) { g_killAt = n; }

} // namespace PowerCut
