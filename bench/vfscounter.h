#pragma once

#include <cstdint>

// Counts what SQLite asks of the file system: a VFS that wraps the default one, registered as
// the new default before any connection opens. Qt's SQLite driver uses the system libsqlite3,
// the same library the bench links, so the program's own connection goes through it.
class VfsCounter
{
public:
    struct Counts
    {
        std::int64_t reads = 0; // xRead calls
        std::int64_t readBytes = 0;
        std::int64_t fetches = 0; // xFetch (memory-mapped reads)
        std::int64_t writes = 0;
        std::int64_t opens = 0;   // xOpen: database, journal, temporary files
        std::int64_t locks = 0;   // xLock
        std::int64_t unlocks = 0; // xUnlock
        std::int64_t checkReserved = 0;
        std::int64_t fileSizes = 0; // xFileSize
        std::int64_t accesses = 0;  // xAccess: does a hot journal exist
    };

    // Registers the counting VFS as the default; false when SQLite refuses.
    static bool install();
    static bool isInstalled();
    static Counts counts();
    static void reset();
};
