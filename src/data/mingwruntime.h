#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Work-arounds for the mingw-w64 runtime that the Windows builds ship (libstdc++, winpthreads
// and GCC's emulated thread-local storage); elsewhere these do nothing but flush.
namespace MingwRuntime {

// main()'s first step. A thread_local object's destructor can run after its emulated storage
// was freed, reading a freed pointer (mingw-w64 bug 527). Qt's regular expressions keep a JIT
// stack in one: a thread that ended after a match freed whatever that stale pointer named (seen
// under 32-bit Wine: part of the heap, with live objects in it). Without the JIT that object is
// never made; matching runs on PCRE2's interpreter instead. A value set by the user stays.
inline void beforeMain()
{
#if defined(Q_OS_WIN) && defined(Q_CC_MINGW)
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
#endif
}

// main()'s last step, once everything main() owned is closed. On Windows the process's exit
// stops every other thread wherever it is and then runs the libraries' static destructors;
// libstdc++'s wait there for winpthreads' key lock, which a thread stopped at that moment can
// leave taken, and the process never ends (seen under Wine: a program whose window had closed
// stayed). With nothing left to clean up, the process ends at once instead.
inline int afterMain(int exitCode)
{
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
#endif
    return exitCode;
}

} // namespace MingwRuntime
