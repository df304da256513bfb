/*
 * On Windows, keeps a duplicated handle of the captured thread and waits on it; elsewhere every
 * call does nothing and wait reports the end at once.
 */
#include "results/systemthreadend.h"

#ifdef Q_OS_WIN
#include <windows.h>

SystemThreadEnd::~SystemThreadEnd()
{
    if (m_handle)
        CloseHandle(m_handle);
}

void SystemThreadEnd::captureCurrentThread()
{
    HANDLE handle = nullptr;
    // GetCurrentThread gives a pseudo-handle that means the calling thread only, so it is
    // duplicated into a real handle with just the SYNCHRONIZE right; if that fails, m_handle stays
    // null and wait returns true.
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle,
                        SYNCHRONIZE, FALSE, 0))
        m_handle = handle;
}

bool SystemThreadEnd::wait(QDeadlineTimer deadline)
{
    if (!m_handle)
        return true;
    const qint64 remaining = deadline.remainingTime();
    // A deadline that never expires reports -1 and waits INFINITE; a finite one is capped below
    // INFINITE so it is not taken as endless.
    const DWORD timeout = remaining < 0 ? INFINITE : DWORD(qMin<qint64>(remaining, INFINITE - 1));
    return WaitForSingleObject(m_handle, timeout) == WAIT_OBJECT_0;
}

#else

SystemThreadEnd::~SystemThreadEnd() = default;

void SystemThreadEnd::captureCurrentThread()
{}

bool SystemThreadEnd::wait(QDeadlineTimer)
{
    return true;
}

#endif
