#pragma once

#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// main()'s last step, once everything main() owned is closed. On Windows the process's exit
// stops every other thread wherever it is and then runs the libraries' static destructors;
// libstdc++'s wait there for winpthreads' key lock, which a thread stopped at that moment can
// leave taken, and the process never ends (seen under Wine: a program whose window had closed
// stayed). With nothing left to clean up, the process ends at once instead.
namespace ProcessEnd {

inline int afterMain(int exitCode)
{
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
#endif
    return exitCode;
}

} // namespace ProcessEnd
