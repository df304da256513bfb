#pragma once

#include <QtGlobal>

// What the tests do to files that Windows does not allow or does not have: each is the reason
// a test skips there (QSKIP), or nullptr where the test applies.
namespace WindowsFiles {

// An open file (SQLite keeps its database open) cannot be renamed, deleted or replaced.
inline const char *openFileStaysPut()
{
#ifdef Q_OS_WIN
    return "Windows cannot rename, delete or replace a file that is open";
#else
    return nullptr;
#endif
}

// Windows files have no mode bits: the read-only flag keeps no reader out, and a read-only
// folder still takes new files.
inline const char *noModeBits()
{
#ifdef Q_OS_WIN
    return "Windows files and folders have no mode bits";
#else
    return nullptr;
#endif
}

} // namespace WindowsFiles
