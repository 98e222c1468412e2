/*
 * Registers a SQLite file layer over the default one that joins small write-ahead log writes into
 * larger ones. Log writes pass through xWrite to logWrite, which collects them in the file's
 * gathered run. The run goes to the real file when a commit's last page arrives, when it would
 * outgrow kMaxGathered, or when a write does not continue it. Calls that depend on the file's
 * contents, such as reads, syncs and size queries, flush first. Name registers the layer, so it
 * must be called before a connection opens with it.
 */
#include "core/base/SQlite3WalBatchVfs.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* kName = "orvan-wal-batch";
// Sizes of the log's own header and of a frame's header.
constexpr int kLogHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
// Frames of a large transaction are written in parts of at most this size:
// the system layer writes at most 128 KiB less one byte at a time.
constexpr size_t kMaxGathered = 64 * 1024;

// The default file layer, set by makeVfs before registration, so the callbacks below can use it
// without a test.
sqlite3_vfs* g_base = nullptr;

// SQLite sees only base, which must stay the first member because of() casts its address back to
// the whole object. The default layer's file object lies behind this one in the same block, and
// real points to it.
struct BatchFile {
    sqlite3_file base; // pMethods: ours
    sqlite3_file* real = nullptr;
    bool log = false;
    // The run of appended bytes not written yet, and where it starts.
    std::string gathered;
    sqlite3_int64 start = 0;
    // The end of what was appended to the log: writes below it go through.
    sqlite3_int64 end = 0;
    // The last frame header gathered belongs to a commit frame.
    bool commitFrame = false;
};

BatchFile* of(sqlite3_file* file)
{
    return reinterpret_cast<BatchFile*>(file);
}

// Rounds the size up to the strictest alignment: with an alignment of 16, a size of 100 gives 115
// / 16 * 16 = 112.
size_t realOffset()
{
    constexpr size_t align = alignof(std::max_align_t);
    return (sizeof(BatchFile) + align - 1) / align * align;
}

// Writes the gathered run; SQLite's code.
int flush(BatchFile* p)
{
    if (p->gathered.empty())
        return SQLITE_OK;
    const int rc =
        p->real->pMethods->xWrite(p->real, p->gathered.data(), static_cast<int>(p->gathered.size()), p->start);
    // A run that failed to write is dropped too: its error is returned once, and a later flush
    // does not repeat it.
    p->gathered.clear();
    return rc;
}

uint32_t bigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// With 4096-byte pages, the first frame's header goes to 32, its page to 56 and the next header to
// 4152. Each write starts where the last one ended, so they form one run.
int logWrite(BatchFile* p, const void* data, int amount, sqlite3_int64 offset)
{
    // A new log starts with its header at 0; anything else below the end
    // rewrites what is there already.
    if (offset == 0)
        p->end = 0;
    // A run that starts at 32 and holds 4120 bytes is continued only by a write at 4152. With
    // nothing gathered, any offset from the end on starts a new run.
    const bool appends = offset >= p->end &&
                         (p->gathered.empty() || offset == p->start + static_cast<sqlite3_int64>(p->gathered.size()));
    // Gathered bytes go out before anything that cannot join them. A 24-byte header and a
    // 65536-byte page together pass the limit, so the header is written first and the page starts
    // the next run.
    if (!appends || p->gathered.size() + static_cast<size_t>(amount) > kMaxGathered) {
        int rc = flush(p);
        if (rc != SQLITE_OK)
            return rc;
        // A rewrite goes to the file after the flush; in the other order, the older gathered copy
        // would overwrite it.
        if (offset < p->end)
            return p->real->pMethods->xWrite(p->real, data, amount, offset);
    }
    if (p->gathered.empty())
        p->start = offset;
    p->gathered.append(static_cast<const char*>(data), static_cast<size_t>(amount));
    p->end = offset + amount;
    // The size alone marks a frame header: SQLite's smallest page is 512 bytes, so a whole page is
    // never taken for one.
    if (amount == kFrameHeaderSize && offset >= kLogHeaderSize) {
        // Bytes 4 to 7 of a frame header: the database size after a commit, 0 otherwise.
        p->commitFrame = bigEndian32(static_cast<const unsigned char*>(data) + 4) != 0;
        return SQLITE_OK;
    }
    // Pages of a transaction still under way stay in memory.
    if (!p->commitFrame)
        return SQLITE_OK;
    // The commit frame's page: the commit is complete.
    p->commitFrame = false;
    // Readers look for the frames in the file once SQLite publishes the commit, so they are
    // written now, however short the run is.
    return flush(p);
}

int xClose(sqlite3_file* file)
{
    BatchFile* p = of(file);
    flush(p);
    const int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
    // Only the destructor runs, to free the gathered string; the memory of the object itself is
    // SQLite's.
    p->~BatchFile();
    return rc;
}

int xRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    BatchFile* p = of(file);
    // Gathered bytes are only in memory, so the real file must receive them before it can return
    // them.
    const int rc = flush(p);
    return rc != SQLITE_OK ? rc : p->real->pMethods->xRead(p->real, data, amount, offset);
}

int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    BatchFile* p = of(file);
    if (p->log)
        return logWrite(p, data, amount, offset);
    return p->real->pMethods->xWrite(p->real, data, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    BatchFile* p = of(file);
    const int rc = flush(p);
    if (rc != SQLITE_OK)
        return rc;
    // Lets later writes count as appends again: after a cut from 8272 to 32, a write at 32 starts
    // a new run.
    if (p->end > size)
        p->end = size;
    return p->real->pMethods->xTruncate(p->real, size);
}

int xSync(sqlite3_file* file, int flags)
{
    BatchFile* p = of(file);
    // A failed flush must end the call here, or the sync would vouch for bytes that never reached
    // the file.
    const int rc = flush(p);
    return rc != SQLITE_OK ? rc : p->real->pMethods->xSync(p->real, flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    BatchFile* p = of(file);
    const int rc = flush(p);
    return rc != SQLITE_OK ? rc : p->real->pMethods->xFileSize(p->real, size);
}

int xLock(sqlite3_file* file, int lock)
{
    return of(file)->real->pMethods->xLock(of(file)->real, lock);
}

int xUnlock(sqlite3_file* file, int lock)
{
    BatchFile* p = of(file);
    const int rc = flush(p);
    // The lock is given up even when the flush failed; the flush's code is then the one returned.
    const int unlocked = p->real->pMethods->xUnlock(p->real, lock);
    return rc != SQLITE_OK ? rc : unlocked;
}

int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return of(file)->real->pMethods->xCheckReservedLock(of(file)->real, out);
}

int xFileControl(sqlite3_file* file, int op, void* arg)
{
    BatchFile* p = of(file);
    // What an operation looks at is up to the default layer, so the flush comes before each of
    // them.
    const int rc = flush(p);
    return rc != SQLITE_OK ? rc : p->real->pMethods->xFileControl(p->real, op, arg);
}

int xSectorSize(sqlite3_file* file)
{
    return of(file)->real->pMethods->xSectorSize(of(file)->real);
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return of(file)->real->pMethods->xDeviceCharacteristics(of(file)->real);
}

int xShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out)
{
    return of(file)->real->pMethods->xShmMap(of(file)->real, page, size, extend, out);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return of(file)->real->pMethods->xShmLock(of(file)->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    of(file)->real->pMethods->xShmBarrier(of(file)->real);
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return of(file)->real->pMethods->xShmUnmap(of(file)->real, deleteFlag);
}

int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    BatchFile* p = of(file);
    // A mapped page shows the file's own bytes, so the run must be in the file first.
    const int rc = flush(p);
    return rc != SQLITE_OK ? rc : p->real->pMethods->xFetch(p->real, offset, amount, out);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return of(file)->real->pMethods->xUnfetch(of(file)->real, offset, page);
}

// Version 3 tells SQLite that the shared-memory calls and xFetch are present. They are forwarded
// without a test, so the default layer's files must provide them too.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    // SQLite passes raw memory of szOsFile bytes, so the object is built in place.
    auto* p = new (file) BatchFile();
    p->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    // Leaves pMethods null unless xOpen sets it, which the test after the open relies on.
    std::memset(p->real, 0, static_cast<size_t>(g_base->szOsFile));
    // SQLite opens the write-ahead log with this flag; other files are not gathered.
    p->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = g_base->xOpen(g_base, name, p->real, flags, outFlags);
    if (rc != SQLITE_OK || !p->real->pMethods) {
        // SQLite closes a file that failed to open only when it has methods.
        if (p->real->pMethods)
            p->real->pMethods->xClose(p->real);
        p->~BatchFile();
        // Null methods tell SQLite that there is nothing to close. An open that returned SQLITE_OK
        // without setting methods becomes SQLITE_CANTOPEN.
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    // Set once the real file is open: from here on SQLite ends the file through xClose, which
    // destroys the object.
    p->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// This and the following calls concern no open file. They go to the default layer with g_base as
// the first argument, since its functions expect their own sqlite3_vfs there.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_base->xDelete(g_base, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_base->xAccess(g_base, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return g_base->xDlOpen(g_base, name);
}
void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    g_base->xDlError(g_base, size, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle)
{
    g_base->xDlClose(g_base, handle);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_base->xRandomness(g_base, size, out);
}
int vfsSleep(sqlite3_vfs*, int micros)
{
    return g_base->xSleep(g_base, micros);
}
int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return g_base->xCurrentTime(g_base, out);
}
int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    // A layer without the 64-bit clock gives a Julian day number, which is turned into
    // milliseconds at 86400000 a day: 2440587.5 becomes 210866760000000.
    if (g_base->iVersion >= 2 && g_base->xCurrentTimeInt64)
        return g_base->xCurrentTimeInt64(g_base, out);
    double now = 0;
    const int rc = g_base->xCurrentTime(g_base, &now);
    *out = static_cast<sqlite3_int64>(now * 86400000.0);
    return rc;
}

sqlite3_vfs* makeVfs()
{
    // Initialization registers the built-in layers, among which the default is then found.
    sqlite3_initialize();
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base)
        return nullptr;
    // Static, because SQLite keeps the pointer after registration.
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    // The room SQLite allocates for each file: this layer's object, rounded up, then the default
    // layer's.
    vfs.szOsFile = static_cast<int>(realOffset()) + g_base->szOsFile;
    vfs.mxPathname = g_base->mxPathname;
    vfs.zName = kName;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The 0 leaves the default layer in place, so only connections that ask for this one by name
    // use it.
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

} // namespace

const char* SQlite3WalBatchVfs::Name()
{
    // Runs makeVfs once, even when first calls coincide. A failure is kept as well, and later
    // calls return null again.
    static sqlite3_vfs* vfs = makeVfs();
    return vfs ? kName : nullptr;
}
