/*
 * Counts what SQLite asks of the file system by putting a VFS in front of the default one.
 * install() copies the default VFS record, replaces open, delete, access and full-path, and
 * enlarges szOsFile so every file SQLite allocates holds a CountingFile followed by the real VFS's
 * own file. vfsOpen opens the real file in that trailing space and points pMethods at a table
 * whose functions raise global counters and forward to the real file's methods. The counters are
 * shared by every file of every connection; counts() returns a snapshot and reset() zeroes them.
 */
#include "vfscounter.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// Plain counters, raised without any synchronisation.
VfsCounter::Counts g_counts;
// The default VFS found at install; every forward goes to it.
sqlite3_vfs *g_real = nullptr;
// Static storage, because SQLite keeps a pointer to this record for as long as it is registered.
sqlite3_vfs g_vfs;
bool g_installed = false;

// Our file: the wrapped one follows in the same allocation.
struct CountingFile
{
    // Comes first, so the sqlite3_file pointer SQLite passes can be cast to CountingFile.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file)
{
    // Valid only for files opened through vfsOpen, which sets real.
    return reinterpret_cast<CountingFile *>(file)->real;
}

int fileClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    // Cleared so that a second close is not forwarded to a file already closed.
    file->pMethods = nullptr;
    return rc;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    ++g_counts.reads;
    // Counts the bytes asked for, not the bytes the real read returned.
    g_counts.readBytes += amount;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    ++g_counts.writes;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

int fileSync(sqlite3_file *file, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    ++g_counts.fileSizes;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int fileLock(sqlite3_file *file, int level)
{
    ++g_counts.locks;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int fileUnlock(sqlite3_file *file, int level)
{
    ++g_counts.unlocks;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int fileCheckReservedLock(sqlite3_file *file, int *result)
{
    ++g_counts.checkReserved;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, result);
}

int fileControl(sqlite3_file *file, int op, void *argument)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileControl(real, op, argument);
}

int fileSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int fileDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int fileShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **memory)
{
    sqlite3_file *real = realOf(file);
    // Shared-memory methods exist only from version 2 of io methods; on an older real file map and
    // lock fail, the barrier is skipped and unmap reports success.
    if (real->pMethods->iVersion < 2)
        return SQLITE_IOERR;
    return real->pMethods->xShmMap(real, page, size, extend, memory);
}

int fileShmLock(sqlite3_file *file, int offset, int count, int flags)
{
    sqlite3_file *real = realOf(file);
    if (real->pMethods->iVersion < 2)
        return SQLITE_IOERR;
    return real->pMethods->xShmLock(real, offset, count, flags);
}

void fileShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    if (real->pMethods->iVersion >= 2)
        real->pMethods->xShmBarrier(real);
}

int fileShmUnmap(sqlite3_file *file, int deleteFlag)
{
    sqlite3_file *real = realOf(file);
    if (real->pMethods->iVersion < 2)
        return SQLITE_OK;
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **pointer)
{
    sqlite3_file *real = realOf(file);
    // Fetch appeared in version 3; a null pointer with SQLITE_OK makes SQLite read through xRead
    // instead.
    if (real->pMethods->iVersion < 3) {
        *pointer = nullptr;
        return SQLITE_OK;
    }
    const int rc = real->pMethods->xFetch(real, offset, amount, pointer);
    // Only fetches that produced a mapping are counted.
    if (*pointer)
        ++g_counts.fetches;
    return rc;
}

int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer)
{
    sqlite3_file *real = realOf(file);
    if (real->pMethods->iVersion < 3)
        return SQLITE_OK;
    return real->pMethods->xUnfetch(real, offset, pointer);
}

// Version 3, so SQLite may call every member; each shm and fetch wrapper checks the real file's
// own version before forwarding.
const sqlite3_io_methods Methods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    ++g_counts.opens;
    auto *counting = reinterpret_cast<CountingFile *>(file);
    // counting + 1 points just past the CountingFile, into the extra space that szOsFile reserved
    // for the real file.
    counting->real = reinterpret_cast<sqlite3_file *>(counting + 1);
    const int rc = g_real->xOpen(g_real, name, counting->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set.
    file->pMethods = counting->real->pMethods ? &Methods : nullptr;
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *result)
{
    ++g_counts.accesses;
    return g_real->xAccess(g_real, name, flags, result);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

} // namespace

bool VfsCounter::install()
{
    if (g_installed)
        return true;
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real)
        return false;
    // Everything but open, access and the path goes straight to the default VFS.
    std::memcpy(&g_vfs, g_real, sizeof g_vfs);
    g_vfs.zName = "bench-counting";
    g_vfs.pNext = nullptr;
    // Example: a real szOsFile of 200 and a 16-byte CountingFile on a 64-bit build give 216 bytes
    // per file.
    g_vfs.szOsFile = int(sizeof(CountingFile)) + g_real->szOsFile;
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    // The 1 makes this VFS the default; g_installed is set only on SQLITE_OK, so a refused
    // registration can be tried again.
    g_installed = sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
    return g_installed;
}

bool VfsCounter::isInstalled()
{
    return g_installed;
}

VfsCounter::Counts VfsCounter::counts()
{
    // A copy, so later reads and writes do not change it.
    return g_counts;
}

void VfsCounter::reset()
{
    // Zeroes every counter at once.
    g_counts = {};
}
